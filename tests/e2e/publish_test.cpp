// How outputs reach `outgoing`, met by the real program: a run that ends
// early leaves its rows under a .partial name only; an export that another
// program writes to during the run stays for the next run; an output is no
// more readable than its export.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ChangedLine;
using testing::kPrompt;
using testing::NoticesAboveLine;
using testing::SuccessLine;

// Holds every read of one file in the kernel until the test lets it pass,
// so that a program reading the file waits at a point the test chooses
// (fanotify permission events: needs CAP_SYS_ADMIN). Closing the gate lets
// every read pass again.
class ReadGate {
 public:
  ~ReadGate() { Close(); }

  // False, with errno, where no such gate can be had.
  bool Open(const fs::path& file) {
    fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (fd_ < 0) return false;
    return ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) == 0;
  }

  // Waits up to 50 seconds for the next read, which then waits for Pass.
  bool AwaitRead() {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 50000) != 1) return false;
    fanotify_event_metadata event;
    if (::read(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) return false;
    waiting_ = event.fd;
    return true;
  }

  void Pass() {
    const fanotify_response response{waiting_, FAN_ALLOW};
    [[maybe_unused]] const ssize_t n = ::write(fd_, &response, sizeof response);
    ::close(std::exchange(waiting_, -1));
  }

  void Close() {
    if (waiting_ >= 0) Pass();
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
  int waiting_ = -1;  // the file of the read held, as the event gave it
};

// A table the program copies byte for byte, larger than one read.
std::string CopiedTable(size_t rows) {
  std::string table = "record_id,value\n";
  for (size_t i = 0; i < rows; ++i) {
    table.append("P").append(std::to_string(i)).append(",").append(90, 'v').append("\n");
  }
  return table;
}

// A run killed at each of an export's last steps (strace kills it as it
// makes the step's system call) leaves what the next run completes or
// undoes: the export is converted once, its output whole, no .partial left.
TEST(Publish, RunKilledAtEachLastStepIsCompletedByTheNextRun) {
  if (UnderWine()) GTEST_SKIP() << "the kill at a system call is Linux's";
  if (ProgramUnderTest::Get().instrumented) GTEST_SKIP() << "the instrumentation makes calls too";
  struct Step {
    const char* name;
    const char* inject;  // strace's: the call that kills the run, before it is made
    const char* next;    // the next run's first line, "" for none
  };
  const Step steps[] = {
      {"after the partial output is on the disk, before the move",
       "inject=renameat2:signal=KILL:when=1",
       "NOTICE: removed 1 unfinished output (.partial) of runs that stopped early; their "
       "exports are converted again.\n"},
      {"after the move, before the output's finished name", "inject=renameat2:signal=KILL:when=2",
       "NOTICE: \"a.csv\" was converted by a run that stopped early; its output outgoing\\a.csv."},
      {"after the output's finished name, before its sync", "inject=fsync:signal=KILL:when=5", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Workspace ws;
    ws.Put("outgoing_questionnaire/a.csv", "record_id\nP1\n");
    const RunOutcome killed = RunProgram(
        {"strace", "-qq", "-o", "/dev/null", "-e", step.inject, "--", ProgramUnderTest::Get().path},
        ws.dir(), {});
    EXPECT_EQ(killed.out.find("processed successfully"), std::string::npos) << killed.out;

    const RunOutcome next = RunTrellisk(ws);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(next.out.starts_with(step.next)) << next.out;
    EXPECT_TRUE(next.out.ends_with(kPrompt)) << next.out;
    const std::vector<std::string> outputs = ws.List("outgoing");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_TRUE(outputs[0].starts_with("a.csv.") && outputs[0].ends_with(".csv") &&
                outputs[0].size() == 6 + 14 + 4)
        << outputs[0];
    EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), "record_id\nP1\n");
    EXPECT_EQ(ws.List("archive"), std::vector<std::string>{outputs[0].substr(6, 14) + ".a.csv"});
    EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  }
}

