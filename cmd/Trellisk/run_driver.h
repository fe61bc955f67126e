#ifndef TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_
#define TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_

#include <string_view>

#include "platform/env.h"
#include "run_paths.h"

namespace trellisk {

// One whole run in the working directory: load config.json and print its
// notices, take the working directory's run lock, convert every entry of the
// input directory and move it to the archive, restore the console title,
// release the lock, then prompt and wait for one line. An entry stays where
// it is when its move fails (with a NOTICE) and when another program wrote
// to it meanwhile (without an output). Returns after the prompt was
// answered; a fatal error, running out of memory included, ends the process
// through env.Exit(1) instead, as does finding the run lock held by another
// run.
void Run(platform::Env& env);

// Ends the run through FatalErr with "<what>: not enough memory", where
// `what` names the operation and the file ("read outgoing_questionnaire\x.csv").
// Run calls it when an entry's conversion runs out of memory; main for the
// rest of the run.
void EndForLackOfMemory(platform::Env& env, std::string_view what);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_RUN_DRIVER_H_
