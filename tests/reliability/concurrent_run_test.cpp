// Runs that meet: a run in the same second as an earlier one finds that
// run's names taken and must leave its files alone.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../support/console_text.h"
#include "../support/fake_env.h"
#include "run_driver.h"

namespace trellisk::testing {
namespace {

using Entries = std::map<std::string, std::string>;

// An earlier run in the same second (FakeEnv's clock stands still) left
// b.csv's output or its archived input; a.csv and c.csv are new.
FakeEnv SecondRunInTheSameSecond(const std::string& taken_dir, const std::string& taken_name) {
  FakeEnv env;
  env.AddFile("", "config.json", "{}");
  env.AddFile("outgoing_questionnaire", "a.csv", "a\n");
  env.AddFile("outgoing_questionnaire", "b.csv", "the new b\n");
  env.AddFile("outgoing_questionnaire", "c.csv", "c\n");
  env.dirs.insert("outgoing");
  env.dirs.insert("archive");
  env.AddFile(taken_dir, taken_name, "the earlier run's file\n");
  return env;
}

TEST(SameSecond, TakenOutputNameEndsTheRunBeforeTheInputIsTouched) {
  FakeEnv env = SecondRunInTheSameSecond("outgoing", "b.csv.20210309140305.csv");
  try {
    trellisk::Run(env);
    FAIL() << "the run went on";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(env.err,
            std::string(kLogStamp) + "create outgoing\\b.csv.20210309140305.csv: file exists\n");
  // a.csv, done before, stays done; b.csv and c.csv wait for the next run.
  EXPECT_EQ(env.out, SuccessLine("a.csv") + "\n");
  EXPECT_EQ(env.files["outgoing"],
            (Entries{{"a.csv.20210309140305.csv", "\na\n"},
                     {"b.csv.20210309140305.csv", "the earlier run's file\n"}}));
  EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.a.csv", "a\n"}}));
  EXPECT_EQ(env.files["outgoing_questionnaire"],
            (Entries{{"b.csv", "the new b\n"}, {"c.csv", "c\n"}}));
}

TEST(SameSecond, TakenArchiveNameKeepsTheInputWithTheNotice) {
  FakeEnv env = SecondRunInTheSameSecond("archive", "20210309140305.b.csv");
  trellisk::Run(env);
  EXPECT_EQ(env.err, "");
  EXPECT_EQ(env.out, SuccessLine("a.csv") + "\n" + SuccessLine("b.csv") + NoticeLine("b.csv") +
                         "\n" + SuccessLine("c.csv") + "\n" + kPrompt);
  EXPECT_EQ(env.files["archive"], (Entries{{"20210309140305.a.csv", "a\n"},
                                           {"20210309140305.b.csv", "the earlier run's file\n"},
                                           {"20210309140305.c.csv", "c\n"}}));
  EXPECT_EQ(env.files["outgoing_questionnaire"], (Entries{{"b.csv", "the new b\n"}}));
  EXPECT_EQ(env.files["outgoing"]["b.csv.20210309140305.csv"], "\nthe new b\n");
}

}  // namespace
}  // namespace trellisk::testing
