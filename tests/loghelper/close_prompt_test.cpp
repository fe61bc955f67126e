#include "loghelper/close_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_env.h"

namespace trellisk::loghelper {
namespace {

using testing::FakeEnv;

// An Enter typed while the run showed nothing must not answer the prompt of
// a window that closes with the process; elsewhere typed or piped input is
// left to be read.
TEST(PromptToClose, DiscardsTypedInputJustBeforeThePromptOnlyInAWindowOfItsOwn) {
  const std::string shown_before = "\"a.csv\" processed successfully.\n\n";
  for (const bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "window of its own" : "shared console or piped input");
    FakeEnv env;
    env.console_closes_with_process = closes;
    env.WriteStdout(shown_before);
    PromptToClose(env);
    EXPECT_EQ(env.out, shown_before + std::string(kClosePrompt));
    EXPECT_EQ(env.typed_input_discards,
              closes ? std::vector<size_t>{shown_before.size()} : std::vector<size_t>{});
    EXPECT_EQ(env.stdin_reads, 1);
  }
}

}  // namespace
}  // namespace trellisk::loghelper
