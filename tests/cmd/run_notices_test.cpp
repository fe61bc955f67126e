// What a run tells the user about each entry beyond its success line, as
// the console shows it: one table, one entry each, through the whole run.

#include <gtest/gtest.h>

#include <string>

#include "console_lines.h"
#include "convert/finding.h"
#include "run_driver.h"
#include "support/console_text.h"
#include "support/fake_env.h"

namespace trellisk {
namespace {

using testing::FakeWorkspace;
using testing::kPrompt;
using testing::NoticeLine;
using testing::NoticesAboveLine;
using testing::SuccessLine;
namespace notice = testing::notice;

constexpr char kClinicMap[] =
    R"({"questionnaireColumnMaps": {"patient id": "record_id", "question": "question_name",
        "answer": "option"}})";

// Runs the program; returns the exit status (0 when the run returned).
int RunProgram(testing::FakeEnv& env) {
  return testing::ExitOf([&] { Run(env); }).value_or(0);
}

// The files the run left in `dir`.
size_t CountIn(const testing::FakeEnv& env, const std::string& dir) {
  const auto* files = env.FilesIn(dir);
  return files == nullptr ? 0 : files->size();
}

// Each finding's NOTICE line, whole, in the order they print, and the run's
// own ones.
TEST(RunNotices, EachFindingHasItsLine) {
  using convert::Finding;
  struct Case {
    Finding finding;
    std::string what;
  };
  const Case cases[] = {
      {Finding::kSemicolons, notice::kSemicolons},
      {Finding::kTabs, notice::kTabs},
      {Finding::kRowsBeforeHeaderLost, notice::kRowsBeforeHeaderLost},
      {Finding::kAnswersLost, notice::kAnswersLost},
      {Finding::kNotPivoted, notice::kNotPivoted},
      {Finding::kNoOptionColumn, notice::kNoOptionColumn},
      {Finding::kNoVisitDateColumn, notice::kNoVisitDateColumn},
      {Finding::kNoQuestionNameColumn, notice::kNoQuestionNameColumn},
      {Finding::kColumnsEmptied, notice::ColumnsEmptied("\"Site\", a column")},
      {Finding::kAnswersReplaced, notice::AnswersReplaced("2 answers", 7)},
      {Finding::kRowsWiderThanHeader, notice::RowsWiderThanHeader(3)},
  };
  convert::ConvertReport report;
  report.pivot = {.emptied_columns = 1,
                  .first_emptied = {{2, "Site"}},
                  .replaced_answers = 2,
                  .first_replacing_line = 7,
                  .rows_wider_than_header = 3};
  std::string all;
  std::string want;
  for (const Case& c : cases) {
    EXPECT_EQ(FindingNotice("a.csv", c.finding, report), NoticeLine("a.csv", c.what))
        << static_cast<int>(c.finding);
    report.findings.push_back(c.finding);
    want += NoticeLine("a.csv", c.what);
  }
  EXPECT_EQ(ConversionNotices("a.csv", report), want);
  EXPECT_EQ(ArchiveNotice("a.csv"), NoticeLine("a.csv", notice::kArchive));
  EXPECT_EQ(ChangedNotice("a.csv"), NoticeLine("a.csv", notice::kChanged));
  EXPECT_EQ(InUseNotice("a.csv"), NoticeLine("a.csv", notice::kInUse));
  EXPECT_EQ(NameTooLongNotice("a.csv"), NoticeLine("a.csv", notice::kNameTooLong));
  EXPECT_EQ(DeviceNameNotice("a.csv"), NoticeLine("a.csv", notice::kDeviceName));
  EXPECT_EQ(CompletedOutputNotice("a.csv", "outgoing\\a.csv.T.csv"),
            testing::CompletedOutputLine("a.csv", "outgoing\\a.csv.T.csv"));
  EXPECT_EQ(RemovedPartialsNotice(1), testing::RemovedPartialsLine(1));
  EXPECT_EQ(RemovedPartialsNotice(2), testing::RemovedPartialsLine(2));
}

