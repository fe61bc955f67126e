#ifndef TRELLISK_LOGHELPER_FATAL_H_
#define TRELLISK_LOGHELPER_FATAL_H_

#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::loghelper {

// Returns at once when `err` is absent. Otherwise writes one log line
// ("YYYY/MM/DD hh:mm:ss <text>", local time now) to standard error in one
// write and ends the process with status 1, running no clean-up. In a
// console window that closes with the process (a program started by a
// double-click) it first prompts and waits for Enter, so that the line can
// be read. The console title is restored and the working directory's run
// lock released before any prompt.
void FatalErr(platform::Env& env, const Error& err);

// True when `err` is present.
inline bool IsErr(const Error& err) { return err.present(); }

// The log line for `text` at `time`, ending in exactly one line feed
// unless `text` already ends with one.
std::string FatalLine(const platform::LocalTime& time, std::string_view text);

}  // namespace trellisk::loghelper

#endif  // TRELLISK_LOGHELPER_FATAL_H_
