#ifndef TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
#define TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_

#include <string>
#include <string_view>

#include "convert/convert_file.h"

namespace trellisk {

// The lines a run prints on standard output, each ended by a lone line
// feed. NAME stands for the entry's name as listed.

// "NAME" processed successfully.
std::string SuccessLine(std::string_view name);

// NOTICE: "NAME" could not be moved to the archive directory because it is
// currently open.
std::string ArchiveNotice(std::string_view name);

// The NOTICE lines that tell what an entry's conversion could not do, or
// lost, in the order they are printed: what the entry is where it is no CSV
// export (a folder, a workbook, UTF-16 text, cells separated by ";" or a
// tab), else the rows lost for want of a record_id column; then the cells a
// pivot had no column for. Empty when there is nothing to tell.
std::string ConversionNotices(std::string_view name, bool folder,
                              const convert::ConvertReport& report);

// NOTICE: "NAME" changed while it was being converted; it stays in
// outgoing_questionnaire and the next run converts it.
std::string ChangedNotice(std::string_view name);

// NOTICE: config.json has a setting "KEY" that Trellisk does not know; it
// is ignored.
std::string UnknownSettingNotice(std::string_view key);

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_CONSOLE_LINES_H_
