#ifndef TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_
#define TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

namespace trellisk::e2e {

struct RunOutcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  std::string stdin_bytes;
  // Largest file the program may write (RLIMIT_FSIZE), 0 for no limit.
  // SIGXFSZ keeps its default action, which kills a program that does not
  // ignore it, unless `ignore_file_size_signal` is set.
  long long file_size_limit = 0;
  bool ignore_file_size_signal = false;
  // Standard input is a pipe that stays open until the program ends, so
  // only the program's own limits can end its read.
  bool hold_stdin_open = false;
};

// Runs `command` (program and arguments) in `working_dir`, with standard
// input holding `options.stdin_bytes`, and collects its output.
RunOutcome RunProgram(const std::vector<std::string>& command, const std::string& working_dir,
                      const RunOptions& options);

}  // namespace trellisk::e2e

#endif  // TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_
