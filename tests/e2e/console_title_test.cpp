// The console window's title during a run, as a terminal receives it: Wine's
// console passes each title the Windows program sets on as the sequence that
// titles a terminal, while the Linux program leaves the title to the shell.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::kPrompt;

// Runs the program on a terminal of its own, answers its closing prompt and
// returns everything it showed there; `*status` is its exit status, or -1.
// Once it has shown `interrupt_at` (when not empty), Ctrl+C is pressed.
std::string RunOnTerminal(const Workspace& ws, int* status, const std::string& interrupt_at = "") {
  *status = -1;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return "";
  if (pid == 0) {
    std::vector<std::string> command = ProgramUnderTest::Get().Command();
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::chdir(ws.dir().c_str()) == 0) ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool interrupted = false;
  for (int raw = 0;;) {
    if (!interrupt_at.empty() && !interrupted && shown.find(interrupt_at) != std::string::npos) {
      interrupted = ::write(terminal, "\x03", 1) == 1;
    }
    // A read fails once the terminal has no other end left open.
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 200) > 0) {
      char buf[4096];
      const ssize_t n = ::read(terminal, buf, sizeof buf);
      if (n > 0) {
        shown.append(buf, static_cast<size_t>(n));
        continue;
      }
    }
    if (::waitpid(pid, &raw, WNOHANG) == pid) {
      if (WIFEXITED(raw)) *status = WEXITSTATUS(raw);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      break;
    }
    // Wine's console takes a key only while a read waits for it: Enter is
    // pressed until one does.
    if (shown.find(kPrompt) != std::string::npos) {
      [[maybe_unused]] const ssize_t n = ::write(terminal, "\r", 1);
    }
  }
  ::close(terminal);
  return shown;
}

// The titles a terminal was given, in order.
std::vector<std::string> Titles(const std::string& shown) {
  static const std::regex kTitle("\x1B\\]0;([^\x07]*)\x07");
  std::vector<std::string> titles;
  for (std::sregex_iterator it(shown.begin(), shown.end(), kTitle), end; it != end; ++it) {
    titles.push_back((*it)[1].str());
  }
  return titles;
}

TEST(ConsoleTitle, ShowsEachEntryInTurnAndComesBackBeforeThePrompt) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/a.csv", "a\n1\n");
  ws.Put("outgoing_questionnaire/b.csv", "b\n2\n");
  int status = -1;
  const std::string shown = RunOnTerminal(ws, &status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(ws.List("archive").size(), 2u) << shown;
  std::vector<std::string> titles = Titles(shown);
  if (!UnderWine()) {
    EXPECT_TRUE(titles.empty()) << shown;
    return;
  }
  // A slow machine may take long enough over an entry to show its share read.
  std::erase_if(titles, [](const std::string& title) {
    return std::regex_match(title, std::regex("Trellisk - [0-9]+% of .*"));
  });
  ASSERT_EQ(titles.size(), 3u) << shown;
  const bool a_first = titles[0] == "Trellisk - a.csv (1 of 2)";
  EXPECT_EQ(titles[0], a_first ? "Trellisk - a.csv (1 of 2)" : "Trellisk - b.csv (1 of 2)");
  EXPECT_EQ(titles[1], a_first ? "Trellisk - b.csv (2 of 2)" : "Trellisk - a.csv (2 of 2)");
  // The title the console had before: Wine's own, which is no title of ours.
  EXPECT_EQ(titles[2].find("Trellisk"), std::string::npos);
  EXPECT_LT(shown.rfind("\x1B]0;"), shown.find(kPrompt));
}

// Ctrl+C ends the run at once, without its own clean-up; the program's
// control handler puts the title back all the same.
TEST(ConsoleTitle, ComesBackWhenCtrlCEndsTheRun) {
  if (!UnderWine()) GTEST_SKIP() << "the Linux program sets no title";
  Workspace ws("{}");
  // Far more than one read: the run is still converting when Ctrl+C comes.
  std::string table = "a,b\n";
  while (table.size() < 40'000'000) table += "1234567890,abcdefghijklmnopqrstuvwxyz\n";
  ws.Put("outgoing_questionnaire/big.csv", table);
  const std::string first = "Trellisk - big.csv (1 of 1)";
  int status = -1;
  const std::string shown = RunOnTerminal(ws, &status, "\x1B]0;" + first + "\x07");
  // It ended of itself (Wine chooses the status), at Ctrl+C: before its end.
  EXPECT_NE(status, -1) << shown;
  EXPECT_EQ(shown.find(kPrompt), std::string::npos) << shown;
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"big.csv"});
  EXPECT_TRUE(ws.List("archive").empty());
  const std::vector<std::string> titles = Titles(shown);
  ASSERT_GE(titles.size(), 2u) << shown;
  EXPECT_EQ(titles.front(), first);
  EXPECT_EQ(titles.back().find("Trellisk"), std::string::npos) << titles.back();
}

}  // namespace
}  // namespace trellisk::e2e
