// A console that fails must not stop the run: the program's only channel to
// a user may be gone (a closed pipe, a closed handle) while its files still
// need converting. Nor may the console's text reach those files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace trellisk::e2e {
namespace {

// Runs the program in `ws` in a child process whose standard descriptors
// `arrange` sets up (false when it could not); returns the exit status, or -1
// when a signal ended the program.
template <typename Arrange>
int RunWithDescriptors(const Workspace& ws, Arrange arrange) {
  const std::vector<std::string> command = ProgramUnderTest::Get().Command();
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(ws.dir().c_str()) != 0 || !arrange()) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
  }
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Standard output a pipe whose reading end is already closed, standard input
// and error /dev/null.
int RunWithBrokenStdout(const Workspace& ws) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -2;
  ::close(pipe_ends[0]);
  const int status = RunWithDescriptors(ws, [&pipe_ends] {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    ::dup2(null, 0);
    ::dup2(pipe_ends[1], 1);
    ::dup2(null, 2);
    // The child starts with SIGPIPE at its default, as a shell would give it.
    ::signal(SIGPIPE, SIG_DFL);
    return true;
  });
  ::close(pipe_ends[1]);
  return status;
}

// Standard input /dev/null, standard output and error closed, as a job
// started with `>&- 2>&-` has them.
int RunWithOutputAndErrorClosed(const Workspace& ws) {
  return RunWithDescriptors(ws, [] {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0) return false;
    ::dup2(null, 0);
    if (null != 0) ::close(null);
    ::close(1);
    ::close(2);
    return true;
  });
}

TEST(Console, ClosedPipeAsStandardOutputDoesNotStopTheRun) {
  Workspace ws;
  const std::vector<std::string> names = {"a.csv", "b.csv", "c.csv"};
  for (const std::string& name : names) ws.Put("outgoing_questionnaire/" + name, "record_id\nP1\n");
  EXPECT_EQ(RunWithBrokenStdout(ws), 0);
  // Every input converted and archived, as with a working console.
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  EXPECT_EQ(ws.List("archive").size(), names.size());
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), names.size());
  for (const std::string& output : outputs) {
    EXPECT_EQ(ws.Read("outgoing/" + output), "record_id\nP1\n") << output;
  }
}

// The files the run opens must not take the places of closed standard
// descriptors: the fatal log line would then be written into the output.
TEST(Console, ClosedStandardDescriptorsDoNotCarryConsoleTextIntoFiles) {
  if (UnderWine()) GTEST_SKIP() << "Windows file systems hold no FIFOs";
  Workspace ws("{}");
  // A FIFO with a writer that never writes: its first read fails, and the
  // run ends with the log line before any output is made.
  const std::string fifo = ws.dir() + "/outgoing_questionnaire/in.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(RunWithOutputAndErrorClosed(ws), 1);
  ::close(writer);
  EXPECT_TRUE(ws.Exists("outgoing_questionnaire/in.csv"));
  EXPECT_TRUE(ws.List("outgoing").empty());
}

}  // namespace
}  // namespace trellisk::e2e
