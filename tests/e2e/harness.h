#ifndef TRELLISK_TESTS_E2E_HARNESS_H_
#define TRELLISK_TESTS_E2E_HARNESS_H_

#include <string>
#include <vector>

#include "program_runner.h"
#include "workspace.h"

namespace trellisk::e2e {

// The build of the program this run of the suite exercises.
struct ProgramUnderTest {
  std::string path;
  bool wine = false;
  // Run under a sanitizer or Valgrind, which reserve memory of their own.
  bool instrumented = false;
  // Under Wine: e2e_windows_helper.exe, which holds files open as other
  // Windows programs do; empty when not given.
  std::string windows_helper;

  static ProgramUnderTest& Get() {
    static ProgramUnderTest program;
    return program;
  }

  std::vector<std::string> Command() const {
    if (wine) return {"wine", path};
    return {path};
  }
};

inline RunOutcome RunTrellisk(const Workspace& ws, const RunOptions& options = {}) {
  return RunProgram(ProgramUnderTest::Get().Command(), ws.dir(), options);
}

inline bool UnderWine() { return ProgramUnderTest::Get().wine; }

}  // namespace trellisk::e2e

#endif  // TRELLISK_TESTS_E2E_HARNESS_H_
