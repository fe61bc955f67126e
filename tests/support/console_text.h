#ifndef TRELLISK_TESTS_SUPPORT_CONSOLE_TEXT_H_
#define TRELLISK_TESTS_SUPPORT_CONSOLE_TEXT_H_

// The texts a run shows a user, as the tests expect them: the console lines
// on standard output and the fatal log line on standard error.

#include <cstddef>
#include <regex>
#include <string>

namespace trellisk::testing {

// The last thing a run that ends normally writes; no line feed follows.
inline constexpr char kPrompt[] = "Press Enter to close this window . . .";

// How a log line starts under FakeEnv's standing clock (2021-03-09 14:03:05).
inline constexpr char kLogStamp[] = "2021/03/09 14:03:05 ";

// The fatal line's text when another run holds the working directory.
inline constexpr char kAnotherRun[] =
    "another Trellisk run is converting in this folder; wait until its window shows \"Press "
    "Enter to close this window . . .\" and run again";

// The fatal line's text when config.json misspells questionnaireColumnMaps
// as `key` and lacks the setting itself.
inline std::string MisspeltColumnMaps(const std::string& key) {
  return "config.json has a setting \"" + key +
         "\" that Trellisk does not know (did you mean \"questionnaireColumnMaps\"?); nothing "
         "was converted";
}

// The line for an entry converted in full.
inline std::string SuccessLine(const std::string& name) {
  return "\"" + name + "\" processed successfully.\n";
}

// What each NOTICE about an entry says after its quoted name, whole: the one
// place the tests spell them.
namespace notice {
inline const std::string kSaveAsCsv =
    "save it as CSV UTF-8 (comma-separated) and convert that file.";
inline const std::string kArchive =
    "could not be moved to the archive directory because it is currently open.";
inline const std::string kChanged =
    "changed while it was being converted; it stays in outgoing_questionnaire and the next run "
    "converts it.";
inline const std::string kInUse =
    "is in use by another program (still being written or copied, or open in a spreadsheet); it "
    "stays in outgoing_questionnaire and the next run converts it.";
inline const std::string kNameTooLong =
    "has too long a name for its output; shorten it and convert it again.";
inline const std::string kDeviceName =
    "is named like a Windows device, so most programs cannot open it or its output; rename both "
    "(README.txt says how).";
inline const std::string kFolder =
    "is a folder, not an export, and was not converted; put the files in it into "
    "outgoing_questionnaire.";
inline const std::string kWorkbook =
    "is a workbook, not a CSV file, and was not converted; " + kSaveAsCsv;
inline const std::string kOldBinaryWorkbook =
    "is a workbook in the old binary format (.xls), not a CSV file, and was not converted; " +
    kSaveAsCsv;
inline const std::string kZipArchive =
    "is a zip archive and was not converted; unzip it and put the CSV files it holds into "
    "outgoing_questionnaire.";
inline const std::string kUtf16 =
    "is UTF-16 text, not a CSV file in UTF-8, and was not converted; " + kSaveAsCsv;
inline const std::string kWebPage =
    "is a web page or XML file, not a CSV file, and was not converted; open it in a "
    "spreadsheet, " +
    kSaveAsCsv;
inline const std::string kBinary =
    "is a PDF or other binary file, not a CSV file, and was not converted.";
inline const std::string kCarriageReturnLines =
    "ends its lines with a carriage return alone, so it was not converted; " + kSaveAsCsv;
inline const std::string kSemicolons = "separates its cells with \";\", not commas; " + kSaveAsCsv;
inline const std::string kTabs = "separates its cells with a tab, not commas; " + kSaveAsCsv;
inline const std::string kRowsBeforeHeaderLost =
    "has no record_id column in its first 10 rows; those rows are not in its output.";
inline const std::string kAnswersLost =
    "has no record_id column in its first 10 rows; its answers are not in its output.";
inline const std::string kNotPivoted =
    "has record_id and option columns but no question_name column, so it was copied, not "
    "pivoted: map its question column to \"question_name\" in config.json and convert it again.";
inline const std::string kNoOptionColumn =
    "has no option column, so its answers are not in its output: map its answer column to "
    "\"option\" in config.json and convert it again.";
inline const std::string kNoVisitDateColumn =
    "has no visit_date column, so each patient's answers make one row whatever their visit: if "
    "it has a visit column, map it to \"visit_date\" in config.json and convert it again.";
inline const std::string kNoQuestionNameColumn =
    "has no question_name column in its header row, so its answers are not in its output: map "
    "its question column to \"question_name\" in config.json and convert it again.";
// `columns`: "\"Site\", a column", "\"A\" and \"B\", columns", ...
inline std::string ColumnsEmptied(const std::string& columns) {
  return "has values in " + columns +
         " that its output leaves empty; a questionnaire's output keeps record_id, visit_date, "
         "patient_sex and the answers.";
}
// `answers`: "1 answer", "2 answers", ...
inline std::string AnswersReplaced(const std::string& answers, int line) {
  return "has " + answers +
         " that a later answer to the same question of the same visit replaced (the first on "
         "line " +
         std::to_string(line) + "); only the later answers are in its output.";
}
inline std::string RowsWiderThanHeader(size_t n) {
  return "has " + std::to_string(n) + (n == 1 ? " row" : " rows") +
         " with more cells than its header; the cells past the header are not in its output.";
}
}  // namespace notice

// The line after the last entry when `noticed` of `listed` had a NOTICE.
inline std::string NoticesAboveLine(size_t noticed, size_t listed) {
  return "NOTICE: " + std::to_string(noticed) + " of " + std::to_string(listed) +
         (noticed == 1 ? " exports has a NOTICE above; read it"
                       : " exports have a NOTICE above; read them") +
         " before you use what is in outgoing.\n";
}

// NOTICE: "NAME" <what>, a line.
inline std::string NoticeLine(const std::string& name, const std::string& what) {
  return "NOTICE: \"" + name + "\" " + what + "\n";
}

// The recovery's lines: an earlier run's output (`output` as shown) now
// complete, and the unfinished outputs it removed.
inline std::string CompletedOutputLine(const std::string& name, const std::string& output) {
  return NoticeLine(name, "was converted by a run that stopped early; its output " + output +
                              " is now complete.");
}
inline std::string RemovedPartialsLine(size_t n) {
  return "NOTICE: removed " + std::to_string(n) +
         (n == 1 ? " unfinished output" : " unfinished outputs") +
         " (.partial) of runs that stopped early; their exports are converted again.\n";
}

// The line for an entry whose move to the archive failed.
inline std::string ArchiveNoticeLine(const std::string& name) {
  return NoticeLine(name, notice::kArchive);
}

// The line for an entry that another program wrote to while it was read.
inline std::string ChangedLine(const std::string& name) {
  return NoticeLine(name, notice::kChanged);
}

// The line for an entry whose header search found no record_id column.
inline std::string NoRecordIdLine(const std::string& name) {
  return NoticeLine(name, notice::kRowsBeforeHeaderLost);
}

// The text of the fatal log line that `err` must be, whole: one line
// "YYYY/MM/DD hh:mm:ss <text>\n" under any clock. Anything else gives a text
// no expectation matches, quoting `err`.
inline std::string FatalText(const std::string& err) {
  static const std::regex kLine(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} ([^\n]*)\n$)");
  std::smatch m;
  if (!std::regex_match(err, m, kLine)) return "<not one fatal line: " + err + ">";
  return m[1];
}

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_CONSOLE_TEXT_H_
