#ifndef TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
#define TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_

#include <string>
#include <string_view>

#include "configparser/config_file.h"
#include "convert/convert_file.h"
#include "convert/entry_kind.h"

namespace trellisk {

// The lines a run prints on standard output, each ended by a lone line
// feed. NAME stands for the entry's name as listed.

// "NAME" processed successfully.
std::string SuccessLine(std::string_view name);

// NOTICE: "NAME" could not be moved to the archive directory because it is
// currently open.
std::string ArchiveNotice(std::string_view name);

// NOTICE: "NAME" changed while it was being converted; it stays in
// outgoing_questionnaire and the next run converts it.
// The run's own finding, not the conversion's: the export grew or was
// rewritten while it was read, so its output is thrown away.
std::string ChangedNotice(std::string_view name);

// NOTICE: "NAME" is in use by another program (still being written or
// copied, or open in a spreadsheet); it stays in outgoing_questionnaire and
// the next run converts it.
std::string InUseNotice(std::string_view name);

// NOTICE: "NAME" was converted by a run that stopped early; its output
// outgoing\NAME.T.csv is now complete.
// `output` is the output's path as shown.
std::string CompletedOutputNotice(std::string_view name, std::string_view output);

// NOTICE: removed N unfinished outputs (.partial) of runs that stopped
// early; their exports are converted again.
std::string RemovedPartialsNotice(size_t removed);

// NOTICE: "NAME" has too long a name for its output; shorten it and
// convert it again.
// The export stays in outgoing_questionnaire, not converted.
std::string NameTooLongNotice(std::string_view name);

// NOTICE: "NAME" is named like a Windows device, so most programs cannot
// open it or its output; rename both (README.txt says how).
std::string DeviceNameNotice(std::string_view name);

// The NOTICE line for an entry that is no export, which was not converted:
// NOTICE: "NAME" is a folder, not an export, and was not converted; ...
std::string KindNotice(std::string_view name, convert::EntryKind kind);

// The NOTICE line that tells `finding`, one of `report`'s, with the figure
// of `report` it names.
std::string FindingNotice(std::string_view name, convert::Finding finding,
                          const convert::ConvertReport& report);

// The NOTICE lines of every finding of `report`, in its order. Empty when
// there is nothing to tell.
std::string ConversionNotices(std::string_view name, const convert::ConvertReport& report);

// NOTICE: N of M exports have a NOTICE above; read them before you use
// what is in outgoing.
// After the last entry, when `noticed` of the `listed` entries had a NOTICE.
std::string NoticesAboveLine(size_t noticed, size_t listed);

// The NOTICE line for a mistake found in config.json, for example
//   NOTICE: config.json has a setting "KEY" that Trellisk does not know; it
//   is ignored.
std::string ConfigNoticeLine(const configparser::ConfigNotice& notice);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
