// The console title as a sign of life: which titles a conversion shows, and
// when.

#include "progress_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_driver.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk {
namespace {

using Titles = std::vector<std::string>;

// Reads `input` through `title` to its end, `n` bytes a call.
void ReadThrough(ProgressTitle& title, size_t n) {
  std::string buffer(n, '\0');
  size_t got = 0;
  do {
    ASSERT_FALSE(title.Read(buffer.data(), n, &got).present());
  } while (got > 0);
}

TEST(ProgressTitle, ShowsTheShareReadOnceTheEntryTakesMoreThanAMoment) {
  testing::FakeEnv env;
  env.milliseconds_per_call = 400;  // every read takes 400 ms
  testing::MemoryInputFile input(std::string(1000, 'x'));
  ProgressTitle title(env, input, 1000, "big.csv", 2, 3);
  ReadThrough(title, 200);
  // The first two reads fall within the moment; from then on, each read
  // passes the pause between titles.
  EXPECT_EQ(env.titles,
            (Titles{"Trellisk - big.csv (2 of 3)", "Trellisk - 60% of big.csv (2 of 3)",
                    "Trellisk - 80% of big.csv (2 of 3)", "Trellisk - 100% of big.csv (2 of 3)"}));
}

TEST(ProgressTitle, CountsEachOfTwoReadingsForHalf) {
  testing::FakeEnv env;
  env.milliseconds_per_call = 2000;
  testing::MemoryInputFile input(std::string(100, 'x'));
  ProgressTitle title(env, input, 100, "q.csv", 1, 1);
  title.Readings(2);
  ReadThrough(title, 50);
  ASSERT_FALSE(title.Rewind().present());
  ReadThrough(title, 50);
  EXPECT_EQ(env.titles,
            (Titles{"Trellisk - q.csv (1 of 1)", "Trellisk - 25% of q.csv (1 of 1)",
                    "Trellisk - 50% of q.csv (1 of 1)", "Trellisk - 75% of q.csv (1 of 1)",
                    "Trellisk - 100% of q.csv (1 of 1)"}));
}

TEST(ProgressTitle, ShowsNoShareForAQuickEntryOrOneOfNoBytes) {
  for (const size_t size : {size_t{1000}, size_t{0}}) {
    testing::FakeEnv env;
    env.milliseconds_per_call = size == 0 ? 5000 : 10;
    testing::MemoryInputFile input(std::string(size, 'x'));
    ProgressTitle title(env, input, size, "a.csv", 1, 1);
    ReadThrough(title, 100);
    EXPECT_EQ(env.titles, (Titles{"Trellisk - a.csv (1 of 1)"})) << size;
  }
}

TEST(RunTitle, NamesEachEntryInTurnAndIsRestoredWhenTheRunEnds) {
  testing::FakeEnv env = testing::FakeWorkspace("{}");
  env.AddFile("outgoing_questionnaire", "a.csv", "x\n1\n");
  env.AddFile("outgoing_questionnaire", "b.csv", "x\n2\n");
  trellisk::Run(env);
  EXPECT_EQ(env.titles, (Titles{"Trellisk - a.csv (1 of 2)", "Trellisk - b.csv (2 of 2)",
                                testing::FakeEnv::kRestoredTitle}));
}

TEST(RunTitle, IsRestoredAtAFatalEnd) {
  testing::FakeEnv env = testing::FakeWorkspace("{}");
  env.AddFile("outgoing_questionnaire", "a.csv", "x\n1\n");
  env.dirs.erase("outgoing");  // the output cannot be created
  EXPECT_THROW(trellisk::Run(env), testing::ExitCalled);
  EXPECT_EQ(env.titles, (Titles{testing::FakeEnv::kRestoredTitle}));
}

}  // namespace
}  // namespace trellisk