// An export that another program has open for writing when the run reaches
// it (a download, a copy, an export tool still at work) is left for the
// next run: no output, no success line, and the run goes on.
TEST(Publish, ExportOpenForWritingElsewhereWaitsForTheNextRun) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not see a Linux program's open files";
  Workspace ws;
  ws.Put("outgoing_questionnaire/busy.csv", "record_id\nP1\n");
  const int writer =
      ::open((ws.root() / "outgoing_questionnaire/busy.csv").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  const RunOutcome run = RunTrellisk(ws);
  ::close(writer);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, testing::NoticeLine("busy.csv", testing::notice::kInUse) + "\n" +
                         NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"busy.csv"});

  // Once the writer is done, the next run converts it.
  const RunOutcome next = RunTrellisk(ws);
  EXPECT_EQ(next.out, SuccessLine("busy.csv") + "\n" + kPrompt);
  EXPECT_EQ(ws.List("archive").size(), 1u);
}

TEST(Publish, KilledRunLeavesItsRowsUnderThePartialNameOnly) {
  Workspace ws;
  const std::string table = CopiedTable(2000);  // about 190 KiB
  ws.Put("outgoing_questionnaire/big.csv", table);
  ReadGate gate;
  if (!gate.Open(ws.root() / "outgoing_questionnaire/big.csv")) {
    GTEST_SKIP() << "cannot hold reads here: " << std::strerror(errno);
  }
  StartedProgram program = StartProgram(ProgramUnderTest::Get().Command(), ws.dir(), {});
  // The first read is the look at what the export is; the next brings rows
  // that reach the output; the run is killed while it waits for the third.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(gate.AwaitRead());
    gate.Pass();
  }
  ASSERT_TRUE(gate.AwaitRead());
  ::kill(program.pid, SIGKILL);
  gate.Close();
  const RunOutcome run = *CollectProgram(&program, /*wait=*/true);
  EXPECT_EQ(run.status, -1);

  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_TRUE(outputs[0].starts_with("big.csv.") && outputs[0].ends_with(".csv.partial"))
      << outputs[0];
  const std::string written = ws.Read("outgoing/" + outputs[0]);
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), table.size());
  EXPECT_EQ(written, table.substr(0, written.size()));
  EXPECT_EQ(ws.Read("outgoing_questionnaire/big.csv"), table);
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(Publish, ExportWrittenToDuringTheRunStaysForTheNextRun) {
  Workspace ws;
  const std::string before = "record_id,value\nP1,a\n";
  const std::string after = before + "P2,b\n";
  ws.Put("outgoing_questionnaire/live.csv", before);
  ReadGate gate;
  if (!gate.Open(ws.root() / "outgoing_questionnaire/live.csv")) {
    GTEST_SKIP() << "cannot hold reads here: " << std::strerror(errno);
  }
  StartedProgram program = StartProgram(ProgramUnderTest::Get().Command(), ws.dir(), {});
  // The program has opened the export and is about to read it: another
  // program appends a row.
  ASSERT_TRUE(gate.AwaitRead());
  std::ofstream(ws.root() / "outgoing_questionnaire/live.csv", std::ios::binary | std::ios::app)
      << "P2,b\n";
  gate.Close();
  const RunOutcome run = *CollectProgram(&program, /*wait=*/true);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ChangedLine("live.csv") + "\n" + NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"live.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/live.csv"), after);
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());

  // Once the writer is done, the next run converts it whole.
  const RunOutcome next = RunTrellisk(ws);
  EXPECT_EQ(next.out, SuccessLine("live.csv") + "\n" + kPrompt);
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), after);
}

TEST(Publish, OutputIsNoMoreReadableThanItsExport) {
  if (UnderWine()) GTEST_SKIP() << "Windows keeps no permission bits";
  Workspace ws;
  const std::vector<std::pair<std::string, fs::perms>> exports = {
      {"private.csv", fs::perms::owner_read | fs::perms::owner_write},
      {"group.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
      {"shared.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read | fs::perms::others_write},
  };
  for (const auto& [name, perms] : exports) {
    ws.Put("outgoing_questionnaire/" + name, "record_id\nP1\n");
    fs::permissions(ws.root() / "outgoing_questionnaire" / name, perms);
  }
  // The umask narrows them further, as for any new file.
  const mode_t umask_before = ::umask(022);
  const RunOutcome run = RunTrellisk(ws);
  ::umask(umask_before);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const auto& [name, perms] : exports) {
    std::string output;
    for (const std::string& file : ws.List("outgoing")) {
      if (file.starts_with(name + ".")) output = file;
    }
    ASSERT_NE(output, "") << name;
    EXPECT_EQ(fs::status(ws.root() / "outgoing" / output).permissions(),
              perms & ~(fs::perms::group_write | fs::perms::others_write))
        << name;
  }
}

}  // namespace
}  // namespace trellisk::e2e
