#include "convert/convert_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "configparser/text_map.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::convert {
namespace {

using configparser::TextMap;

struct Case {
  const char* name;
  const char* input;
  std::optional<TextMap> column_map;
  const char* output;
};

// Runs the conversion with the input handed over whole and then one byte per
// read, so that no result depends on where the reader's reads end, and
// calls check(output, report, chunk) after each.
template <typename Check>
void ConvertBothWays(const std::string& input, const std::optional<TextMap>& column_map,
                     Check check) {
  for (const size_t chunk : {SIZE_MAX, size_t{1}}) {
    testing::FakeEnv env;
    testing::MemoryInputFile file(input, chunk);
    testing::MemoryOutputFile output;
    const ConvertReport report = ConvertFile(env, file, output, column_map);
    EXPECT_EQ(env.err, "");
    check(output.data(), report, chunk);
  }
}

void ExpectConversions(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    ConvertBothWays(c.input, c.column_map,
                    [&](const std::string& output, const ConvertReport&, size_t chunk) {
                      EXPECT_EQ(output, c.output) << c.name << " (read chunk " << chunk << ")";
                    });
  }
}

const TextMap kEmptyMap;

TEST(ConvertFile, CopiesTablesWithoutTheirPreamble) {
  const TextMap clinic = {{"patient id", "record_id"}, {"sex", "patient_sex"}};
  const Case cases[] = {
      {"column map absent: empty line, then every row", "record_id,b\nc,d\n", std::nullopt,
       "\nrecord_id,b\nc,d\n"},
      {"column map present and empty: the search runs", "title\nrecord_id,b\nc,d\n", kEmptyMap,
       "record_id,b\nc,d\n"},
      {"header example: title line, renamed header, trailing blanks cut",
       "Clinic export\nPatient ID,Visit_Date ,Sex,,\n1,2021-01-01,F,,\n", clinic,
       "Patient ID,Visit_Date ,Sex\n1,2021-01-01,F,,\n"},
      {"header found on the 11th row whatever it holds",
       "p1\np2\np3\np4\np5\np6\np7\np8\np9\np10\nh1,h2\nrecord_id,x\n1,2\n", kEmptyMap,
       "h1,h2\nrecord_id,x\n1,2\n"},
      {"header on the 4th row", "a\nb\nc\nRecord_ID ,name\n1,Ann\n", kEmptyMap,
       "Record_ID ,name\n1,Ann\n"},
      {"empty file, column map present", "", kEmptyMap, "\n"},
      {"empty file, column map absent", "", std::nullopt, "\n"},
      {"rows without a header: the search reads them all", "a,b\nc,d\ne,f\n", kEmptyMap, "\n"},
      {"blank cell between named cells stays in the header", "record_id,,name\n1,x,Ann\n",
       kEmptyMap, "record_id,,name\n1,x,Ann\n"},
      {"data rows keep their own width", "record_id,name,,\n1,Ann,x,y\n2\n3,b,c,d,e\n", kEmptyMap,
       "record_id,name\n1,Ann,x,y\n2\n3,b,c,d,e\n"},
      {"cells are written again under the writer's rules",
       "record_id,x\n\"a,b\",\"say \"\"hi\"\"\"\n  lead,trail  \n", kEmptyMap,
       "record_id,x\n\"a,b\",\"say \"\"hi\"\"\"\nlead,trail  \n"},
  };
  ExpectConversions(cases, std::size(cases));
}

