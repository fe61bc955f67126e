#ifndef TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_
#define TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_

#include <string_view>

#include "platform/env.h"

namespace trellisk {

// Fixed names of the working directory.
inline constexpr std::string_view FilesDirname = "outgoing_questionnaire";
inline constexpr std::string_view FileWritename = "outgoing";
inline constexpr std::string_view ArchiveDirname = "archive";
inline constexpr std::string_view ConfigFilename = "config.json";

// One whole run in the working directory: load config.json, convert and
// archive every entry of the input directory (one that another program
// writes to meanwhile stays there, without an output), then prompt and wait
// for one line. Returns after the prompt was answered; a fatal error ends the
// process through env.Exit(1) instead, as does finding the working
// directory's run lock held by another run. The lock is held from before
// the listing until the last entry is done.
void Run(platform::Env& env);

// Ends the run through FatalErr with "<what>: not enough memory", where
// `what` names the operation and the file ("read outgoing_questionnaire\x.csv").
// Run calls it when an entry's conversion runs out of memory; main for the
// rest of the run.
void EndForLackOfMemory(platform::Env& env, std::string_view what);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_
