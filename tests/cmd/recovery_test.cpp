// What a run that stopped early left is completed or undone by the next run
// that holds the lock, before its first entry: every export converted once.

#include "recovery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_driver.h"
#include "support/console_text.h"
#include "support/fake_env.h"

namespace trellisk {
namespace {

using Entries = std::map<std::string, std::string>;
using testing::kPrompt;
using testing::SuccessLine;

constexpr char kEarlier[] = "20210309140200";  // a run a minute before

std::string Completed(const std::string& name) {
  return testing::CompletedOutputLine(name, "outgoing\\" + name + "." + kEarlier + ".csv");
}

TEST(Recovery, APartialOutputIsCompletedWhenItsExportIsArchivedAndRemovedWhenNot) {
  struct Case {
    const char* name;
    Entries outgoing;  // before the run
    Entries archive;
    std::string lines;       // printed before the first entry
    Entries outgoing_after;  // what stays of them
  };
  const std::string done = std::string("done.csv.") + kEarlier + ".csv";
  const std::string left = std::string("left.csv.") + kEarlier + ".csv";
  const Entries archived = {{std::string(kEarlier) + ".done.csv", "x\n"}};
  const Case cases[] = {
      {"archived: whole, so published",
       {{done + ".partial", "\nx\n"}},
       archived,
       Completed("done.csv") + "\n",
       {{done, "\nx\n"}}},
      {"not archived: its export is converted again",
       {{left + ".partial", "\nhalf"}},
       {},
       testing::RemovedPartialsLine(1) + "\n",
       {}},
      {"both, and a second unfinished one",
       {{done + ".partial", "\nx\n"},
        {left + ".partial", ""},
        {"b.csv." + std::string(kEarlier) + ".csv.partial", ""}},
       archived,
       Completed("done.csv") + testing::RemovedPartialsLine(2) + "\n",
       {{done, "\nx\n"}}},
      {"a finished output already there: the partial is its copy",
       {{done, "\nx\n"}, {done + ".partial", "\nx\n"}},
       archived,
       Completed("done.csv") + "\n",
       {{done, "\nx\n"}}},
      {"other names are left alone",
       {{"notes.csv.partial", "n"},
        {"a.2021030914020.csv.partial", "n"},
        {"a.csv.partial.bak", "n"},
        {done, "\nx\n"}},
       {},
       "",
       {{"notes.csv.partial", "n"},
        {"a.2021030914020.csv.partial", "n"},
        {"a.csv.partial.bak", "n"},
        {done, "\nx\n"}}},
  };
  for (const Case& c : cases) {
    testing::FakeEnv env = testing::FakeWorkspace("{}");
    env.files["outgoing"] = c.outgoing;
    env.files["archive"] = c.archive;
    trellisk::Run(env);
    EXPECT_EQ(env.err, "") << c.name;
    EXPECT_EQ(env.out, c.lines + kPrompt) << c.name;
    EXPECT_EQ(env.files["outgoing"], c.outgoing_after) << c.name;
  }
}

TEST(Recovery, NothingIsTouchedWithoutTheLockOrWhenTheArchiveCannotBeListed) {
  const std::string partial = std::string("left.csv.") + kEarlier + ".csv.partial";
  testing::FakeEnv no_lock = testing::FakeWorkspace("{}");
  no_lock.lock_answer = platform::WorkingDirectoryLock::kUnavailable;
  no_lock.AddFile("outgoing", partial, "half");
  trellisk::Run(no_lock);
  EXPECT_EQ(no_lock.out, kPrompt);
  EXPECT_TRUE(no_lock.HasFile({"outgoing", partial}));

  testing::FakeEnv no_archive = testing::FakeWorkspace("{}");
  no_archive.dirs.erase("archive");
  no_archive.AddFile("outgoing", partial, "half");
  trellisk::Run(no_archive);
  EXPECT_EQ(no_archive.out, kPrompt);
  EXPECT_TRUE(no_archive.HasFile({"outgoing", partial}));
}

// A rename whose two names reached the disk apart leaves the export in the
// queue and in the archive, one file under both names: its move is
// finished and its output completed, and it is not converted again. Another
// file of the same name is an export like any other.
TEST(Recovery, AnExportStillQueuedAsWellAsArchivedIsNotConvertedAgain) {
  const std::string partial = std::string("a.csv.") + kEarlier + ".csv.partial";
  const platform::Path archived{"archive", std::string(kEarlier) + ".a.csv"};
  for (const bool same_file : {true, false}) {
    SCOPED_TRACE(same_file ? "one file under both names" : "another file of that name");
    testing::FakeEnv env = testing::FakeWorkspace("{}");
    env.AddFile("outgoing_questionnaire", "a.csv", "x\n");
    if (same_file) {
      env.AddLink({"outgoing_questionnaire", "a.csv"}, archived);
    } else {
      env.AddFile(archived.dir, archived.name, "x\n");
    }
    env.AddFile("outgoing", partial, "\nx\n");
    trellisk::Run(env);
    EXPECT_EQ(env.err, "");
    EXPECT_EQ(env.out,
              Completed("a.csv") + "\n" + (same_file ? "" : SuccessLine("a.csv") + "\n") + kPrompt);
    EXPECT_FALSE(env.HasFile({"outgoing_questionnaire", "a.csv"}));
    EXPECT_EQ(env.files["outgoing"].size(), same_file ? 1u : 2u);
    EXPECT_EQ(env.files["archive"].size(), same_file ? 1u : 2u);
  }
}

TEST(Recovery, TheOutputIsSyncedBeforeTheFirstEntry) {
  testing::FakeEnv env = testing::FakeWorkspace("{}");
  env.AddFile("archive", std::string(kEarlier) + ".done.csv", "x\n");
  env.AddFile("outgoing", std::string("done.csv.") + kEarlier + ".csv.partial", "\nx\n");
  env.AddFile("outgoing_questionnaire", "next.csv", "y\n");
  trellisk::Run(env);
  EXPECT_EQ(env.out, Completed("done.csv") + "\n" + SuccessLine("next.csv") + "\n" + kPrompt);
  ASSERT_GE(env.journal.size(), 3u);
  EXPECT_EQ(env.journal[0], "rename outgoing\\done.csv." + std::string(kEarlier) +
                                ".csv.partial outgoing\\done.csv." + kEarlier + ".csv");
  EXPECT_EQ(env.journal[1], "sync outgoing");
  EXPECT_EQ(env.journal[2], "create outgoing\\next.csv.20210309140305.csv.partial");
}

}  // namespace
}  // namespace trellisk