TEST(ConvertFile, FoldsTransactionCodes) {
  const TextMap id = {{"id", "record_id"}};
  const Case cases[] = {
      {"codes spill over", "id,name,transaction_codes,,\n1,Ann,A10,B20,C30\n", id,
       "id,name,transaction_codes\n1,Ann,\"\"\"A10,B20,C30\"\n"},
      {"one code only: empty spill-over cells keep their commas",
       "id,name,transaction_codes,,\n2,Bo,A10,,\n", id,
       "id,name,transaction_codes\n2,Bo,\"\"\"A10,,\"\n"},
      {"blank cell before the code column: the header keeps the code column",
       "id,,transaction_codes\n7,x,A1\n", id, "id,,transaction_codes\n7,,\",x\"\"A1\"\n"},
      {"two code columns: the text goes to the last one reached",
       "transaction_codes,id,transaction_codes\nA,5,B\n", id,
       "transaction_codes,id,transaction_codes\n,5,\"\"\"A\"\"B\"\n"},
      {"record ends before the code column: empty text in the code column, id kept",
       "id,name,transaction_codes\n9,Bo\n", id, "id,name,transaction_codes\n9,Bo,\n"},
      {"record reaches only the first of two code columns",
       "id,transaction_codes,name,transaction_codes\n1,A\n", id,
       "id,transaction_codes,name,transaction_codes\n1,\"\"\"A\",,\n"},
      {"a narrower record leaves nothing behind for the next",
       "id,transaction_codes,name,transaction_codes\n1,A\n2,B,n,C\n", id,
       "id,transaction_codes,name,transaction_codes\n1,\"\"\"A\",,\n2,,n,\"\"\"B\"\"C\"\n"},
      {"no code column in the header: the folded text is dropped",
       "Transaction_Codes\nid,name,,\n4,Cy,x,y\n", id, "id,name\n4,Cy\n"},
      {"cells beyond the header's width are spill-over", "id,transaction_codes\n1,A,B,C\n", id,
       "id,transaction_codes\n1,\"\"\"A,B,C\"\n"},
      {"ordinary cells are trimmed, code and spill-over cells are not",
       "id,name,transaction_codes,\n1,Ann  ,A1 ,B2 \n", id,
       "id,name,transaction_codes\n1,Ann,\"\"\"A1 ,B2 \"\n"},
      {"quoted ordinary cells are trimmed and quoted again where needed",
       "id,name,transaction_codes\n\" 1\",\"a,b\",C\n", id,
       "id,name,transaction_codes\n1,\"a,b\",\"\"\"C\"\n"},
      {"the search met the end of input: one empty record", "transaction_codes,x\n1,2\n", kEmptyMap,
       "\n"},
      {"a record narrower than the header is padded to the header's width",
       "id,name,transaction_codes,city\n1\n", id, "id,name,transaction_codes,city\n1,,,\n"},
  };
  ExpectConversions(cases, std::size(cases));
}

