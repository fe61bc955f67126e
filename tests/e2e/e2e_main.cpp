// Runs the end-to-end suite against one build of the program:
//   e2e_test --program=PATH          the native program
//   e2e_test --program=PATH --wine   a Windows exe, started through Wine
//   e2e_test --program=PATH --instrumented
//                                    a program under a sanitizer or Valgrind,
//                                    whose memory is not the program's own
//   e2e_test --program=PATH --wine --windows-helper=HELPER
//                                    the exe, beside e2e_windows_helper.exe,
//                                    which holds exports open as other
//                                    Windows programs do

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  trellisk::e2e::ProgramUnderTest& program = trellisk::e2e::ProgramUnderTest::Get();
  for (int i = 1; i < argc; ++i) {
    // Absolute, since the program is started inside its workspace.
    if (std::strncmp(argv[i], "--program=", 10) == 0) {
      program.path = std::filesystem::absolute(argv[i] + 10).string();
    }
    if (std::strncmp(argv[i], "--windows-helper=", 17) == 0) {
      program.windows_helper = std::filesystem::absolute(argv[i] + 17).string();
    }
    if (std::strcmp(argv[i], "--wine") == 0) program.wine = true;
    if (std::strcmp(argv[i], "--instrumented") == 0) program.instrumented = true;
  }
  if (program.path.empty() && !::testing::GTEST_FLAG(list_tests)) {
    std::fprintf(
        stderr,
        "usage: e2e_test --program=PATH [--wine [--windows-helper=PATH]] [--instrumented]\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
