// The run as a user sees it: console lines, exit status, and which files
// end up where.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::ArchiveNoticeLine;
using testing::FatalText;
using testing::kPrompt;
using testing::NoRecordIdLine;
using testing::NoticeLine;
using testing::NoticesAboveLine;
namespace notice = testing::notice;
using testing::SuccessLine;
using ::testing::TestWithParam;

// The description a platform gives: one non-empty line of its own wording.
MATCHER_P(FailsWith, prefix, "") {
  const std::string text = FatalText(arg);
  return text.rfind(prefix, 0) == 0 && text.size() > std::string(prefix).size();
}

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char digits[16];
  std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &tm);
  return digits;
}

TEST(Run, EmptyInputDirectoryPrintsOnlyThePrompt) {
  Workspace ws;
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kPrompt);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(Run, ConvertsArchivesAndReportsEveryEntryUnderOneStamp) {
  Workspace ws("{}");  // no column map: every file is copied whole
  const std::vector<std::string> names = {"survey.csv", "with space.csv", "Fragebogen März.csv",
                                          "日本語.txt", "no extension"};
  for (const std::string& name : names) ws.Put("outgoing_questionnaire/" + name, "a,b\n1,2\n");

  const std::string before = Stamp();
  const RunOutcome run = RunTrellisk(ws);
  const std::string after = Stamp();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Each entry gives its success line and an empty line, in listing order.
  std::string expected_out;
  std::set<std::string> seen;
  size_t pos = 0;
  while (seen.size() < names.size()) {
    const size_t end = run.out.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << run.out;
    const std::string line = run.out.substr(pos, end + 1 - pos);
    ASSERT_EQ(line.front(), '"') << run.out;
    const std::string name = line.substr(1, line.find('"', 1) - 1);
    seen.insert(name);
    expected_out += SuccessLine(name) + "\n";
    pos = end + 2;
  }
  EXPECT_EQ(run.out, expected_out + kPrompt);
  EXPECT_EQ(seen, std::set<std::string>(names.begin(), names.end()));

  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  const std::vector<std::string> outputs = ws.List("outgoing");
  const std::vector<std::string> archived = ws.List("archive");
  ASSERT_EQ(outputs.size(), names.size());
  ASSERT_EQ(archived.size(), names.size());
  // One stamp for the whole run, taken when it started.
  const std::string stamp = archived[0].substr(0, 14);
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{14})"))) << stamp;
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  for (const std::string& name : names) {
    EXPECT_EQ(ws.Read("outgoing/" + name + "." + stamp + ".csv"), "\na,b\n1,2\n") << name;
    EXPECT_EQ(ws.Read("archive/" + stamp + "." + name), "a,b\n1,2\n") << name;
  }
}

TEST(Run, MissingArchiveDirectoryKeepsInputsAndPrintsNotices) {
  Workspace ws;
  ws.Remove("archive");
  // b.csv has no header: its notice comes after the one about the archive.
  ws.Put("outgoing_questionnaire/a.csv", "record_id\nx\n");
  ws.Put("outgoing_questionnaire/b.csv", "y\n");
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string a = SuccessLine("a.csv") + ArchiveNoticeLine("a.csv") + "\n";
  const std::string b =
      SuccessLine("b.csv") + ArchiveNoticeLine("b.csv") + NoRecordIdLine("b.csv") + "\n";
  EXPECT_EQ(run.out, (run.out.substr(1, 5) == "a.csv" ? a + b : b + a) + NoticesAboveLine(2, 2) +
                         "\n" + kPrompt);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(ws.List("outgoing").size(), 2u);
}

// Set-up failures end the run with one log line and status 1, before the
// prompt, and leave the inputs where they are.
struct SetupFailureCase {
  const char* name;
  const char* config;  // nullptr: no config.json at all
  const char* remove;  // a directory to take away, or nullptr
  const char* expected_prefix;
  bool exact;  // the whole text is known, not only its start
};

const SetupFailureCase kSetupFailures[] = {
    {"MissingConfig", nullptr, nullptr, "open config.json: ", false},
    {"ConfigWithByteOrderMark", "\xEF\xBB\xBF{}", nullptr,
     "invalid character '\xC3\xAF' looking for beginning of value", true},
    {"ConfigWithTrailingComma", R"({"endpoint": "x",})", nullptr,
     "invalid character '}' looking for beginning of object key string", true},
    {"ConfigCutShort", R"({"endpoint": )", nullptr, "unexpected end of JSON input", true},
    {"ConfigWithTextAsInteger", R"({"daysToKeepFiles": "7"})", nullptr, "", false},
    {"MissingInputDirectory", "{}", "outgoing_questionnaire",
     "open outgoing_questionnaire: ", false},
    {"MissingOutputDirectory", "{}", "outgoing", "create outgoing\\in.csv.", false},
};

void PrintTo(const SetupFailureCase& c, std::ostream* os) { *os << c.name; }

// Unlike an entry of the input directory, which converts as an empty table.
TEST(Run, ConfigThatIsADirectoryEndsTheRunWithTheReadError) {
  Workspace ws;
  ws.Remove("config.json");
  std::filesystem::create_directory(ws.root() / "config.json");
  ws.Put("outgoing_questionnaire/in.csv", "a\n");

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, FailsWith("read config.json: "));
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"in.csv"});
}