TEST(ConvertFile, PivotsQuestionnaires) {
  const TextMap clinic = {{"patient id", "record_id"},
                          {"visit", "visit_date"},
                          {"sex", "patient_sex"},
                          {"question", "question_name"},
                          {"answer", "option"}};
  const Case cases[] = {
      {"four-record example",
       "record_id,visit_date,patient_sex,question_name,option\n"
       "P1,D1,F,Q1,yes\nP1,D1,F,Q2,3\nP2,D2,M,Q1,no\nP1,D1,F,Q1,maybe\n",
       kEmptyMap,
       "record_id,visit_date,patient_sex,question_name,option,Q1,Q2\n"
       "P1,D1,F,,,maybe,3\nP2,D2,M,,,no,\n"},
      {"title line narrower than the header, renamed columns",
       "Clinic export\nPatient ID,Visit,Sex,Question,Answer\nP1,D1,F,Q1,yes\n", clinic,
       "Patient ID,Visit,Sex,Question,Answer,Q1\nP1,D1,F,,,yes\n"},
      {"questions and encounters in order of first appearance",
       "record_id,visit_date,question_name,option\nP2,D,Qb,1\nP1,D,Qa,2\nP2,D,Qa,3\n", kEmptyMap,
       "record_id,visit_date,question_name,option,Qb,Qa\nP2,D,,,1,3\nP1,D,,,,2\n"},
      {"same patient on another date is another encounter",
       "record_id,visit_date,question_name,option\nP1,D1,Q,a\nP1,D2,Q,b\n", kEmptyMap,
       "record_id,visit_date,question_name,option,Q\nP1,D1,,,a\nP1,D2,,,b\n"},
      {"key parts are trimmed, stored cells are not; first record gives the fixed cells",
       "record_id,visit_date,patient_sex,question_name,option\n"
       "P1 ,D1,F,Q1 ,a\nP1,\" D1\",M,Q2,b\n",
       kEmptyMap, "record_id,visit_date,patient_sex,question_name,option,Q1,Q2\nP1 ,D1,F,,,a,b\n"},
      {"A-B with C and A with B-C are two encounters",
       "record_id,visit_date,question_name,option\nA-B,C,Q,1\nA,B-C,Q,2\n", kEmptyMap,
       "record_id,visit_date,question_name,option,Q\nA-B,C,,,1\nA,B-C,,,2\n"},
      {"blank question name gets an empty column",
       "record_id,visit_date,patient_sex,question_name,option\nP1,D1,F, ,x\nP1,D1,F,Q1,y\n",
       kEmptyMap, "record_id,visit_date,patient_sex,question_name,option,,Q1\nP1,D1,F,,,x,y\n"},
      {"blank header cell and blank question name: the answer stands under the question",
       "record_id,,question_name,option\nP1,z,,x\n", kEmptyMap,
       "record_id,,question_name,option,\nP1,,,,x\n"},
      {"trailing blank header cells drop out of the layout",
       "record_id,question_name,option,,\nP1,Q1,a,,\n", kEmptyMap,
       "record_id,question_name,option,Q1\nP1,,,a\n"},
      {"missing fixed columns store nothing", "record_id,question_name,option\nP1,Q1,a\nP2,Q2,b\n",
       kEmptyMap, "record_id,question_name,option,Q1,Q2\nP1,,,a,\nP2,,,,b\n"},
      {"header on the 11th row without record_id: encounters told apart by date",
       "p1\np2\np3\np4\np5\np6\np7\np8\np9\np10\nvisit_date,question_name,option\n"
       "D1,Q1,a\nD2,Q1,c\nD1,Q2,b\n",
       kEmptyMap, "visit_date,question_name,option,Q1,Q2\nD1,,,a,b\nD2,,,c,\n"},
      {"question named like a header column: answers under the question, fixed cells kept",
       "record_id,visit_date,question_name,option\nP1,D1,visit_date,x\nP1,D1,Q2,y\n"
       "P2,D2,record_id,z\n",
       kEmptyMap,
       "record_id,visit_date,question_name,option,visit_date,Q2,record_id\nP1,D1,,,x,y,\n"
       "P2,D2,,,,,z\n"},
      {"preamble marks the mode; answers go to the empty question",
       "Question_Name\nrecord_id,visit_date,option\nP1,D1,yes\n", kEmptyMap,
       "record_id,visit_date,option,\nP1,D1,,yes\n"},
      {"both flags: the pivot runs",
       "record_id,question_name,transaction_codes,option\nP1,Q1,T,a\n", kEmptyMap,
       "record_id,question_name,transaction_codes,option,Q1\nP1,,,,a\n"},
      {"cells beyond the header's width store nothing",
       "record_id,question_name,option\nP1,Q1,a,extra,more\n", kEmptyMap,
       "record_id,question_name,option,Q1\nP1,,,a\n"},
      {"records without an option cell store the empty text",
       "record_id,question_name,option\nP1,Q1,a\nP1,Q1\n", kEmptyMap,
       "record_id,question_name,option,Q1\nP1,,,\n"},
      {"no record after the header: the header alone",
       "record_id,visit_date,question_name,option\n", kEmptyMap,
       "record_id,visit_date,question_name,option\n"},
  };
  ExpectConversions(cases, std::size(cases));
}

struct ReportCase {
  const char* name;
  std::string input;
  std::optional<TextMap> column_map;
  ConvertReport want;
};

