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

RunOutcome RunProgram(const std::vector<std::string>& command, const std::string& working_dir,
                      const RunOptions& options) {
  const std::string in_path = TempFile("in");
  const std::string out_path = TempFile("out");
  const std::string err_path = TempFile("err");
  {
    std::ofstream in(in_path, std::ios::binary);
    in << options.stdin_bytes;
  }

  int stdin_pipe[2] = {-1, -1};
  if (options.hold_stdin_open && ::pipe(stdin_pipe) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = options.hold_stdin_open ? stdin_pipe[0] : ::open(in_path.c_str(), O_RDONLY);
    if (options.hold_stdin_open) ::close(stdin_pipe[1]);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0 || ::chdir(working_dir.c_str()) != 0) ::_exit(126);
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

  if (options.hold_stdin_open) {
    ::close(stdin_pipe[0]);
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
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
  }
  if (options.hold_stdin_open) ::close(stdin_pipe[1]);
  RunOutcome outcome;
  outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  outcome.out = Slurp(out_path);
  outcome.err = Slurp(err_path);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return outcome;
}

}  // namespace trellisk::e2e
