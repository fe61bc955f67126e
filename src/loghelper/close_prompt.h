#ifndef TRELLISK_LOGHELPER_CLOSE_PROMPT_H_
#define TRELLISK_LOGHELPER_CLOSE_PROMPT_H_

#include <string_view>

#include "platform/env.h"

namespace trellisk::loghelper {

inline constexpr std::string_view kClosePrompt = "Press Enter to close this window . . .";

// Prints kClosePrompt to standard output, with no line end, and waits for
// one line of standard input (or its end), so that a console window opened
// just for the run stays readable until the user answers. In such a window
// (Env::ConsoleClosesWithProcess) what was typed before the prompt is
// discarded first: only a key pressed after it answers.
void PromptToClose(platform::Env& env);

}  // namespace trellisk::loghelper

#endif  // TRELLISK_LOGHELPER_CLOSE_PROMPT_H_