// A finding's name; a switch, so that a new finding cannot go unnamed.
const char* NameOf(Finding finding) {
  switch (finding) {
    case Finding::kSemicolons:
      return "semicolons";
    case Finding::kTabs:
      return "tabs";
    case Finding::kRowsBeforeHeaderLost:
      return "rows before header";
    case Finding::kAnswersLost:
      return "answers";
    case Finding::kNotPivoted:
      return "not pivoted";
    case Finding::kNoOptionColumn:
      return "no option";
    case Finding::kNoVisitDateColumn:
      return "no visit_date";
    case Finding::kNoQuestionNameColumn:
      return "no question_name";
    case Finding::kColumnsEmptied:
      return "emptied";
    case Finding::kAnswersReplaced:
      return "replaced";
    case Finding::kRowsWiderThanHeader:
      return "wider";
  }
  return "?";
}

// Every fact of a report, so that a failing comparison shows them all: the
// findings, each with the figures it tells. Appended piece by piece: GCC 12
// takes "text" + std::to_string() for an overlapping copy at -O3.
std::string Describe(const ConvertReport& r) {
  const PivotLosses& lost = r.pivot;
  std::string text = "[";
  for (const Finding finding : r.findings) {
    text.append(" ").append(NameOf(finding));
    if (finding == Finding::kColumnsEmptied) {
      text.append(":").append(std::to_string(lost.emptied_columns));
      for (const HeaderColumn& c : lost.first_emptied) {
        text.append(" ").append(std::to_string(c.position)).append("=\"").append(c.name);
        text.append("\"");
      }
    }
    if (finding == Finding::kAnswersReplaced) {
      text.append(":").append(std::to_string(lost.replaced_answers)).append("@");
      text.append(std::to_string(lost.first_replacing_line));
    }
    if (finding == Finding::kRowsWiderThanHeader) {
      text.append(":").append(std::to_string(lost.rows_wider_than_header));
    }
  }
  return text + " ]";
}

void ExpectReports(const ReportCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const ReportCase& c = cases[i];
    ConvertBothWays(c.input, c.column_map,
                    [&](const std::string&, const ConvertReport& report, size_t chunk) {
                      EXPECT_EQ(Describe(report), Describe(c.want))
                          << c.name << " (read chunk " << chunk << ")";
                    });
  }
}

TEST(ConvertFile, ReportsRowsLeftOutForWantOfARecordId) {
  const std::string ten_rows = "p1\np2\np3\np4\np5\np6\np7\np8\np9\np10\n";
  const ReportCase cases[] = {
      {"record_id in the first row", "record_id,x\n1,2\n", kEmptyMap, {}},
      {"record_id in the 10th row",
       "p1\np2\np3\np4\np5\np6\np7\np8\np9\nrecord_id\n1\n",
       kEmptyMap,
       {}},
      {"none in 10 rows: the 11th is the header",
       ten_rows + "h\n1\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"none in a short file: every row is gone",
       "a,b\nc,d\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"a transaction list without one",
       "id,transaction_codes\n1,A\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"a questionnaire without one",
       "Patient ID,question_name,option\nP1,Q1,a\n",
       kEmptyMap,
       {{Finding::kAnswersLost}}},
      {"empty file: nothing to leave out", "", kEmptyMap, {}},
      {"column map absent: every row is copied", ten_rows + "h\n", std::nullopt, {}},
  };
  ExpectReports(cases, std::size(cases));
}

