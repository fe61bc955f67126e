#ifndef TRELLISK_TESTS_SUPPORT_CONSOLE_TEXT_H_
#define TRELLISK_TESTS_SUPPORT_CONSOLE_TEXT_H_

// The texts a run shows a user, as the tests expect them: the console lines
// on standard output and the fatal log line on standard error.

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

// The line for an entry converted in full.
inline std::string SuccessLine(const std::string& name) {
  return "\"" + name + "\" processed successfully.\n";
}

// The line for an entry whose move to the archive failed.
inline std::string ArchiveNoticeLine(const std::string& name) {
  return "NOTICE: \"" + name +
         "\" could not be moved to the archive directory because it is currently open.\n";
}

// The line for an entry that another program wrote to while it was read.
inline std::string ChangedLine(const std::string& name) {
  return "NOTICE: \"" + name +
         "\" changed while it was being converted; it stays in outgoing_questionnaire and the "
         "next run converts it.\n";
}

// The line for an entry whose header search found no record_id column.
inline std::string NoRecordIdLine(const std::string& name) {
  return "NOTICE: \"" + name +
         "\" has no record_id column in its first 10 rows; those rows are not in its output.\n";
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
