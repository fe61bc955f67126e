#ifndef TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_
#define TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_

#include <optional>
#include <string>
#include <vector>

namespace trellisk::e2e {

struct RunOutcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
  // The most memory the program held at once, in KiB (ru_maxrss). It counts
  // the test's own pages before the program started too, which stay well
  // below any figure a test holds it to.
  long long peak_kib = 0;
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
  // When set, standard output is this descriptor instead of a file, and the
  // outcome's `out` stays empty.
  int stdout_fd = -1;
};

// A program started by StartProgram and not yet collected.
struct StartedProgram {
  int pid = -1;
  std::string in_path;
  std::string out_path;
  std::string err_path;
  int stdin_writer = -1;  // the held standard input's writing end
};

// Runs `command` (program and arguments) in `working_dir`, with standard
// input holding `options.stdin_bytes`, and collects its output.
RunOutcome RunProgram(const std::vector<std::string>& command, const std::string& working_dir,
                      const RunOptions& options);

// Starts `command` as RunProgram does, without waiting for it to end.
StartedProgram StartProgram(const std::vector<std::string>& command, const std::string& working_dir,
                            const RunOptions& options);

// The outcome of a started program once it has ended, waiting for that when
// `wait` is set; nothing while it still runs.
std::optional<RunOutcome> CollectProgram(StartedProgram* program, bool wait);

}  // namespace trellisk::e2e

#endif  // TRELLISK_TESTS_E2E_PROGRAM_RUNNER_H_
