#ifndef TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
#define TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_

#include <string>
#include <string_view>

#include "configparser/config_file.h"
#include "convert/convert_file.h"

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

// The NOTICE line that tells `finding`, one of `report`'s, with the figure
// of `report` it names.
std::string FindingNotice(std::string_view name, convert::Finding finding,
                          const convert::ConvertReport& report);

// The NOTICE lines of every finding of `report`, in its order. Empty when
// there is nothing to tell.
std::string ConversionNotices(std::string_view name, const convert::ConvertReport& report);

// The NOTICE line for a mistake found in config.json, for example
//   NOTICE: config.json has a setting "KEY" that Trellisk does not know; it
//   is ignored.
std::string ConfigNoticeLine(const configparser::ConfigNotice& notice);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
