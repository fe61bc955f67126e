#include "loghelper/fatal.h"

#include <cstdio>

#include "loghelper/close_prompt.h"

namespace trellisk::loghelper {

std::string FatalLine(const platform::LocalTime& t, std::string_view text) {
  char stamp[32];
  const int n = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", t.year,
                              t.month, t.day, t.hour, t.minute, t.second);
  std::string line(stamp, n > 0 ? static_cast<size_t>(n) : 0);
  line.append(text);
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
