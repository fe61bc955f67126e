// Failures of real disks and file systems, met by the real program: a full
// disk, an input gone after the listing, a read-only directory, a failing
// read, a FIFO among the inputs. Each ends with one log line and status 1 (a
// failed move: the notice and status 0), or passes as an empty table; no
// input is archived unless its whole output was written, and nothing waits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ArchiveNoticeLine;
using testing::FatalText;
using testing::kPrompt;
using testing::NoticesAboveLine;
using testing::SuccessLine;

// Checks the log line: its complete text on Linux; under Wine the system's
// description is Windows' own wording, so only the part before it.
void ExpectFatal(const RunOutcome& run, const std::string& operation_and_path,
                 const std::string& linux_description) {
  EXPECT_EQ(run.status, 1);
  const std::string text = FatalText(run.err);
  if (UnderWine()) {
    EXPECT_EQ(text.substr(0, operation_and_path.size() + 2), operation_and_path + ": ") << text;
    EXPECT_GT(text.size(), operation_and_path.size() + 2) << text;
  } else {
    EXPECT_EQ(text, operation_and_path + ": " + linux_description);
  }
}

// The one file in `dir` of the workspace whose name starts with `prefix`.
std::string OneFileStartingWith(const Workspace& ws, const std::string& dir,
                                const std::string& prefix) {
  std::string found;
  for (const std::string& name : ws.List(dir)) {
    if (name.rfind(prefix, 0) == 0) {
      EXPECT_EQ(found, "") << "two files for " << prefix;
      found = name;
    }
  }
  return found;
}

// A table with a record_id header that the program copies byte for byte.
std::string CopiedTable(size_t rows) {
  std::string table = "record_id,value\n";
  for (size_t i = 0; i < rows; ++i) {
    table.append("P").append(std::to_string(i)).append(",").append(90, 'v').append("\n");
  }
  return table;
}

// A file system mounted over a directory for the length of one test, and
// taken away again before the workspace is removed. Needs root.
class Mount {
 public:
  // A tmpfs of `size` bytes over `dir`.
  static bool Tmpfs(const fs::path& dir, const std::string& size, Mount* mount) {
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    mount->dir_ = dir;
    return true;
  }
  // `dir` over itself, read-only.
  static bool ReadOnly(const fs::path& dir, Mount* mount) {
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mount->dir_ = dir;
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

  Mount() = default;
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (!dir_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
  }

 private:
  fs::path dir_;
};

// Makes `dir` of the workspace refuse new files: by its permissions, or,
// for root, whom permissions do not stop, by a read-only mount over it.
// False when neither can be done here.
bool MakeReadOnly(const Workspace& ws, const std::string& dir, Mount* mount) {
  if (::geteuid() == 0) return Mount::ReadOnly(ws.root() / dir, mount);
  fs::permissions(ws.root() / dir, fs::perms::owner_read | fs::perms::owner_exec);
  return true;
}

// A write beyond a size limit or onto a full file system fails: the run ends
// with the write's own error, the input in hand stays, its .partial output
// is removed so that the disk is no fuller than before, and an entry converted before it
// stays converted.
struct FullDiskCase {
  const char* name;
  bool small_file_system;  // a 16 KiB tmpfs as outgoing, else a file-size limit
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, EndsTheRunAndKeepsTheInput) {
  const FullDiskCase& c = GetParam();
  constexpr long long kLimit = 16 * 1024;
  Workspace ws;
  const std::string small = "record_id\nP1\n";
  const std::string big = CopiedTable(2000);  // about 190 KiB
  ws.Put("outgoing_questionnaire/small.csv", small);
  ws.Put("outgoing_questionnaire/big.csv", big);
  Mount mount;
  RunOptions options;
  if (c.small_file_system) {
    if (!Mount::Tmpfs(ws.root() / "outgoing", "16k", &mount)) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
  } else {
    options.file_size_limit = kLimit;
    // Windows has no such signal; Wine, standing in for it, would die of it.
    // There the limit serves only as a disk that fills up.
    options.ignore_file_size_signal = UnderWine();
  }

  const RunOutcome run = RunTrellisk(ws, options);

  // The output's partial file is gone before the log line that names it,
  // so the disk is as full as before the run.
  const std::string text = FatalText(run.err);
  const std::string partial = text.substr(0, text.find(".csv.partial: ") + 12);
  ASSERT_TRUE(partial.starts_with("write outgoing\\big.csv.")) << text;
  ExpectFatal(run, partial, c.small_file_system ? "no space left on device" : "file too large");
  EXPECT_EQ(OneFileStartingWith(ws, "outgoing", "big.csv."), "");
  EXPECT_TRUE(ws.Exists("outgoing_questionnaire/big.csv"));

  // small.csv is converted before it or not reached, as the listing order
  // has it; converted, it waits unpublished with its group, and the next
  // run converts it again.
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> outputs = ws.List("outgoing");
  EXPECT_TRUE(outputs.empty() || (outputs.size() == 1 && outputs[0].starts_with("small.csv.") &&
                                  outputs[0].ends_with(".csv.partial")))
      << outputs[0];
  EXPECT_TRUE(ws.List("archive").empty());
  EXPECT_EQ(ws.List("outgoing_questionnaire"), (std::vector<std::string>{"big.csv", "small.csv"}));
}

const FullDiskCase kFullDisks[] = {
    {"FileSizeLimit", false},
    {"SmallFileSystem", true},
};

INSTANTIATE_TEST_SUITE_P(Disk, FullDisk, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Disk, InputGoneAfterTheListingEndsTheRunWithTheOpenError) {
  // A dangling link is listed like a file but cannot be opened: the state of
  // an input that another program took away between listing and opening.
  if (UnderWine()) GTEST_SKIP() << "Wine does not show dangling links as entries";
  Workspace ws;
  fs::create_symlink(ws.root() / "nowhere.csv", ws.root() / "outgoing_questionnaire/gone.csv");
  const RunOutcome run = RunTrellisk(ws);
  ExpectFatal(run, "open outgoing_questionnaire\\gone.csv", "no such file or directory");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(Disk, ReadFailureEndsTheRunAndKeepsTheInput) {
  // Reading a process's own memory from address 0 fails with EIO: a disk
  // that cannot deliver the file's bytes. Wine opens the link on the Linux
  // side too, so the Windows program meets the same failure.
  Workspace ws;
  fs::create_symlink("/proc/self/mem", ws.root() / "outgoing_questionnaire/mem.csv");
  const RunOutcome run = RunTrellisk(ws);
  ExpectFatal(run, "read outgoing_questionnaire\\mem.csv", "input/output error");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ws.Exists("outgoing_questionnaire/mem.csv"));
  EXPECT_TRUE(ws.List("archive").empty());
  // The first read is the look at what the entry is, before any output.
  EXPECT_TRUE(ws.List("outgoing").empty());
}

TEST(Disk, ReadOnlyOutputDirectoryEndsTheRunWithTheCreateError) {
  Workspace ws;
  ws.Put("outgoing_questionnaire/in.csv", "record_id\nP1\n");
  Mount mount;
  if (!MakeReadOnly(ws, "outgoing", &mount)) {
    GTEST_SKIP() << "cannot make a directory read-only for root here: " << std::strerror(errno);
  }
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
  const std::string text = FatalText(run.err);
  EXPECT_TRUE(
      std::regex_match(text, std::regex(R"(create outgoing\\in\.csv\.\d{14}\.csv\.partial: .+)")))
      << text;
  if (!UnderWine()) {
    const std::string description = text.substr(text.find(": ") + 2);
    EXPECT_EQ(description, ::geteuid() == 0 ? "read-only file system" : "permission denied");
  }
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"in.csv"});
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(Disk, ReadOnlyArchiveDirectoryGivesTheNoticeAndKeepsTheInput) {
  Workspace ws;
  ws.Put("outgoing_questionnaire/in.csv", "record_id\nP1\n");
  Mount mount;
  if (!MakeReadOnly(ws, "archive", &mount)) {
    GTEST_SKIP() << "cannot make a directory read-only for root here: " << std::strerror(errno);
  }
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, SuccessLine("in.csv") + ArchiveNoticeLine("in.csv") + "\n" +
                         NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"in.csv"});
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), "record_id\nP1\n");
  EXPECT_TRUE(ws.List("archive").empty());
}