TEST(ConvertFile, TellsASeparatorOtherThanCommasByCountingInTheFirstTellingRow) {
  const ReportCase cases[] = {
      {"semicolons", "Patient ID;Sex\nP1;F\nP2;M\n", kEmptyMap, {{Finding::kSemicolons}}},
      {"tabs", "Patient ID\tSex\nP1\tF\n", kEmptyMap, {{Finding::kTabs}}},
      {"the more often found of the two", "a\tb;c\td\te\nf\tg\n", kEmptyMap, {{Finding::kTabs}}},
      {"as many of each: semicolons", "a;b\tc\n", kEmptyMap, {{Finding::kSemicolons}}},
      {"a decimal comma in a later row",
       "Patient ID;Sex\nP1;61,5\n",
       kEmptyMap,
       {{Finding::kSemicolons}}},
      {"a decimal comma in the first row",
       "P1;2021-03-01;61,5\nP2;2021-03-02;70,25\n",
       kEmptyMap,
       {{Finding::kSemicolons}}},
      {"a quoted comma",
       "P1;\"Smith, J\";61\nP2;\"Doe, A\";70\n",
       kEmptyMap,
       {{Finding::kSemicolons}}},
      {"tabs and a decimal comma", "P1\t2021-03-01\t61,5\n", kEmptyMap, {{Finding::kTabs}}},
      {"rows of one cell without either are passed over",
       "Clinic export\n\nPatient ID;Sex\n",
       kEmptyMap,
       {{Finding::kSemicolons}}},
      {"as many semicolons as commas between cells: commas",
       "a;b,c\nd;e,f\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"a semicolon in a comma-separated row: commas",
       "Clinic;export,2021,x\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"the first row of two cells decides, not a later one",
       "Name,Note\nP1;x;y;z\n",
       kEmptyMap,
       {{Finding::kRowsBeforeHeaderLost}}},
      {"a questionnaire without either",
       "Patient ID,question_name,option\nP1,Q1,a;b;c\n",
       kEmptyMap,
       {{Finding::kAnswersLost}}},
      {"semicolons above a record_id column", "Clinic;export\nrecord_id,x\n1,2\n", kEmptyMap, {}},
      {"semicolons, column map absent: no search, nothing said", "a;b\n", std::nullopt, {}},
  };
  ExpectReports(cases, std::size(cases));
}

TEST(ConvertFile, CountsPivotRowsWithCellsPastTheHeader) {
  const ReportCase cases[] = {
      {"an unquoted comma in an answer",
       "record_id,visit_date,patient_sex,question_name,option\n"
       "P1,2026-11-30,F,Comments,good, fast\nP1,2026-11-30,F,Q2,x\nP2,D,M,Q,a,b,c\n",
       kEmptyMap,
       {{Finding::kRowsWiderThanHeader}, {.rows_wider_than_header = 2}}},
      {"after the lost answers, in that order",
       "p1\np2\np3\np4\np5\np6\np7\np8\np9\np10\nVisit,question_name,option\nD1,Q1,a,b\n",
       kEmptyMap,
       {{Finding::kAnswersLost, Finding::kRowsWiderThanHeader}, {.rows_wider_than_header = 1}}},
      {"a trailing comma loses nothing",
       "record_id,visit_date,question_name,option\nP1,D,Q1,a,\nP1,D,Q2,b, \n",
       kEmptyMap,
       {}},
      {"a blank header cell is still the header's width",
       "record_id,visit_date,question_name,option,\nP1,D,Q1,a,x\n",
       kEmptyMap,
       {}},
      {"the copy and the fold keep such cells",
       "record_id,transaction_codes\n1,A,B,C\n",
       kEmptyMap,
       {}},
  };
  ExpectReports(cases, std::size(cases));
}

// A header of all five names, so that a case shows only its own finding.
constexpr char kFull[] = "record_id,visit_date,patient_sex,question_name,option";

