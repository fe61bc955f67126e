#include "loghelper/fatal.h"

#include "loghelper/close_prompt.h"
#include "loghelper/time_stamp.h"

namespace trellisk::loghelper {

std::string FatalLine(const platform::LocalTime& t, std::string_view text) {
  std::string line = LogStamp(t);
  line.append(1, ' ').append(text);
  if (line.back() != '\n') line.push_back('\n');
  return line;
}

void FatalErr(platform::Env& env, const Error& err) {
  if (!IsErr(err)) return;
  env.WriteStderr(FatalLine(env.Now(), err.text()));
  env.RestoreConsoleTitle();
  // A window left open at the prompt below must not refuse the next run.
  env.UnlockWorkingDirectory();
  // A window that closes with the process would take the reason with it.
  if (env.ConsoleClosesWithProcess()) PromptToClose(env);
  env.Exit(1);
}

}  // namespace trellisk::loghelper
