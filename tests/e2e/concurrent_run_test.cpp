// Runs that meet: a run in the same second as an earlier one, whose names
// it finds taken, and a run started while another converts in the same
// working directory. Neither may destroy or repeat the other's work.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::ArchiveNoticeLine;
using testing::FatalText;
using testing::kAnotherRun;
using testing::kPrompt;
using testing::NoticesAboveLine;
using testing::SuccessLine;

// The stamps of this second and the next `n - 1`: the run's stamp is among
// them, however long the program takes to start (Wine may take seconds).
std::vector<std::string> ComingStamps(int n) {
  std::vector<std::string> stamps;
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < n; ++i) {
    const std::time_t t = now + i;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char digits[16];
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &tm);
    stamps.push_back(digits);
  }
  return stamps;
}

constexpr int kStampsAhead = 60;
const char kInput[] = "a,b\n1,2\n";

// Files an earlier run left, one per stamp, each with its own content.
std::map<std::string, std::string> PutEarlierFiles(const Workspace& ws, const std::string& dir,
                                                   const std::string& before_stamp,
                                                   const std::string& after_stamp) {
  std::map<std::string, std::string> files;
  for (const std::string& stamp : ComingStamps(kStampsAhead)) {
    const std::string name = before_stamp + stamp + after_stamp;
    files[name] = "an earlier run's " + name + "\n";
    ws.Put(dir + "/" + name, files[name]);
  }
  return files;
}

std::map<std::string, std::string> ReadAll(const Workspace& ws, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ws.List(dir)) files[name] = ws.Read(dir + "/" + name);
  return files;
}

TEST(SameSecond, TakenOutputNameEndsTheRunAndLeavesBothFilesAlone) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/export.csv", kInput);
  const auto earlier = PutEarlierFiles(ws, "outgoing", "export.csv.", ".csv");

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string text = FatalText(run.err);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(text, m, std::regex(R"(create outgoing\\(export\.csv\.\d{14}\.csv): (.+))")))
      << text;
  EXPECT_EQ(earlier.count(m[1]), 1u) << text;
  // Windows says "The file exists." in its own words.
  if (!UnderWine()) {
    EXPECT_EQ(m[2], "file exists");
  }
  EXPECT_EQ(ReadAll(ws, "outgoing"), earlier);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/export.csv"), kInput);
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(SameSecond, TakenArchiveNameKeepsTheInputWithTheNotice) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/export.csv", kInput);
  const auto earlier = PutEarlierFiles(ws, "archive", "", ".export.csv");

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, SuccessLine("export.csv") + ArchiveNoticeLine("export.csv") + "\n" +
                         NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_EQ(ReadAll(ws, "archive"), earlier);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/export.csv"), kInput);
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(earlier.count(outputs[0].substr(11, 14) + ".export.csv"), 1u) << outputs[0];
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), std::string("\n") + kInput);
}

