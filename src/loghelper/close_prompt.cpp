#include "loghelper/close_prompt.h"

namespace trellisk::loghelper {

void PromptToClose(platform::Env& env) {
  // An Enter pressed while the run showed nothing would answer at once, and
  // the window would close before anyone read it.
  if (env.ConsoleClosesWithProcess()) env.DiscardTypedInput();
  env.WriteStdout(kClosePrompt);
  env.ReadStdinLine();
}

}  // namespace trellisk::loghelper
