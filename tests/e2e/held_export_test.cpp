// Exports that another Windows program holds when the run reaches them: a
// spreadsheet showing one, a program that shares it with no one, a copy not
// yet done. Each is left for the next run, which converts it once it is
// free. The holder is e2e_windows_helper.exe under the same Wine as the
// program, so that each sees the other's sharing modes.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

namespace fs = std::filesystem;

using testing::kPrompt;
using testing::NoticeLine;
using testing::NoticesAboveLine;
using testing::SuccessLine;
using testing::notice::kInUse;

// The path a Windows program under Wine's default drive mapping (Z: is the
// Linux root) gives `path` by.
std::string WindowsPath(const fs::path& path) {
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

// e2e_windows_helper.exe under Wine, holding a file from Start until
// Release. It keeps its READY and STOP files, and any file a test gives it,
// in a scratch directory of its own; it is ended however the test ends.
class WindowsHolder {
 public:
  WindowsHolder() {
    std::string pattern = "/tmp/trellisk-e2e-holder-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }

  ~WindowsHolder() {
    if (running_) {
      // STOP ends it within moments; a helper that hangs all the same is
      // killed rather than left behind.
      Stop();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!CollectProgram(&program_, /*wait=*/false)) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(program_.pid, SIGKILL);
          CollectProgram(&program_, /*wait=*/true);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  WindowsHolder(const WindowsHolder&) = delete;
  WindowsHolder& operator=(const WindowsHolder&) = delete;

  const fs::path& dir() const { return dir_; }

  // Starts the helper in `mode` with `paths` (Windows paths) and waits until
  // it holds its file.
  ::testing::AssertionResult Start(const std::string& mode, const std::vector<std::string>& paths) {
    if (dir_.empty()) return ::testing::AssertionFailure() << "no scratch directory";
    std::vector<std::string> command = {"wine", ProgramUnderTest::Get().windows_helper, mode};
    command.insert(command.end(), paths.begin(), paths.end());
    command.push_back(WindowsPath(dir_ / "ready"));
    command.push_back(WindowsPath(dir_ / "stop"));
    program_ = StartProgram(command, dir_.string(), {});
    running_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(dir_ / "ready")) {
      if (const std::optional<RunOutcome> ended = CollectProgram(&program_, /*wait=*/false)) {
        running_ = false;
        return ::testing::AssertionFailure()
               << "the helper ended with status " << ended->status << ": " << ended->err;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return ::testing::AssertionFailure() << "the helper never held its file";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionSuccess();
  }

  // Lets the file go and waits for the helper to end: its outcome.
  RunOutcome Release() {
    Stop();
    running_ = false;
    return *CollectProgram(&program_, /*wait=*/true);
  }

 private:
  void Stop() const { std::ofstream(dir_ / "stop").flush(); }

  fs::path dir_;
  StartedProgram program_;
  bool running_ = false;
};

// Why no Windows program can hold a file as Trellisk.exe sees it here, or
// "" when one can.
std::string NoWindowsHolder() {
  if (!UnderWine()) return "the holder is a Windows program: the sharing modes are Windows'";
  if (ProgramUnderTest::Get().windows_helper.empty()) return "no --windows-helper given";
  return "";
}

// The one output of `name` in `outgoing`, or "" when there is none.
std::string OutputOf(const Workspace& ws, const std::string& name) {
  for (const std::string& output : ws.List("outgoing")) {
    if (output.starts_with(name + ".")) return ws.Read("outgoing/" + output);
  }
  return "";
}

TEST(HeldExport, ExportAnotherProgramHoldsWaitsForTheNextRunWhileTheOthersConvert) {
  if (const std::string why = NoWindowsHolder(); !why.empty()) GTEST_SKIP() << why;
  struct Hold {
    const char* mode;
    const char* how;
  };
  const Hold holds[] = {
      {"hold", "open for writing, others may read it (found by the look before reading)"},
      {"lock", "shared with no one (the program's own open is refused)"},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.how);
    Workspace ws;
    ws.Put("outgoing_questionnaire/held.csv", "record_id\nP1\n");
    ws.Put("outgoing_questionnaire/free.csv", "record_id\nP2\n");
    WindowsHolder holder;
    ASSERT_TRUE(
        holder.Start(hold.mode, {WindowsPath(ws.root() / "outgoing_questionnaire/held.csv")}));

    const RunOutcome run = RunTrellisk(ws);
    EXPECT_EQ(run.status, 0) << run.err;
    // The entries come in the directory's order.
    const std::string held = NoticeLine("held.csv", kInUse) + "\n";
    const std::string free = SuccessLine("free.csv") + "\n";
    const std::string end = NoticesAboveLine(1, 2) + "\n" + kPrompt;
    EXPECT_TRUE(run.out == held + free + end || run.out == free + held + end) << run.out;
    EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"held.csv"});
    EXPECT_EQ(ws.List("outgoing").size(), 1u);
    EXPECT_EQ(OutputOf(ws, "free.csv"), "record_id\nP2\n");
    EXPECT_EQ(ws.List("archive").size(), 1u);

    const RunOutcome released = holder.Release();
    EXPECT_EQ(released.status, 0) << released.err;
    const RunOutcome next = RunTrellisk(ws);
    EXPECT_EQ(next.out, SuccessLine("held.csv") + "\n" + kPrompt);
    EXPECT_EQ(OutputOf(ws, "held.csv"), "record_id\nP1\n");
    EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
    EXPECT_EQ(ws.List("archive").size(), 2u);
  }
}

TEST(HeldExport, CopyStillBeingWrittenWaitsAndTheNextRunConvertsItWhole) {
  if (const std::string why = NoWindowsHolder(); !why.empty()) GTEST_SKIP() << why;
  // Rows that each say where they stand, so that an output cut short shows.
  std::string table = "record_id,value\n";
  for (int i = 0; i < 3000; ++i) {
    table.append("P").append(std::to_string(i)).append(",").append(40, 'v');
    table.append(std::to_string(i)).append("\n");
  }
  Workspace ws;
  WindowsHolder holder;
  std::ofstream(holder.dir() / "source.csv", std::ios::binary) << table;
  const fs::path copy = ws.root() / "outgoing_questionnaire/copied.csv";
  ASSERT_TRUE(holder.Start("copy", {WindowsPath(holder.dir() / "source.csv"), WindowsPath(copy)}));
  ASSERT_EQ(fs::file_size(copy), table.size() / 2);

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            NoticeLine("copied.csv", kInUse) + "\n" + NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());

  const RunOutcome released = holder.Release();
  EXPECT_EQ(released.status, 0) << released.err;
  ASSERT_EQ(ws.Read("outgoing_questionnaire/copied.csv"), table);
  const RunOutcome next = RunTrellisk(ws);
  EXPECT_EQ(next.out, SuccessLine("copied.csv") + "\n" + kPrompt);
  EXPECT_EQ(OutputOf(ws, "copied.csv"), table);
  EXPECT_EQ(ws.List("archive").size(), 1u);
}

}  // namespace
}  // namespace trellisk::e2e
