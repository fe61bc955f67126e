#include "loghelper/fatal.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/expect_fatal.h"
#include "support/fake_env.h"

namespace trellisk::loghelper {
namespace {

using testing::FakeEnv;

TEST(FatalLine, StampsTheTextAndEndsWithOneLineFeed) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"EOF", "2021/03/09 14:03:05 EOF\n"},
      {"ends with a line feed\n", "2021/03/09 14:03:05 ends with a line feed\n"},
      {"first\nsecond", "2021/03/09 14:03:05 first\nsecond\n"},
      {"", "2021/03/09 14:03:05 \n"},
      {"open outgoing_questionnaire\\Fragebogen M\xC3\xA4rz.csv: x",
       "2021/03/09 14:03:05 open outgoing_questionnaire\\Fragebogen M\xC3\xA4rz.csv: x\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FatalLine(platform::LocalTime{2021, 3, 9, 14, 3, 5}, c.text), c.line) << c.text;
  }
  EXPECT_EQ(FatalLine(platform::LocalTime{987, 12, 31, 0, 0, 0}, "x"), "0987/12/31 00:00:00 x\n");
}

TEST(FatalErr, AbsentErrorReturnsSilently) {
  FakeEnv env;
  FatalErr(env, Error());
  EXPECT_EQ(env.err, "");
  EXPECT_FALSE(IsErr(Error()));
}

TEST(FatalErr, PresentErrorLogsOnceAndExitsWithStatusOne) {
  // In a console window that closes with the process the line must stay
  // readable: the prompt and one line read come before the exit.
  for (const bool closes : {false, true}) {
    FakeEnv env;
    env.console_closes_with_process = closes;
    EXPECT_FATAL(env, FatalErr(env, Error::Of("EOF")), "EOF");
    EXPECT_EQ(env.out, closes ? "Press Enter to close this window . . ." : "") << closes;
    EXPECT_EQ(env.stdin_reads, closes ? 1 : 0) << closes;
    // Keys typed during the run must not answer it.
    EXPECT_EQ(env.typed_input_discards, closes ? std::vector<size_t>{0} : std::vector<size_t>{})
        << closes;
  }
  EXPECT_TRUE(IsErr(Error::Of("")));
}

// A window left at the prompt must not keep the next run from converting.
TEST(FatalErr, ReleasesTheRunLockBeforeItsPrompt) {
  FakeEnv env;
  env.console_closes_with_process = true;
  ASSERT_EQ(env.LockWorkingDirectory(platform::Path{"", "config.json"}),
            platform::WorkingDirectoryLock::kTaken);
  EXPECT_FATAL(env, FatalErr(env, Error::Of("EOF")), "EOF");
  EXPECT_EQ(env.stdin_reads, 1);
  EXPECT_EQ(env.stdin_reads_while_locked, 0);
  EXPECT_FALSE(env.locked);
}

}  // namespace
}  // namespace trellisk::loghelper
