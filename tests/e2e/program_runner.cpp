#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trellisk::e2e {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch file outside the workspace, so the program's directories hold
// only what the program itself puts there.
std::string TempFile(const char* tag) {
  std::string pattern = std::string("/tmp/trellisk-e2e-") + tag + "-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return pattern;
}

}  // namespace

StartedProgram StartProgram(const std::vector<std::string>& command, const std::string& working_dir,
                            const RunOptions& options) {
  StartedProgram program;
  program.in_path = TempFile("in");
  program.out_path = TempFile("out");
  program.err_path = TempFile("err");
  {
    std::ofstream in(program.in_path, std::ios::binary);
    in << options.stdin_bytes;
  }

  int stdin_pipe[2] = {-1, -1};
  if (options.hold_stdin_open && ::pipe(stdin_pipe) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in =
        options.hold_stdin_open ? stdin_pipe[0] : ::open(program.in_path.c_str(), O_RDONLY);
    if (options.hold_stdin_open) ::close(stdin_pipe[1]);
    const int out = options.stdout_fd >= 0 ? options.stdout_fd
                                           : ::open(program.out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(program.err_path.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0 || ::chdir(working_dir.c_str()) != 0) ::_exit(126);
    // The path the directory was reached by, as a shell keeps it: Wine
    // shows it to the program, also when it runs through a symlink.
    ::setenv("PWD", working_dir.c_str(), 1);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (options.file_size_limit > 0) {
      // By default the signal's default action, as a shell gives it: the
      // program itself must keep it from killing the run.
      ::signal(SIGXFSZ, options.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  program.pid = pid;

  if (options.hold_stdin_open) {
    ::close(stdin_pipe[0]);
    program.stdin_writer = stdin_pipe[1];
    // The pipe holds 64 KiB, so this write does not wait for the reader.
    const char* data = options.stdin_bytes.data();
    size_t left = options.stdin_bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(stdin_pipe[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<size_t>(n);
    }
  }
  return program;
}

std::optional<RunOutcome> CollectProgram(StartedProgram* program, bool wait) {
  int wait_status = 0;
  rusage usage{};
  for (;;) {
    const pid_t got = ::wait4(program->pid, &wait_status, wait ? 0 : WNOHANG, &usage);
    if (got == program->pid) break;
    if (got == 0) return std::nullopt;
  }
  if (program->stdin_writer >= 0) ::close(program->stdin_writer);
  RunOutcome outcome;
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  outcome.peak_kib = usage.ru_maxrss;
  outcome.out = Slurp(program->out_path);
  outcome.err = Slurp(program->err_path);
  ::unlink(program->in_path.c_str());
  ::unlink(program->out_path.c_str());
  ::unlink(program->err_path.c_str());
  return outcome;
}

RunOutcome RunProgram(const std::vector<std::string>& command, const std::string& working_dir,
                      const RunOptions& options) {
  StartedProgram program = StartProgram(command, working_dir, options);
  return *CollectProgram(&program, /*wait=*/true);
}

}  // namespace trellisk::e2e
