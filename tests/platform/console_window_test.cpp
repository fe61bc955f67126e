/*
 * Runs a table of console facts through WindowClosesWithProcess, which must answer true for the
 * first row alone.
 */
#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace trellisk::platform {
namespace {

TEST(WindowClosesWithProcess, OnlyAWindowOfItsOwnThatTheUserReadsAndAnswersIn) {
  struct Case {
    const char* name;
    ConsoleFacts facts;
    bool closes;
  };
  // Starting from {1, true, true}, a 2 in the first field or a single false in either other field
  // is enough for false.
  const Case cases[] = {
      {"started by a double-click", {1, true, true}, true},
      {"started from a command prompt", {2, true, true}, false},
      {"no console at all", {0, false, false}, false},
      {"standard input redirected", {1, false, true}, false},
      {"standard error redirected", {1, true, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowClosesWithProcess(c.facts), c.closes) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::platform
