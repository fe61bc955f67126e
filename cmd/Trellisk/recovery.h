#ifndef TRELLISK_CMD_TRELLISK_RECOVERY_H_
#define TRELLISK_CMD_TRELLISK_RECOVERY_H_

#include "platform/env.h"

namespace trellisk {

// Completes or undoes what runs that stopped early (a crash, a kill, a
// power cut) left, so that every export is converted once. Only a run that
// holds the run lock may call it, before its first entry.
//
// A run moves an export to the archive only once its output is whole on the
// disk under its partial name, and publishes the output only after the move
// (run_driver.cpp). So a partial output outgoing\NAME.T.csv.partial whose
// export is in the archive as T.NAME is whole: it takes its finished name.
// Any other partial output is from a run that stopped before its move: its
// export still waits and is converted again, so it is removed. Only names of
// that form are touched. First, a waiting export that is one file with
// archive\T.NAME (same volume and file identity: a rename whose two names
// reached the disk apart) has its move finished: its name in the queue
// goes, and it is not converted again. Each completed output gets a NOTICE, the removed
// ones one NOTICE together, and an empty line follows them. When the archive
// cannot be listed nothing is touched: no partial is then known to be whole.
void RecoverEarlierRuns(platform::Env& env);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_RECOVERY_H_
