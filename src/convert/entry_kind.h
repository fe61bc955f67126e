#ifndef TRELLISK_CONVERT_ENTRY_KIND_H_
#define TRELLISK_CONVERT_ENTRY_KIND_H_

#include <cstddef>
#include <string_view>

#include "platform/env.h"

namespace trellisk::convert {

// What an entry of outgoing_questionnaire is, decided before any output is
// made: an export to convert, or something that no conversion could make a
// CSV file of, which gets no output at all.
enum class EntryKind {
  kExport,
  kFolder,
  kWorkbook,             // a zip container whose first entry is a workbook's
  kOldBinaryWorkbook,    // the compound file signature D0 CF 11 E0 A1 B1 1A E1
  kZipArchive,           // any other zip container (PK 03 04)
  kUtf16,                // a UTF-16 byte-order mark (FF FE or FE FF)
  kWebPage,              // <!DOCTYPE html, <html, <?xml or <table first, any case
  kBinary,               // a PDF (%PDF-), or a NUL byte among the first bytes
  kCarriageReturnLines,  // lines ended by CR alone: no LF in the whole file
};

// The first bytes of a file InspectEntry looks at.
inline constexpr size_t kInspectedBytes = 4096;

// The kind that the first bytes of a file show (up to kInspectedBytes of
// them); kExport for text, whatever its line ends.
EntryKind KindOfStart(std::string_view start);

// The kind of the entry open as `file`: a folder, what its first bytes show,
// or else lines ended by a CR alone (a CR outside quotes before any LF, and
// no LF in the whole file, which is then read to its end). Leaves the file
// at its start: rewound, unless it was empty. A failing read or rewind ends the process through
// FatalErr with the file's own error.
EntryKind InspectEntry(platform::Env& env, platform::InputFile& file);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_ENTRY_KIND_H_