// A pipe whose buffer is full and that nobody reads yet: a program that
// writes to it waits until Drain reads it.
class FullPipe {
 public:
  FullPipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) return;
    ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    // Whole pages first, then single bytes into whatever room is left, so
    // that no write of a line can fit.
    const std::string page(4096, 'x');
    for (const size_t size : {page.size(), size_t{1}}) {
      while (::write(ends_[1], page.data(), size) > 0) filler_ += page.substr(0, size);
    }
    ::fcntl(ends_[1], F_SETFL, 0);
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  ~FullPipe() {
    ::close(ends_[0]);
    CloseWriter();
  }

  int writer() const { return ends_[1]; }
  // Once the program holds its own copy.
  void CloseWriter() {
    if (ends_[1] >= 0) ::close(std::exchange(ends_[1], -1));
  }
  const std::string& filler() const { return filler_; }

  // Reads what the pipe holds until `program` has ended; returns all it
  // read, the filler first, and the program's outcome.
  std::string Drain(StartedProgram* program, RunOutcome* outcome) {
    std::string read;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    for (;;) {
      for (ssize_t n; (n = ::read(ends_[0], buf, sizeof buf)) > 0;) read.append(buf, n);
      if (const std::optional<RunOutcome> ended = CollectProgram(program, /*wait=*/false)) {
        *outcome = *ended;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        *outcome = *CollectProgram(program, /*wait=*/true);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (ssize_t n; (n = ::read(ends_[0], buf, sizeof buf)) > 0;) read.append(buf, n);
    return read;
  }

 private:
  int ends_[2] = {-1, -1};
  std::string filler_;
};

// Waits until `dir` of the workspace holds an entry, for up to 50 seconds.
bool AwaitEntryIn(const Workspace& ws, const std::string& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  while (ws.List(dir).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits up to 50 seconds until both exports are in the archive and their
// outputs under their finished names.
bool AwaitPublished(const Workspace& ws) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  for (;;) {
    const std::vector<std::string> outputs = ws.List("outgoing");
    if (ws.List("archive").size() == 2 && outputs.size() == 2 &&
        !outputs[0].ends_with(".partial") && !outputs[1].ends_with(".partial")) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A symlink to a workspace: the same folder under another path, as another
// drive letter, a share or a junction gives it on Windows.
class OtherPath {
 public:
  explicit OtherPath(const Workspace& ws) : path_(ws.dir() + "-other-path") {
    std::filesystem::create_directory_symlink(ws.root(), path_);
  }
  ~OtherPath() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(TwoRunsAtOnce, SecondRunEndsAtOnceAndTheFirstFinishes) {
  for (const bool other_path : {false, true}) {
    SCOPED_TRACE(other_path ? "the second run reaches the folder by another path"
                            : "both runs in the same path");
    Workspace ws("{}");
    const OtherPath link(ws);
    ws.Put("outgoing_questionnaire/a.csv", "a\n");
    ws.Put("outgoing_questionnaire/b.csv", "b\n");
    // The first run converts both entries, archives and publishes them,
    // then waits to write their success lines, holding the lock.
    FullPipe pipe;
    ASSERT_GT(pipe.filler().size(), 0u);
    RunOptions first_options;
    first_options.stdout_fd = pipe.writer();
    StartedProgram first = StartProgram(ProgramUnderTest::Get().Command(), ws.dir(), first_options);
    pipe.CloseWriter();
    ASSERT_TRUE(AwaitPublished(ws)) << "the first run published nothing";

    const RunOutcome second = RunProgram(ProgramUnderTest::Get().Command(),
                                         other_path ? link.path() : ws.dir(), RunOptions{});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(FatalText(second.err), kAnotherRun);
    // The second run touched nothing; the first is where it was held.
    EXPECT_EQ(ws.List("outgoing").size(), 2u);
    EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
    EXPECT_EQ(ws.List("archive").size(), 2u);

    RunOutcome first_run;
    const std::string out = pipe.Drain(&first, &first_run);
    EXPECT_EQ(first_run.status, 0) << first_run.err;
    EXPECT_EQ(first_run.err, "");
    const std::string a = SuccessLine("a.csv") + "\n";
    const std::string b = SuccessLine("b.csv") + "\n";
    const std::string lines = out.substr(std::min(out.size(), pipe.filler().size()));
    EXPECT_EQ(out.substr(0, pipe.filler().size()), pipe.filler());
    EXPECT_EQ(lines, (lines.rfind(a, 0) == 0 ? a + b : b + a) + kPrompt);
    EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
    EXPECT_EQ(ws.List("outgoing").size(), 2u);
    EXPECT_EQ(ws.List("archive").size(), 2u);
  }
}

TEST(TwoRunsAtOnce, RunKilledWhileConvertingHoldsNoOneBack) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/a.csv", "a\n");
  ws.Put("outgoing_questionnaire/b.csv", "b\n");
  FullPipe pipe;
  RunOptions first_options;
  first_options.stdout_fd = pipe.writer();
  StartedProgram first = StartProgram(ProgramUnderTest::Get().Command(), ws.dir(), first_options);
  pipe.CloseWriter();
  EXPECT_TRUE(AwaitEntryIn(ws, "outgoing")) << "the first run converted nothing";
  ::kill(first.pid, SIGKILL);
  EXPECT_EQ(CollectProgram(&first, /*wait=*/true)->status, -1);
  // Another second, so that the outputs of the two runs have names of their own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  const RunOutcome second = RunTrellisk(ws);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  EXPECT_EQ(ws.List("archive").size(), 2u);
}

TEST(TwoRunsAtOnce, RunWaitingAtItsPromptDoesNotHoldBackTheNext) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/a.csv", "a\n");
  RunOptions held;
  held.hold_stdin_open = true;  // nobody presses Enter
  StartedProgram first = StartProgram(ProgramUnderTest::Get().Command(), ws.dir(), held);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  std::string shown;
  while (shown.find(kPrompt) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(first.out_path, std::ios::binary);
    shown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(shown, SuccessLine("a.csv") + "\n" + kPrompt);

  ws.Put("outgoing_questionnaire/b.csv", "b\n");
  const RunOutcome second = RunTrellisk(ws);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, SuccessLine("b.csv") + "\n" + kPrompt);
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());

  // Enter, at last: the end of standard input does as well.
  ::close(std::exchange(first.stdin_writer, -1));
  const RunOutcome first_run = *CollectProgram(&first, /*wait=*/true);
  EXPECT_EQ(first_run.status, 0);
}

}  // namespace
}  // namespace trellisk::e2e