TEST(ConvertFile, TellsWhichColumnsAQuestionnaireLacks) {
  const TextMap clinic = {{"patient id", "record_id"}, {"question", "question_name"}};
  const ReportCase cases[] = {
      {"all five: nothing to tell", std::string(kFull) + "\nP1,D1,F,Q1,a\n", kEmptyMap, {}},
      {"no answer column",
       "record_id,visit_date,question_name,Response\nP1,D1,Q1,\n",
       kEmptyMap,
       {{Finding::kNoOptionColumn}}},
      {"no visit column",
       "Patient ID,Question,option\nP1,Q1,a\n",
       clinic,
       {{Finding::kNoVisitDateColumn}}},
      {"neither, in that order",
       "Patient ID,Question\nP1,Q1\n",
       clinic,
       {{Finding::kNoOptionColumn, Finding::kNoVisitDateColumn}}},
      {"the question column only above the header",
       "Question\nrecord_id,visit_date,option\nP1,D1,a\n",
       clinic,
       {{Finding::kNoQuestionNameColumn}}},
      {"a name that differs in case is no such column, and its values are left out",
       "record_id,Visit_Date,question_name,option\nP1,D1,Q1,a\n",
       TextMap{{"visit_date", "Visit_Date"}},
       {{Finding::kNoVisitDateColumn, Finding::kColumnsEmptied},
        {.emptied_columns = 1, .first_emptied = {{1, "Visit_Date"}}}}},
      {"no record_id column: its answers are lost, nothing more is said",
       "Patient,question_name\nP1,Q1\n",
       kEmptyMap,
       {{Finding::kAnswersLost}}},
      {"copied with record_id and option but no question column",
       "record_id,visit_date,option\nP1,D1,a\n",
       kEmptyMap,
       {{Finding::kNotPivoted}}},
      {"a copy without an option column is a table like any other",
       "record_id,visit_date,x\nP1,D1,a\n",
       kEmptyMap,
       {}},
      {"a fold with an option column is a transaction list",
       "record_id,transaction_codes,option\n1,A,a\n",
       kEmptyMap,
       {}},
  };
  ExpectReports(cases, std::size(cases));
}

TEST(ConvertFile, NamesTheHeaderColumnsThePivotLeavesEmpty) {
  const std::string full(kFull);
  const auto emptied = [](size_t n, std::vector<HeaderColumn> first) {
    return ConvertReport{{Finding::kColumnsEmptied},
                         {.emptied_columns = n, .first_emptied = first}};
  };
  const ReportCase cases[] = {
      {"a column of blanks is not told",
       full + ",Site\nP1,D1,F,Q1,a, \nP1,D1,F,Q2,b,\n",
       kEmptyMap,
       {}},
      {"one value is enough", full + ",Site\nP1,D1,F,Q1,a,\nP1,D1,F,Q2,b,North\n", kEmptyMap,
       emptied(1, {{5, "Site"}})},
      {"in header order, trimmed, a blank name by its place",
       " Site ,," + full + ",Ward,Nurse\nN,x,P1,D1,F,Q1,a,W,Ann\n", kEmptyMap,
       emptied(4, {{0, "Site"}, {1, ""}, {7, "Ward"}})},
      {"an unmapped answer column, and the second of two record_id columns",
       "record_id,visit_date,question_name,Response,record_id\nP0,D1,Q1,yes,P1\n", kEmptyMap,
       ConvertReport{{Finding::kNoOptionColumn, Finding::kColumnsEmptied},
                     {.emptied_columns = 2, .first_emptied = {{0, "record_id"}, {3, "Response"}}}}},
      {"a cell past the header is a wider row, not a column", full + "\nP1,D1,F,Q1,a,x\n",
       kEmptyMap, ConvertReport{{Finding::kRowsWiderThanHeader}, {.rows_wider_than_header = 1}}},
  };
  ExpectReports(cases, std::size(cases));
}

TEST(ConvertFile, CountsTheAnswersThatALaterAnswerReplaced) {
  const std::string full = std::string(kFull) + "\n";
  const auto replaced = [](size_t n, int64_t line) {
    return ConvertReport{{Finding::kAnswersReplaced},
                         {.replaced_answers = n, .first_replacing_line = line}};
  };
  const ReportCase cases[] = {
      {"another text replaces", full + "P1,D1,F,Q1,no\nP1,D1,F,Q1,\"no, never\"\n", kEmptyMap,
       replaced(1, 3)},
      {"the same text again, a blank answered later: nothing lost",
       full + "P1,D1,F,Q1,no\nP1,D1,F,Q1,no\nP1,D1,F,Q2, \nP1,D1,F,Q2,yes\n",
       kEmptyMap,
       {}},
      {"a blank replacing an answer loses it", full + "P1,D1,F,Q1,no\nP1,D1,F,Q1,\n", kEmptyMap,
       replaced(1, 3)},
      {"another visit or question keeps its own",
       full + "P1,D1,F,Q1,no\nP1,D2,F,Q1,yes\nP1,D1,F,Q2,yes\n",
       kEmptyMap,
       {}},
      {"each replaced answer counts; the line is the first replacing record's in the file",
       full + "P2,D1,M,Q1,a\nP1,D1,F,Q1,a\nP1,D1,F,Q1,b\nP2,D1,M,Q1,b\nP2,D1,M,Q1,c\n", kEmptyMap,
       replaced(3, 4)},
      {"lines counted from 1 with the preamble, the blank lines and each line of a cell",
       "Clinic export\n\n" + full + "P1,D1,F,Note,\"a\nb\"\n\nP1,D1,F,Note,c\n", kEmptyMap,
       replaced(1, 7)},
  };
  ExpectReports(cases, std::size(cases));
}