class SetupFailure : public TestWithParam<SetupFailureCase> {};

TEST_P(SetupFailure, EndsTheRunWithOneLogLine) {
  const SetupFailureCase& c = GetParam();
  Workspace ws(c.config ? c.config : "");
  if (!c.config) ws.Remove("config.json");
  if (c.remove) ws.Remove(c.remove);
  if (!c.remove || std::string(c.remove) != "outgoing_questionnaire") {
    ws.Put("outgoing_questionnaire/in.csv", "a\n");
  }
  // Standard input is a pipe that stays open: a run that waited for Enter
  // after its log line would never end. Only a console window of its own,
  // which closes with the program, is worth the wait.
  RunOptions options;
  options.hold_stdin_open = true;

  const RunOutcome run = RunTrellisk(ws, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  if (c.exact) {
    EXPECT_EQ(FatalText(run.err), c.expected_prefix);
  } else {
    EXPECT_THAT(run.err, FailsWith(c.expected_prefix));
  }
  if (ws.Exists("outgoing_questionnaire")) {
    EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"in.csv"});
  }
  EXPECT_TRUE(ws.List("archive").empty());
  if (ws.Exists("outgoing")) {
    EXPECT_TRUE(ws.List("outgoing").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Run, SetupFailure, ::testing::ValuesIn(kSetupFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every export would be copied whole and archived; nothing is, and the
// NOTICE of the other unknown setting is not printed either.
TEST(Run, MisspeltColumnMapEndsTheRunBeforeConvertingAnything) {
  Workspace ws(R"({"colour": 1, "questionaireColumnMaps": {"patient id": "record_id"}})");
  ws.Put("outgoing_questionnaire/in.csv", "Patient ID,x\n1,2\n");
  RunOptions options;
  options.hold_stdin_open = true;

  const RunOutcome run = RunTrellisk(ws, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(FatalText(run.err), testing::MisspeltColumnMaps("questionaireColumnMaps"));
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"in.csv"});
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(Run, MissingOutputDirectoryNamesTheOutputPath) {
  Workspace ws("{}");
  ws.Remove("outgoing");
  ws.Put("outgoing_questionnaire/in.csv", "a\n");
  const RunOutcome run = RunTrellisk(ws);
  const std::string text = FatalText(run.err);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(^create outgoing\\in\.csv\.\d{14}\.csv: .)")))
      << text;
}

TEST(Run, PromptWaitsForOneLineOnly) {
  Workspace ws;
  RunOptions options;
  options.stdin_bytes = "\nmore input that nobody reads\n";
  const RunOutcome run = RunTrellisk(ws, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kPrompt);
}

TEST(Run, PromptGivesUpAfter65536BytesWithoutLineEnd) {
  Workspace ws;
  RunOptions options;
  options.stdin_bytes.assign(65536, 'x');
  options.hold_stdin_open = true;
  const RunOutcome run = RunTrellisk(ws, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kPrompt);
}

TEST(Run, FolderEntryIsArchivedWithANoticeThatItsFilesWereNotConverted) {
  Workspace ws;
  ws.Put("outgoing_questionnaire/folder/inside.csv", "a\n");
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            NoticeLine("folder", notice::kFolder) + "\n" + NoticesAboveLine(1, 1) + "\n" + kPrompt);
  // No output, not even an empty line, for an importer to take.
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  // Moved whole, its files untouched.
  const std::vector<std::string> archived = ws.List("archive");
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(ws.Read("archive/" + archived[0] + "/inside.csv"), "a\n");
}

// Entries that no conversion could make a CSV file of leave nothing in
// outgoing for an importer to take: each is archived once and told, and the
// last line counts them.
TEST(Run, EntriesThatAreNoExportsLeaveNoOutput) {
  Workspace ws;
  const std::string zip(
      "PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x0b\0\0\0answers.csv", 41);
  ws.Put("outgoing_questionnaire/exports.zip", zip);
  ws.Put("outgoing_questionnaire/report.html", "<!DOCTYPE html>\n<table></table>\n");
  ws.Put("outgoing_questionnaire/old mac.csv", "record_id,x\r1,2\r3,4\r");
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string lines[] = {
      NoticeLine("exports.zip", notice::kZipArchive) + "\n",
      NoticeLine("report.html", notice::kWebPage) + "\n",
      NoticeLine("old mac.csv", notice::kCarriageReturnLines) + "\n",
  };
  for (const std::string& line : lines) EXPECT_NE(run.out.find(line), std::string::npos) << line;
  EXPECT_TRUE(run.out.ends_with(NoticesAboveLine(3, 3) + "\n" + kPrompt)) << run.out;
  EXPECT_EQ(run.out.find("processed successfully"), std::string::npos) << run.out;
  EXPECT_TRUE(ws.List("outgoing").empty());
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  EXPECT_EQ(ws.List("archive").size(), 3u);
}

}  // namespace
}  // namespace trellisk::e2e