// Each kind of entry that is no export has its NOTICE line, whole.
TEST(RunNotices, EachKindOfEntryThatIsNoExportHasItsLine) {
  using convert::EntryKind;
  struct Case {
    EntryKind kind;
    std::string what;
  };
  const Case cases[] = {
      {EntryKind::kFolder, notice::kFolder},
      {EntryKind::kWorkbook, notice::kWorkbook},
      {EntryKind::kOldBinaryWorkbook, notice::kOldBinaryWorkbook},
      {EntryKind::kZipArchive, notice::kZipArchive},
      {EntryKind::kUtf16, notice::kUtf16},
      {EntryKind::kWebPage, notice::kWebPage},
      {EntryKind::kBinary, notice::kBinary},
      {EntryKind::kCarriageReturnLines, notice::kCarriageReturnLines},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindNotice("a.csv", c.kind), NoticeLine("a.csv", c.what)) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(KindNotice("a.csv", EntryKind::kExport), "");
}

// The summary after the last entry counts the entries with a NOTICE.
TEST(RunNotices, TheLastLineCountsTheEntriesWithANotice) {
  EXPECT_EQ(NoticesAboveLine(1, 1),
            "NOTICE: 1 of 1 exports has a NOTICE above; read it before you use what is in "
            "outgoing.\n");
  EXPECT_EQ(NoticesAboveLine(2, 5),
            "NOTICE: 2 of 5 exports have a NOTICE above; read them before you use what is in "
            "outgoing.\n");
}

// Up to three emptied columns are named, in header order; a column without
// a name by its place. Each figure takes its singular.
TEST(RunNotices, NamesTheFirstThreeEmptiedColumnsAndCountsTheRest) {
  using convert::HeaderColumn;
  struct Case {
    size_t emptied;
    std::vector<HeaderColumn> first;
    std::string columns;
  };
  const Case cases[] = {
      {1, {{0, "A"}}, "\"A\", a column"},
      {2, {{0, "A"}, {3, "B"}}, "\"A\" and \"B\", columns"},
      {3, {{0, "A"}, {1, "B"}, {2, "C"}}, "\"A\", \"B\" and \"C\", columns"},
      {4, {{0, "A"}, {1, "B"}, {2, "C"}}, "\"A\", \"B\", \"C\" and 1 more column"},
      {9, {{0, "A"}, {1, "B"}, {2, "C"}}, "\"A\", \"B\", \"C\" and 6 more columns"},
      {2, {{3, ""}, {4, "Ward \"B\""}}, "column 4 and \"Ward \"B\"\", columns"},
  };
  for (const Case& c : cases) {
    convert::ConvertReport report;
    report.pivot.emptied_columns = c.emptied;
    report.pivot.first_emptied = c.first;
    EXPECT_EQ(FindingNotice("a.csv", convert::Finding::kColumnsEmptied, report),
              NoticeLine("a.csv", notice::ColumnsEmptied(c.columns)));
  }
  convert::ConvertReport one;
  one.pivot.replaced_answers = 1;
  one.pivot.first_replacing_line = 12;
  EXPECT_EQ(FindingNotice("a.csv", convert::Finding::kAnswersReplaced, one),
            NoticeLine("a.csv", notice::AnswersReplaced("1 answer", 12)));
}

