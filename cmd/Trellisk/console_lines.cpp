#include "console_lines.h"

namespace trellisk {
namespace {

// NOTICE: "NAME" <what>\n
std::string EntryNotice(std::string_view name, std::string_view what) {
  std::string line = "NOTICE: \"";
  line.append(name).append("\" ").append(what).append(1, '\n');
  return line;
}

constexpr std::string_view kSaveAsCsv =
    "save it as CSV UTF-8 (comma-separated) and convert that file.";

}  // namespace

std::string SuccessLine(std::string_view name) {
  std::string line = "\"";
  line.append(name).append("\" processed successfully.\n");
  return line;
}

std::string ArchiveNotice(std::string_view name) {
  return EntryNotice(name,
                     "could not be moved to the archive directory because it is currently open.");
}

std::string ConversionNotices(std::string_view name, bool folder,
                              const convert::ConvertReport& report) {
  std::string lines;
  if (folder) {
    lines = EntryNotice(name, "is a folder, not an export; the files in it were not converted.");
  } else if (report.kind == convert::InputKind::kWorkbook) {
    lines = EntryNotice(name, std::string("is a workbook, not a CSV file; ").append(kSaveAsCsv));
  } else if (report.kind == convert::InputKind::kUtf16) {
    lines = EntryNotice(name, std::string("is UTF-16 text; ").append(kSaveAsCsv));
  } else if (report.other_separator != 0) {
    std::string what = "separates its cells with ";
    what.append(report.other_separator == '\t' ? "a tab" : "\";\"");
    what.append(", not commas; ").append(kSaveAsCsv);
    lines = EntryNotice(name, what);
  } else if (report.no_record_id) {
    lines = EntryNotice(name, report.mode == convert::Mode::kPivot
                                  ? "has no record_id column in its first 10 rows; its answers "
                                    "are not in its output."
                                  : "has no record_id column in its first 10 rows; those rows "
                                    "are not in its output.");
  }
  if (const size_t n = report.rows_wider_than_header; n > 0) {
    std::string what = "has " + std::to_string(n);
    what.append(n == 1 ? " row" : " rows")
        .append(
            " with more cells than its header; the cells past the header are not in its "
            "output.");
    lines += EntryNotice(name, what);
  }
  return lines;
}

std::string ChangedNotice(std::string_view name) {
  return EntryNotice(name,
                     "changed while it was being converted; it stays in outgoing_questionnaire and "
                     "the next run converts it.");
}

std::string UnknownSettingNotice(std::string_view key) {
  std::string line = "NOTICE: config.json has a setting \"";
  line.append(key).append("\" that Trellisk does not know; it is ignored.\n");
  return line;
}

}  // namespace trellisk
