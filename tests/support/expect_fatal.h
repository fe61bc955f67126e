#ifndef TRELLISK_TESTS_SUPPORT_EXPECT_FATAL_H_
#define TRELLISK_TESTS_SUPPORT_EXPECT_FATAL_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/console_text.h"
#include "support/fake_env.h"

// Expects `statement` to end the run as a fatal error does: status 1, and
// standard error of the FakeEnv `env` holding exactly the log line whose
// text is `line`, stamped with FakeEnv's clock.
#define EXPECT_FATAL(env, statement, line)                                             \
  do {                                                                                 \
    EXPECT_EQ(::trellisk::testing::ExitOf([&] { statement; }), std::optional<int>(1))  \
        << "status of: " #statement;                                                   \
    EXPECT_EQ((env).err, std::string(::trellisk::testing::kLogStamp) + (line) + "\n"); \
  } while (false)

#endif  // TRELLISK_TESTS_SUPPORT_EXPECT_FATAL_H_
