// Runs that meet: a run in the same second as an earlier one finds that
// run's names taken and must leave its files alone; a run started while
// another converts in the same working directory must stand back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_driver.h"
#include "support/console_text.h"
#include "support/expect_fatal.h"
#include "support/fake_env.h"

namespace trellisk::testing {
namespace {

using Entries = std::map<std::string, std::string>;

// An earlier run in the same second (FakeEnv's clock stands still) left
// b.csv's output or its archived input; a.csv and c.csv are new.
FakeEnv SecondRunInTheSameSecond(const std::string& taken_dir, const std::string& taken_name) {
  FakeEnv env = FakeWorkspace("{}");
  env.AddFile("outgoing_questionnaire", "a.csv", "a\n");
  env.AddFile("outgoing_questionnaire", "b.csv", "the new b\n");
  env.AddFile("outgoing_questionnaire", "c.csv", "c\n");
  env.AddFile(taken_dir, taken_name, "the earlier run's file\n");
  return env;
}

TEST(RunSameSecond, TakenOutputNameEndsTheRunBeforeTheInputIsTouched) {
  FakeEnv env = SecondRunInTheSameSecond("outgoing", "b.csv.20210309140305.csv");
  EXPECT_FATAL(env, trellisk::Run(env), "create outgoing\\b.csv.20210309140305.csv: file exists");
  // a.csv, converted but not yet published with its group, waits with
  // b.csv and c.csv: the next run removes its partial output and converts
  // it again.
  EXPECT_EQ(env.out, "");
  EXPECT_EQ(env.files["outgoing"],
            (Entries{{"a.csv.20210309140305.csv.partial", "\na\n"},
                     {"b.csv.20210309140305.csv", "the earlier run's file\n"}}));
  EXPECT_EQ(env.files["archive"], Entries{});
  EXPECT_EQ(env.files["outgoing_questionnaire"],
            (Entries{{"a.csv", "a\n"}, {"b.csv", "the new b\n"}, {"c.csv", "c\n"}}));
}

TEST(RunSameSecond, TakenArchiveNameKeepsTheInputWithTheNotice) {
  FakeEnv env = SecondRunInTheSameSecond("archive", "20210309140305.b.csv");
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.out, SuccessLine("a.csv") + "\n" + SuccessLine("b.csv") +
                         ArchiveNoticeLine("b.csv") + "\n" + SuccessLine("c.csv") + "\n" +
                         testing::NoticesAboveLine(1, 3) + "\n" + kPrompt);
  EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.a.csv", "a\n"},
                                           {"20210309140305.b.csv", "the earlier run's file\n"},
                                           {"20210309140305.c.csv", "c\n"}}));
  EXPECT_EQ(env.files["outgoing_questionnaire"], (Entries{{"b.csv", "the new b\n"}}));
  EXPECT_EQ(env.files["outgoing"]["b.csv.20210309140305.csv"], "\nthe new b\n");
}

using platform::WorkingDirectoryLock;

// Notes the file-system calls a run makes without holding the run lock.
class LockWatchingEnv : public FakeEnv {
 public:
  LockWatchingEnv() : FakeEnv(FakeWorkspace("{}")) {
    AddFile("outgoing_questionnaire", "a.csv", "a\n");
    AddFile("outgoing_questionnaire", "b.csv", "b\n");
  }

  std::vector<std::string> unlocked_calls;  // "<operation> <path>"
  int locked_calls = 0;
  std::string lock_file;  // as Display() shows it

  platform::WorkingDirectoryLock LockWorkingDirectory(const platform::Path& file) override {
    lock_file = file.Display();
    return FakeEnv::LockWorkingDirectory(file);
  }

  Error ListDirectory(const platform::Path& dir, std::vector<std::string>* names) override {
    Note("list " + dir.Display());
    return FakeEnv::ListDirectory(dir, names);
  }
  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override {
    Note("open " + path.Display());
    return FakeEnv::OpenInput(path, directory, file);
  }
  Error CreateOutput(const platform::Path& path, unsigned permission_bits,
                     std::unique_ptr<platform::OutputFile>* file) override {
    Note("create " + path.Display());
    return FakeEnv::CreateOutput(path, permission_bits, file);
  }
  Error Rename(const platform::Path& from, const platform::Path& to) override {
    Note("rename " + from.Display());
    return FakeEnv::Rename(from, to);
  }

 private:
  void Note(const std::string& call) {
    if (locked) {
      ++locked_calls;
    } else {
      unlocked_calls.push_back(call);
    }
  }
};

TEST(RunLock, HeldFromBeforeTheListingToTheLastMoveAndReleasedBeforeThePrompt) {
  LockWatchingEnv env;
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  // Only config.json is read before; then the listings of outgoing, archive
  // and the input for what earlier runs left, the input's listing, and open,
  // create, open again (the look just before the move) and two renames (the
  // input's to the archive, the output's to its finished name) for each of
  // the two entries.
  EXPECT_EQ(env.unlocked_calls, std::vector<std::string>{"open config.json"});
  EXPECT_EQ(env.locked_calls, 14);
  // The file every run reads, whatever path it reaches the folder by.
  EXPECT_EQ(env.lock_file, "config.json");
  EXPECT_EQ(env.stdin_reads, 1);
  EXPECT_EQ(env.stdin_reads_while_locked, 0);
  EXPECT_FALSE(env.locked);
}

TEST(RunLock, HeldByAnotherRunEndsThisRunBeforeAnythingIsListed) {
  // In a window of its own the line stays readable at the prompt.
  for (const bool window_closes : {false, true}) {
    SCOPED_TRACE(window_closes ? "window of its own" : "shared console");
    LockWatchingEnv env;
    env.lock_answer = WorkingDirectoryLock::kHeldByAnotherRun;
    env.console_closes_with_process = window_closes;
    const auto files_before = env.files;
    EXPECT_FATAL(env, trellisk::Run(env), kAnotherRun);
    EXPECT_EQ(env.out, window_closes ? kPrompt : "");
    EXPECT_EQ(env.unlocked_calls, std::vector<std::string>{"open config.json"});
    EXPECT_EQ(env.locked_calls, 0);
    EXPECT_EQ(env.files, files_before);
  }
}

TEST(RunLock, UnavailableLockLeavesTheRunToConvertAsUsual) {
  LockWatchingEnv env;
  env.lock_answer = WorkingDirectoryLock::kUnavailable;
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.out, SuccessLine("a.csv") + "\n" + SuccessLine("b.csv") + "\n" + kPrompt);
  EXPECT_EQ(env.files["archive"],
            (Entries{{"20210309140305.a.csv", "a\n"}, {"20210309140305.b.csv", "b\n"}}));
  EXPECT_EQ(env.files["outgoing"].size(), 2u);
  EXPECT_TRUE(env.files["outgoing_questionnaire"].empty());
}

}  // namespace
}  // namespace trellisk::testing
