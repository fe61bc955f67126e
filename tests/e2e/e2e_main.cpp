// Runs the end-to-end suite against one build of the program:
//   e2e_test --program=PATH          the native program
//   e2e_test --program=PATH --wine   a Windows exe, started through Wine

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  trellisk::e2e::ProgramUnderTest& program = trellisk::e2e::ProgramUnderTest::Get();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--program=", 10) == 0) program.path = argv[i] + 10;
    if (std::strcmp(argv[i], "--wine") == 0) program.wine = true;
  }
  if (program.path.empty()) {
    std::fprintf(stderr, "usage: e2e_test --program=PATH [--wine]\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