TEST(RunNotices, TellWhatEachEntryLostOrIs) {
  struct Case {
    const char* name;
    const char* config;
    std::string input;
    std::string notices;    // printed after the success line, if any, and before the empty line
    bool converted = true;  // an output and a success line
  };
  const std::string ten_rows = "p1\np2\np3\np4\np5\np6\np7\np8\np9\np10\n";
  // The local file header of a zip container's first entry, as a workbook's
  // begins: the length of the entry's name at byte 26, the name at byte 30.
  const std::string workbook =
      "PK\x03\x04" + std::string(22, '\0') + std::string("\x13\0\0\0", 4) + "[Content_Types].xml";
  const Case cases[] = {
      {"a clean conversion", kClinicMap, "Patient ID,x\n1,2\n", ""},
      {"no record_id column: the rows searched are lost", kClinicMap, ten_rows + "h\n1\n",
       NoticeLine("in.csv", notice::kRowsBeforeHeaderLost)},
      {"a questionnaire without one loses its answers", kClinicMap,
       "Patient,Question,Answer\nP1,Q1,yes\n", NoticeLine("in.csv", notice::kAnswersLost)},
      {"a workbook, column map absent", "{}", workbook, NoticeLine("in.csv", notice::kWorkbook),
       false},
      {"a workbook instead of the record_id notice", kClinicMap, workbook + "\x8d\x8e;x\n",
       NoticeLine("in.csv", notice::kWorkbook), false},
      {"UTF-16 text", kClinicMap, std::string("\xFF\xFEP\0a\0t\0i\0", 10),
       NoticeLine("in.csv", notice::kUtf16), false},
      {"a web page", kClinicMap, "<html><table><tr><td>1</td></tr></table></html>",
       NoticeLine("in.csv", notice::kWebPage), false},
      {"lines ended by CR alone", kClinicMap, "Patient ID,x\r1,2\r3,4\r",
       NoticeLine("in.csv", notice::kCarriageReturnLines), false},
      {"semicolons", kClinicMap, "Patient ID;Sex\nP1;F\n",
       NoticeLine("in.csv", notice::kSemicolons)},
      {"tabs", kClinicMap, "Patient ID\tSex\nP1\tF\n", NoticeLine("in.csv", notice::kTabs)},
      {"one pivot row with cells past the header", kClinicMap,
       "Patient ID,visit_date,Question,Answer\nP1,D1,Comments,good, fast\nP1,D1,Q2,x,\n",
       NoticeLine("in.csv", notice::RowsWiderThanHeader(1))},
      {"several, and no visit column", kClinicMap,
       "Patient ID,Question,Answer\nP1,Q1,a,b\nP2,Q1,a,b,c\n",
       NoticeLine("in.csv", notice::kNoVisitDateColumn) +
           NoticeLine("in.csv", notice::RowsWiderThanHeader(2))},
      {"no record_id, then cells past the 11th row taken as header", kClinicMap,
       ten_rows + "Visit,Question,Answer\nD1,Q1,a,b\n",
       NoticeLine("in.csv", notice::kAnswersLost) +
           NoticeLine("in.csv", notice::RowsWiderThanHeader(1))},
  };
  for (const Case& c : cases) {
    testing::FakeEnv env = FakeWorkspace(c.config);
    env.AddFile("outgoing_questionnaire", "in.csv", c.input);
    EXPECT_EQ(RunProgram(env), 0) << c.name;
    const std::string summary = c.notices.empty() ? "" : NoticesAboveLine(1, 1) + "\n";
    EXPECT_EQ(env.out,
              (c.converted ? SuccessLine("in.csv") : "") + c.notices + "\n" + summary + kPrompt)
        << c.name;
    EXPECT_EQ(CountIn(env, "outgoing"), c.converted ? 1u : 0u) << c.name;
    EXPECT_EQ(CountIn(env, "outgoing_questionnaire"), 0u) << c.name;
    EXPECT_EQ(CountIn(env, "archive"), 1u) << c.name;
  }
}

// An entry that is no export goes to the archive once, as an export does,
// but leaves nothing in outgoing, not even a .partial file.
TEST(RunNotices, FolderIsArchivedWithItsNoticeAfterTheArchiveNoticeAndNoOutput) {
  const std::string folder = NoticeLine("sub", notice::kFolder);
  testing::FakeEnv env = FakeWorkspace("{}");
  env.AddFolder("outgoing_questionnaire", "sub");
  env.AddFile("outgoing_questionnaire", "a.csv", "x\n");
  EXPECT_EQ(RunProgram(env), 0);
  EXPECT_EQ(env.out,
            SuccessLine("a.csv") + "\n" + folder + "\n" + NoticesAboveLine(1, 2) + "\n" + kPrompt);
  EXPECT_TRUE(env.HasFile({"archive", "20210309140305.sub"}));
  EXPECT_EQ(CountIn(env, "outgoing"), 1u);

  testing::FakeEnv no_archive = FakeWorkspace("{}");
  no_archive.dirs.erase("archive");
  no_archive.AddFolder("outgoing_questionnaire", "sub");
  EXPECT_EQ(RunProgram(no_archive), 0);
  EXPECT_EQ(no_archive.out, NoticeLine("sub", notice::kArchive) + folder + "\n" +
                                NoticesAboveLine(1, 1) + "\n" + kPrompt);
  EXPECT_EQ(CountIn(no_archive, "outgoing"), 0u);
}