// A FIFO among the entries must never stall the run: it is killed after
// 30 seconds if it does.
RunOutcome RunWithFifo(const Workspace& ws) {
  std::vector<std::string> command = {"timeout", "-s", "KILL", "30"};
  for (const std::string& part : ProgramUnderTest::Get().Command()) command.push_back(part);
  return RunProgram(command, ws.dir(), RunOptions{});
}

TEST(Disk, FifoWithoutWriterReadsAsAnEmptyTable) {
  if (UnderWine()) GTEST_SKIP() << "Windows file systems hold no FIFOs";
  Workspace ws;
  const fs::path fifo = ws.root() / "outgoing_questionnaire/pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  const RunOutcome run = RunWithFifo(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, SuccessLine("pipe.csv") + "\n" + kPrompt);
  const std::string output = OneFileStartingWith(ws, "outgoing", "pipe.csv.");
  ASSERT_NE(output, "");
  EXPECT_EQ(ws.Read("outgoing/" + output), "\n");
  EXPECT_EQ(ws.List("archive"), std::vector<std::string>{output.substr(9, 14) + ".pipe.csv"});
}

TEST(Disk, FifoHeldOpenWithoutDataEndsTheRunWithTheReadError) {
  if (UnderWine()) GTEST_SKIP() << "Windows file systems hold no FIFOs";
  Workspace ws;
  const fs::path fifo = ws.root() / "outgoing_questionnaire/pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  // A writer that never writes: opening for reading and writing does not
  // wait on Linux.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  const RunOutcome run = RunWithFifo(ws);
  ::close(writer);
  ExpectFatal(run, "read outgoing_questionnaire\\pipe.csv", "resource temporarily unavailable");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(ws.Exists("outgoing_questionnaire/pipe.csv"));
  EXPECT_TRUE(ws.List("archive").empty());
}

}  // namespace
}  // namespace trellisk::e2e
