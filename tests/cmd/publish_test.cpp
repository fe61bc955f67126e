// How a run hands over each output: written under a name of its own, made
// durable and only then given its finished name, before the export goes to
// the archive; thrown away when the export was still being written.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "publication.h"
#include "run_driver.h"
#include "support/console_text.h"
#include "support/fake_env.h"

namespace trellisk {
namespace {

using testing::ChangedLine;
using testing::kPrompt;
using testing::NoticesAboveLine;
using testing::SuccessLine;
using Entries = std::map<std::string, std::string>;

// The output is whole on the disk under its partial name before the export
// moves, and takes its finished name only once the move is on the disk too:
// a run that stops anywhere leaves what the next run completes or undoes.
TEST(RunPublish, OutputIsDurableBeforeTheExportIsArchivedAndPublishedAfterTheMove) {
  testing::FakeEnv env = testing::FakeWorkspace("{}");
  env.AddFile("outgoing_questionnaire", "in.csv", "a,b\n1,2\n");
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.out, SuccessLine("in.csv") + "\n" + kPrompt);
  EXPECT_EQ(env.journal, (std::vector<std::string>{
                             "create outgoing\\in.csv.20210309140305.csv.partial",
                             "sync outgoing\\in.csv.20210309140305.csv.partial",
                             "close outgoing\\in.csv.20210309140305.csv.partial",
                             "sync outgoing",
                             "rename outgoing_questionnaire\\in.csv archive\\20210309140305.in.csv",
                             "sync archive",
                             "sync outgoing_questionnaire",
                             "rename outgoing\\in.csv.20210309140305.csv.partial "
                             "outgoing\\in.csv.20210309140305.csv",
                             "sync outgoing",
                         }));
  EXPECT_EQ(env.files["outgoing"], (Entries{{"in.csv.20210309140305.csv", "\na,b\n1,2\n"}}));
}

TEST(RunPublish, OutputIsNoMoreReadableThanItsExport) {
  for (const unsigned bits : {0600u, 0640u, 0644u}) {
    testing::FakeEnv env = testing::FakeWorkspace("{}");
    env.AddFile("outgoing_questionnaire", "in.csv", "a\n");
    env.permissions["outgoing_questionnaire\\in.csv"] = bits;
    trellisk::Run(env);
    EXPECT_EQ(env.permissions["outgoing\\in.csv.20210309140305.csv"], bits) << std::oct << bits;
  }
}

// A program still writes the export: the rows it adds after the run opened
// it would reach no output if the export were archived.
TEST(RunPublish, ExportWrittenToWhileReadStaysAndItsOutputIsRemoved) {
  struct Case {
    const char* name;
    std::string later;  // what the writer leaves in the export
  };
  const Case cases[] = {
      {"a row appended", "a,b\n1,2\n3,4\n"},
      {"a row rewritten in place: only the write time tells", "a,b\n5,6\n"},
  };
  for (const Case& c : cases) {
    testing::FakeEnv env = testing::FakeWorkspace("{}");
    env.AddFile("outgoing_questionnaire", "live.csv", "a,b\n1,2\n");
    env.AddFile("outgoing_questionnaire", "next.csv", "x\n");
    env.written_while_read["outgoing_questionnaire\\live.csv"] = c.later;
    trellisk::Run(env);
    EXPECT_EQ(env.err, "") << c.name;
    EXPECT_EQ(env.out, ChangedLine("live.csv") + "\n" + SuccessLine("next.csv") + "\n" +
                           NoticesAboveLine(1, 2) + "\n" + kPrompt)
        << c.name;
    EXPECT_EQ(env.files["outgoing_questionnaire"], (Entries{{"live.csv", c.later}})) << c.name;
    EXPECT_EQ(env.files["outgoing"], (Entries{{"next.csv.20210309140305.csv", "\nx\n"}})) << c.name;
    EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.next.csv", "x\n"}})) << c.name;
    EXPECT_EQ(std::vector<std::string>(env.journal.begin(), env.journal.begin() + 3),
              (std::vector<std::string>{
                  "create outgoing\\live.csv.20210309140305.csv.partial",
                  "close outgoing\\live.csv.20210309140305.csv.partial",
                  "remove outgoing\\live.csv.20210309140305.csv.partial",
              }))
        << c.name;
  }
}

// An export another program holds is left for the next run, with no output
// and no success line, and the run goes on: one whose open is refused
// (Windows' sharing violation), one open for writing when the run reaches
// it, and one that a program opens for writing while the run reads it,
// found just before its move.
TEST(RunPublish, ExportInUseByAnotherProgramWaitsWithoutAnOutput) {
  struct Case {
    const char* name;
    std::set<std::string> testing::FakeEnv::*held;
  };
  const Case cases[] = {
      {"its open refused", &testing::FakeEnv::held_exclusively},
      {"open for writing", &testing::FakeEnv::held_for_writing},
      {"opened for writing while read", &testing::FakeEnv::held_after_first_read},
  };
  for (const Case& c : cases) {
    testing::FakeEnv env = testing::FakeWorkspace("{}");
    env.AddFile("outgoing_questionnaire", "held.csv", "a,b\n1,2\n");
    env.AddFile("outgoing_questionnaire", "next.csv", "x\n");
    (env.*c.held).insert("outgoing_questionnaire\\held.csv");
    trellisk::Run(env);
    EXPECT_EQ(env.err, "") << c.name;
    EXPECT_EQ(env.out, testing::NoticeLine("held.csv", testing::notice::kInUse) + "\n" +
                           SuccessLine("next.csv") + "\n" + NoticesAboveLine(1, 2) + "\n" + kPrompt)
        << c.name;
    EXPECT_EQ(env.files["outgoing_questionnaire"], (Entries{{"held.csv", "a,b\n1,2\n"}})) << c.name;
    EXPECT_EQ(env.files["outgoing"], (Entries{{"next.csv.20210309140305.csv", "\nx\n"}})) << c.name;
    EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.next.csv", "x\n"}})) << c.name;
  }
}

// Another file renamed over the export after the run read it (a tool that
// saves by writing a new file and renaming it): the file archived would not
// be the file converted, so neither happens, and the new one waits.
TEST(RunPublish, ExportReplacedBeforeItsMoveStaysAndItsOutputIsRemoved) {
  testing::FakeEnv env = testing::FakeWorkspace("{}");
  env.AddFile("outgoing_questionnaire", "saved.csv", "a,b\n1,2\n");
  env.AddFile("outgoing_questionnaire", "next.csv", "x\n");
  env.replaced_after_read.insert("outgoing_questionnaire\\saved.csv");
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.out, SuccessLine("next.csv") + "\n" + ChangedLine("saved.csv") + "\n" +
                         NoticesAboveLine(1, 2) + "\n" + kPrompt);
  EXPECT_EQ(env.files["outgoing_questionnaire"], (Entries{{"saved.csv", "a,b\n1,2\n"}}));
  EXPECT_EQ(env.files["outgoing"], (Entries{{"next.csv.20210309140305.csv", "\nx\n"}}));
  EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.next.csv", "x\n"}}));
}

// What tells an export changed since it was opened.
TEST(RunPublish, AnExportChangedIsOneOfOtherSizeTimesOrIdentity) {
  const platform::FileFacts opened{
      .size = 10, .write_time = 5, .change_time = 7, .volume = 1, .file_id = 9};
  EXPECT_FALSE(Changed(opened, opened));
  platform::FileFacts grown = opened;
  grown.size = 11;
  platform::FileFacts time_set_back = opened;  // cp -p, rsync -t: the change time moves on
  time_set_back.change_time = 8;
  platform::FileFacts written = opened;
  written.write_time = 6;
  platform::FileFacts replaced = opened;  // another file renamed over it
  replaced.file_id = 10;
  for (const platform::FileFacts& now : {grown, time_set_back, written, replaced}) {
    EXPECT_TRUE(Changed(opened, now));
  }
}

}  // namespace
}  // namespace trellisk