TEST(ConvertFile, BlankRowsCarryNothingButTheCopyKeepsThem) {
  const Case cases[] = {
      {"pivot: no empty question, no empty encounter",
       "record_id,visit_date,question_name,option\nP1,D1,Q1,a\n,,,\n  , ,\t,\n", kEmptyMap,
       "record_id,visit_date,question_name,option,Q1\nP1,D1,,,a\n"},
      {"fold: no row of commas", "id,name,transaction_codes,,\n1,Ann,A,B,\n,,,,\n2,Bo,C,,\n",
       TextMap{{"id", "record_id"}},
       "id,name,transaction_codes\n1,Ann,\"\"\"A,B,\"\n2,Bo,\"\"\"C,,\"\n"},
      {"copy: kept as it is", "record_id,x\n,\n1,2\n", kEmptyMap, "record_id,x\n,\n1,2\n"},
      {"a blank row in the preamble still counts as a row searched",
       ",,\nrecord_id,question_name,option\nP1,Q1,a\n", kEmptyMap,
       "record_id,question_name,option,Q1\nP1,,,a\n"},
  };
  ExpectConversions(cases, std::size(cases));
}

TEST(ConvertFile, AShortQuestionnaireWithoutARecordIdIsConvertedToItsHeaderAlone) {
  const Case cases[] = {
      {"the search runs off the end: an empty header and nothing else",
       "Patient ID,question_name,option\nP1,Q1,a\nP2,Q2,b\n", kEmptyMap, "\n"},
      {"with the signature", "\xEF\xBB\xBFPatient ID,question_name,option\nP1,Q1,a\n", kEmptyMap,
       "\xEF\xBB\xBF\n"},
  };
  ExpectConversions(cases, std::size(cases));
}

TEST(ConvertFile, AnInputThatBeginsWithTheSignatureGivesAnOutputThatDoes) {
  const TextMap clinic = {{"patient id", "record_id"},
                          {"question", "question_name"},
                          {"answer", "option"},
                          {"codes", "transaction_codes"}};
  const Case cases[] = {
      {"copy, column map absent: ahead of the empty header line", "\xEF\xBB\xBFPatient ID,x\n1,2\n",
       std::nullopt, "\xEF\xBB\xBF\nPatient ID,x\n1,2\n"},
      {"copy: the first cell is read as if it were not there",
       "\xEF\xBB\xBF\"Patient ID\",x\n1,2\n", clinic, "\xEF\xBB\xBFPatient ID,x\n1,2\n"},
      {"fold", "\xEF\xBB\xBFPatient ID,Codes,\n1,A,B\n", clinic,
       "\xEF\xBB\xBFPatient ID,Codes\n1,\"\"\"A,B\"\n"},
      {"pivot", "\xEF\xBB\xBFPatient ID,Question,Answer\nP1,Q1,yes\n", clinic,
       "\xEF\xBB\xBFPatient ID,Question,Answer,Q1\nP1,,,yes\n"},
      {"the signature alone", "\xEF\xBB\xBF", clinic, "\xEF\xBB\xBF\n"},
      {"the signature on a later line is data", "x\n\xEF\xBB\xBFPatient ID\n", clinic, "\n"},
  };
  ExpectConversions(cases, std::size(cases));
}

}  // namespace
}  // namespace trellisk::convert
