// Runs one command and reports what it cost:
//
//   measure TIMEOUT_S DIR STDOUT STDERR COMMAND [ARG...]
//
// The command runs in DIR with standard input /dev/null and its standard
// output and error in the files named (relative to DIR). Prints one line,
// "EXIT WALL_S CPU_S PEAK_KIB", where EXIT is the exit status (128 + the
// signal number for a killed command) and CPU is user + system time, all of
// the command alone. A command still running after TIMEOUT_S is killed.
//
// Peak memory counts the pages of the process before its exec too, so this
// wrapper is kept small: a large parent (an interpreter) would otherwise show
// its own size as the command's.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

pid_t child = 0;

void KillChild(int) {
  if (child > 0) ::kill(child, SIGKILL);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: measure TIMEOUT_S DIR STDOUT STDERR COMMAND [ARG...]\n");
    return 2;
  }
  const unsigned timeout = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  if (::chdir(argv[2]) != 0) {
    std::perror(argv[2]);
    return 2;
  }
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || err < 0) {
    std::perror("open");
    return 2;
  }
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execvp(argv[5], argv + 5);
    std::perror(argv[5]);
    ::_exit(127);
  }
  ::signal(SIGALRM, KillChild);
  ::alarm(timeout);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  timespec stop;
  ::clock_gettime(CLOCK_MONOTONIC, &stop);
  const double wall =
      static_cast<double>(stop.tv_sec - start.tv_sec) + (stop.tv_nsec - start.tv_nsec) / 1e9;
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%d %.6f %.6f %ld\n", exit_status, wall,
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
  return 0;
}