// A name the platform cannot give an output keeps its export waiting, and a
// device's name is told after the success line; the run goes on either way.
TEST(RunNotices, NamesThePlatformCannotUseWellAreTold) {
  testing::FakeEnv env = FakeWorkspace("{}");
  env.name_limit = 40;  // the partial name adds 27 bytes
  env.device_names = {"prn.csv"};
  const std::string long_name(14, 'n');
  env.AddFile("outgoing_questionnaire", long_name, "x\n");
  env.AddFile("outgoing_questionnaire", "prn.csv", "x\n");
  EXPECT_EQ(RunProgram(env), 0);
  EXPECT_EQ(env.out, NoticeLine(long_name, notice::kNameTooLong) + "\n" + SuccessLine("prn.csv") +
                         NoticeLine("prn.csv", notice::kDeviceName) + "\n" +
                         NoticesAboveLine(2, 2) + "\n" + kPrompt);
  EXPECT_TRUE(env.HasFile({"outgoing_questionnaire", long_name}));
  EXPECT_EQ(CountIn(env, "outgoing"), 1u);
  EXPECT_TRUE(env.HasFile({"archive", "20210309140305.prn.csv"}));
}

TEST(RunNotices, ConfigMistakesAreNamedBeforeTheFirstEntryInDocumentOrder) {
  testing::FakeEnv env = FakeWorkspace(
      R"({"questionaireColumnMaps": {"patient id": "record_id"}, "Endpoint": "e", "colour": 1,
          "questionnaireColumnMaps": {"Patient ID": "Record_ID", "patient id": "record_id",
                                      "visit": "visit_date", "visit": "Visit Date"},
          "questionaireColumnMaps": null})");
  env.AddFile("outgoing_questionnaire", "in.csv", "Patient ID,x\n1,2\n");
  EXPECT_EQ(RunProgram(env), 0);
  EXPECT_EQ(env.out,
            "NOTICE: config.json has a setting \"questionaireColumnMaps\" that Trellisk does not "
            "know (did you mean \"questionnaireColumnMaps\"?); it is ignored.\n"
            "NOTICE: config.json has a setting \"colour\" that Trellisk does not know; it is "
            "ignored.\n"
            "NOTICE: config.json maps \"Patient ID\", which never matches: write the key in lower "
            "case without blanks around it (\"patient id\").\n"
            "NOTICE: config.json maps \"Patient ID\" to \"Record_ID\", which is not "
            "\"record_id\": names are compared exactly.\n"
            "NOTICE: config.json maps \"visit\" to \"Visit Date\", which is not "
            "\"visit_date\": names are compared exactly.\n"
            "NOTICE: config.json maps \"visit\" twice; the later value \"Visit Date\" is used.\n"
            "\n" +
                SuccessLine("in.csv") + "\n" + kPrompt);

  testing::FakeEnv empty = FakeWorkspace(R"({"typo": 1})");
  EXPECT_EQ(RunProgram(empty), 0);
  EXPECT_EQ(empty.out,
            "NOTICE: config.json has a setting \"typo\" that Trellisk does not know; it is "
            "ignored.\n\n" +
                std::string(kPrompt));
}

// Without questionnaireColumnMaps every export would be copied whole and
// archived: a misspelt one ends the run before the notices and the lock,
// and the exports stay where they are.
TEST(RunNotices, MisspeltColumnMapEndsTheRunBeforeAnything) {
  for (const bool own_console : {false, true}) {
    SCOPED_TRACE(own_console);
    testing::FakeEnv env =
        FakeWorkspace(R"({"colour": 1, "questionaireColumnMaps": {"patient id": "record_id"}})");
    env.console_closes_with_process = own_console;
    env.AddFile("outgoing_questionnaire", "in.csv", "Patient ID,x\n1,2\n");
    EXPECT_EQ(RunProgram(env), 1);
    EXPECT_EQ(env.out, own_console ? kPrompt : "");
    EXPECT_EQ(env.err, std::string(testing::kLogStamp) +
                           testing::MisspeltColumnMaps("questionaireColumnMaps") + "\n");
    EXPECT_EQ(env.stdin_reads, own_console ? 1 : 0);
    EXPECT_FALSE(env.locked);
    EXPECT_EQ(env.files["outgoing_questionnaire"].count("in.csv"), 1u);
    EXPECT_TRUE(env.files["outgoing"].empty());
    EXPECT_TRUE(env.files["archive"].empty());
  }
}

}  // namespace
}  // namespace trellisk
