#include "loghelper/close_prompt.h"

namespace trellisk::loghelper {

void PromptToClose(platform::Env& env) {
  env.WriteStdout(kClosePrompt);
  env.ReadStdinLine();
}

}  // namespace trellisk::loghelper
