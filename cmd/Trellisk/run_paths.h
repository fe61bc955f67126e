#ifndef TRELLISK_CMD_TRELLISK_RUN_PATHS_H_
#define TRELLISK_CMD_TRELLISK_RUN_PATHS_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace trellisk {

// Fixed names of the working directory.
inline constexpr std::string_view FilesDirname = "outgoing_questionnaire";
inline constexpr std::string_view FileWritename = "outgoing";
inline constexpr std::string_view ArchiveDirname = "archive";
inline constexpr std::string_view ConfigFilename = "config.json";

// The working directory's directories, as paths.
platform::Path QueueDir();
platform::Path OutputDir();
platform::Path ArchiveDir();

// The names a run gives an export's files; `stamp` is the run's, 14 digits
// (YYYYMMDDhhmmss).
// outgoing\<name>.<stamp>.csv
platform::Path OutputPath(std::string_view name, std::string_view stamp);
// archive\<stamp>.<name>
platform::Path ArchivePath(std::string_view name, std::string_view stamp);
// outgoing\<name>.<stamp>.csv.partial: the output as it is written, until
// it is whole and on the disk, so that whatever reads `outgoing` never takes
// a part for the whole.
platform::Path PartialPath(const platform::Path& output);

// The export's name and the stamp of `file` when it is named as a partial
// output, <name>.<14 digits>.csv.partial; false for any other name.
bool ParsePartialName(std::string_view file, std::string* name, std::string* stamp);

// The export's name of `file` when it is named as an archived export,
// <14 digits>.<name>; false for any other name.
bool ParseArchivedName(std::string_view file, std::string* name);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_RUN_PATHS_H_
