#include "console_lines.h"

#include <vector>

#include "configparser/column_names.h"

namespace trellisk {
namespace {

// NOTICE: "NAME" <what>\n
std::string EntryNotice(std::string_view name, std::string_view what) {
  std::string line = "NOTICE: \"";
  line.append(name).append("\" ").append(what).append(1, '\n');
  return line;
}

// <what>; save it as CSV UTF-8 (comma-separated) and convert that file.
std::string SaveAsCsv(std::string_view what) {
  std::string advice(what);
  // The semicolon continues the caller's phrase, which must therefore end without punctuation.
  advice.append("; save it as CSV UTF-8 (comma-separated) and convert that file.");
  return advice;
}

// <what> "NAME" in config.json and convert it again.
std::string MapAndConvertAgain(std::string_view what, std::string_view column) {
  std::string advice(what);
  advice.append(" \"").append(column).append("\" in config.json and convert it again.");
  return advice;
}

// has N rows with more cells than its header; ...
std::string RowsWiderThanHeader(size_t n) {
  std::string what = "has " + std::to_string(n);
  what.append(n == 1 ? " row" : " rows")
      .append(" with more cells than its header; the cells past the header are not in its output.");
  return what;
}

// A header column as a NOTICE names it: "Site", or column 4 without a name.
std::string ColumnName(const convert::HeaderColumn& column) {
  if (column.name.empty()) return "column " + std::to_string(column.position + 1);
  return "\"" + column.name + "\"";
}

// has values in "A", "B", "C" and 2 more columns that its output leaves
// empty; ...: at most three names, in header order.
std::string EmptiedColumns(const convert::PivotLosses& lost) {
  const std::vector<convert::HeaderColumn>& named = lost.first_emptied;
  std::string what = "has values in " + ColumnName(named[0]);
  for (size_t i = 1; i < named.size(); ++i) {
    what += (i + 1 == named.size() && lost.emptied_columns == named.size() ? " and " : ", ");
    what += ColumnName(named[i]);
  }
  if (const size_t more = lost.emptied_columns - named.size(); more > 0) {
    what += " and " + std::to_string(more) + (more == 1 ? " more column" : " more columns");
  } else {
    what += named.size() == 1 ? ", a column" : ", columns";
  }
  return what +
         " that its output leaves empty; a questionnaire's output keeps record_id, visit_date, "
         "patient_sex and the answers.";
}

// has N answers that a later answer ... replaced (the first on line L); ...
std::string ReplacedAnswers(const convert::PivotLosses& lost) {
  const size_t n = lost.replaced_answers;
  return "has " + std::to_string(n) + (n == 1 ? " answer" : " answers") +
         " that a later answer to the same question of the same visit replaced (the first on "
         "line " +
         std::to_string(lost.first_replacing_line) + "); only the later answers are in its output.";
}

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

std::string ChangedNotice(std::string_view name) {
  return EntryNotice(name,
                     "changed while it was being converted; it stays in outgoing_questionnaire "
                     "and the next run converts it.");
}

std::string InUseNotice(std::string_view name) {
  return EntryNotice(name,
                     "is in use by another program (still being written or copied, or open in a "
                     "spreadsheet); it stays in outgoing_questionnaire and the next run converts "
                     "it.");
}

std::string CompletedOutputNotice(std::string_view name, std::string_view output) {
  std::string what = "was converted by a run that stopped early; its output ";
  what.append(output).append(" is now complete.");
  return EntryNotice(name, what);
}

std::string RemovedPartialsNotice(size_t removed) {
  std::string line = "NOTICE: removed " + std::to_string(removed);
  line += removed == 1 ? " unfinished output" : " unfinished outputs";
  return line + " (.partial) of runs that stopped early; their exports are converted again.\n";
}

std::string NameTooLongNotice(std::string_view name) {
  return EntryNotice(name, "has too long a name for its output; shorten it and convert it again.");
}

std::string DeviceNameNotice(std::string_view name) {
  return EntryNotice(name,
                     "is named like a Windows device, so most programs cannot open it or its "
                     "output; rename both (README.txt says how).");
}

std::string KindNotice(std::string_view name, convert::EntryKind kind) {
  using convert::EntryKind;
  switch (kind) {
    case EntryKind::kExport:
      return "";
    case EntryKind::kFolder:
      return EntryNotice(name,
                         "is a folder, not an export, and was not converted; put the files in it "
                         "into outgoing_questionnaire.");
    case EntryKind::kWorkbook:
      return EntryNotice(name, SaveAsCsv("is a workbook, not a CSV file, and was not converted"));
    case EntryKind::kOldBinaryWorkbook:
      return EntryNotice(name, SaveAsCsv("is a workbook in the old binary format (.xls), not a "
                                         "CSV file, and was not converted"));
    case EntryKind::kZipArchive:
      return EntryNotice(name,
                         "is a zip archive and was not converted; unzip it and put the CSV files "
                         "it holds into outgoing_questionnaire.");
    case EntryKind::kUtf16:
      return EntryNotice(
          name, SaveAsCsv("is UTF-16 text, not a CSV file in UTF-8, and was not converted"));
    case EntryKind::kWebPage:
      return EntryNotice(name,
                         "is a web page or XML file, not a CSV file, and was not converted; "
                         "open it in a spreadsheet, save it as CSV UTF-8 (comma-separated) "
                         "and convert that file.");
    case EntryKind::kBinary:
      return EntryNotice(name,
                         "is a PDF or other binary file, not a CSV file, and was not "
                         "converted.");
    case EntryKind::kCarriageReturnLines:
      return EntryNotice(name, SaveAsCsv("ends its lines with a carriage return alone, so it was "
                                         "not converted"));
  }
  return "";
}

// A switch of one label and one statement a case:
// NOLINTNEXTLINE(readability-function-size)
std::string FindingNotice(std::string_view name, convert::Finding finding,
                          const convert::ConvertReport& report) {
  using convert::Finding;
  switch (finding) {
    case Finding::kSemicolons:
      return EntryNotice(name, SaveAsCsv("separates its cells with \";\", not commas"));
    case Finding::kTabs:
      return EntryNotice(name, SaveAsCsv("separates its cells with a tab, not commas"));
    case Finding::kRowsBeforeHeaderLost:
      return EntryNotice(
          name, "has no record_id column in its first 10 rows; those rows are not in its output.");
    case Finding::kAnswersLost:
      return EntryNotice(
          name, "has no record_id column in its first 10 rows; its answers are not in its output.");
    case Finding::kNotPivoted:
      return EntryNotice(name, MapAndConvertAgain("has record_id and option columns but no "
                                                  "question_name column, so it was copied, not "
                                                  "pivoted: map its question column to",
                                                  configparser::kQuestionName));
    case Finding::kNoOptionColumn:
      return EntryNotice(name, MapAndConvertAgain("has no option column, so its answers are not "
                                                  "in its output: map its answer column to",
                                                  configparser::kOption));
    case Finding::kNoVisitDateColumn:
      return EntryNotice(name, MapAndConvertAgain("has no visit_date column, so each patient's "
                                                  "answers make one row whatever their visit: if "
                                                  "it has a visit column, map it to",
                                                  configparser::kVisitDate));
    case Finding::kNoQuestionNameColumn:
      return EntryNotice(name, MapAndConvertAgain("has no question_name column in its header "
                                                  "row, so its answers are not in its output: "
                                                  "map its question column to",
                                                  configparser::kQuestionName));
    case Finding::kColumnsEmptied:
      return EntryNotice(name, EmptiedColumns(report.pivot));
    case Finding::kAnswersReplaced:
      return EntryNotice(name, ReplacedAnswers(report.pivot));
    case Finding::kRowsWiderThanHeader:
      return EntryNotice(name, RowsWiderThanHeader(report.pivot.rows_wider_than_header));
  }
  return "";
}

std::string ConversionNotices(std::string_view name, const convert::ConvertReport& report) {
  std::string lines;
  for (const convert::Finding finding : report.findings) {
    lines += FindingNotice(name, finding, report);
  }
  return lines;
}

std::string NoticesAboveLine(size_t noticed, size_t listed) {
  std::string line = "NOTICE: " + std::to_string(noticed) + " of " + std::to_string(listed);
  line += noticed == 1 ? " exports has a NOTICE above; read it"
                       : " exports have a NOTICE above; read them";
  return line + " before you use what is in outgoing.\n";
}

std::string ConfigNoticeLine(const configparser::ConfigNotice& notice) {
  using Kind = configparser::ConfigNotice::Kind;
  const std::string key = "\"" + notice.key + "\"";
  const std::string meant = "\"" + notice.meant + "\"";
  std::string line = "NOTICE: config.json ";
  switch (notice.kind) {
    case Kind::kUnknownSetting:
      line += "has a setting " + key + " that Trellisk does not know; it is ignored.";
      break;
    case Kind::kNearSetting:
      line += "has a setting " + key + " that Trellisk does not know (did you mean " + meant +
              "?); it is ignored.";
      break;
    case Kind::kKeyNeverMatches:
      line += "maps " + key +
              ", which never matches: write the key in lower case without blanks around it (" +
              meant + ").";
      break;
    case Kind::kValueNotAName:
      line += "maps " + key + " to \"" + notice.value + "\", which is not " + meant +
              ": names are compared exactly.";
      break;
    case Kind::kKeyRepeated:
      line += "maps " + key + " twice; the later value \"" + notice.value + "\" is used.";
      break;
  }
  return line + "\n";
}

}  // namespace trellisk
