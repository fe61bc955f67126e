// Whole files through the real program: what lands in outgoing for each
// kind of export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::kPrompt;
using testing::NoRecordIdLine;
using testing::NoticeLine;
using testing::NoticesAboveLine;
namespace notice = testing::notice;
using testing::SuccessLine;

struct ConvertCase {
  const char* name;
  const char* config;
  const char* input;
  const char* output;
  // The NOTICEs the console shows after the success line (what each says
  // after the name).
  std::vector<std::string> notices = {};
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// The map that renames the usual export headers.
constexpr char kClinicMap[] =
    R"({"questionnaireColumnMaps": {"patient id": "record_id", "sex": "patient_sex",
        "question": "question_name", "id": "record_id"}})";

const ConvertCase kCases[] = {
    // Plain copy.
    {"NoColumnMapCopiesEveryRow", "{}", "title\na,b\n  c,\"d,e\"\n", "\ntitle\na,b\nc,\"d,e\"\n"},
    {"HeaderBelowPreambleIsFoundAndCut", kClinicMap,
     "Clinic export\nPatient ID,Visit_Date ,Sex,,\nP1,2021-01-01,F,x,y\n",
     "Patient ID,Visit_Date ,Sex\nP1,2021-01-01,F,x,y\n"},
    {"BlankHeaderCellBetweenNamesStays", kClinicMap, "record_id,,name\n1,2,3\n",
     "record_id,,name\n1,2,3\n"},
    {"NoHeaderWithinTheRowsGivesAnEmptyLine",
     "{\"questionnaireColumnMaps\": {}}",
     "a,b\nc,d\n",
     "\n",
     {notice::kRowsBeforeHeaderLost}},
    {"EmptyFile", kClinicMap, "", "\n"},

    // Transaction-code folding.
    {"CodesSpillOver", kClinicMap, "id,name,transaction_codes,,\n1,Ann,A10,B20,C30\n",
     "id,name,transaction_codes\n1,Ann,\"\"\"A10,B20,C30\"\n"},
    {"OneCodeOnly", kClinicMap, "id,name,transaction_codes,,\n2,Bo,A10,,\n",
     "id,name,transaction_codes\n2,Bo,\"\"\"A10,,\"\n"},
    {"BlankCellBeforeCodeColumn", kClinicMap, "id,,transaction_codes\n7,x,A1\n",
     "id,,transaction_codes\n7,,\",x\"\"A1\"\n"},
    {"TwoCodeColumns", kClinicMap, "transaction_codes,id,transaction_codes\nA,5,B\n",
     "transaction_codes,id,transaction_codes\n,5,\"\"\"A\"\"B\"\n"},
    {"RecordEndingBeforeCodeColumn", kClinicMap, "id,name,transaction_codes\n9,Bo\n",
     "id,name,transaction_codes\n9,Bo,\n"},
    {"CellsBeyondTheHeaderSpillOver", kClinicMap, "id,transaction_codes\n1,A,B,C\n",
     "id,transaction_codes\n1,\"\"\"A,B,C\"\n"},

    // Questionnaire pivot.
    {"PivotOneRowPerEncounter",
     "{\"questionnaireColumnMaps\": {}}",
     "record_id,visit_date,patient_sex,question_name,option\n"
     "P1,D1,F,Q1,yes\nP1,D1,F,Q2,3\nP2,D2,M,Q1,no\nP1,D1,F,Q1,maybe\n",
     "record_id,visit_date,patient_sex,question_name,option,Q1,Q2\n"
     "P1,D1,F,,,maybe,3\nP2,D2,M,,,no,\n",
     {notice::AnswersReplaced("1 answer", 5)}},
    {"PivotUnderATitleLineAndRenamedHeader", kClinicMap,
     "Survey,,\nPatient ID,visit_date,Question,option\n"
     "P1 ,D1,\"Height, cm\",168\nP1,D1,Smoker,no\n",
     "Patient ID,visit_date,Question,option,\"Height, cm\",Smoker\nP1 ,D1,,,168,no\n"},
    {"PivotKeepsPatientAndDateApart", "{\"questionnaireColumnMaps\": {}}",
     "record_id,visit_date,question_name,option\nA-B,C,Q,1\nA,B-C,Q,2\n",
     "record_id,visit_date,question_name,option,Q\nA-B,C,,,1\nA,B-C,,,2\n"},
    {"PivotChosenByAPreambleCell",
     kClinicMap,
     "Question,x\nPatient ID,visit_date,patient_sex,option\nP1,D1,F,yes\n",
     "Patient ID,visit_date,patient_sex,option,\nP1,D1,F,,yes\n",
     {notice::kNoQuestionNameColumn}},

    // An export that begins with the UTF-8 signature (a byte-order mark).
    {"SignatureKeptByTheCopy", "{}",
     "\xEF\xBB\xBF"
     "a,b\nc,d\n",
     "\xEF\xBB\xBF\na,b\nc,d\n"},
    {"SignatureKeptByTheFold", kClinicMap, "\xEF\xBB\xBF\"Patient ID\",transaction_codes,\n1,A,B\n",
     "\xEF\xBB\xBFPatient ID,transaction_codes\n1,\"\"\"A,B\"\n"},
    {"SignatureKeptByThePivot", kClinicMap,
     "\xEF\xBB\xBF\"Patient ID\",visit_date,Question,option\nP1,D1,Q1,yes\n",
     "\xEF\xBB\xBFPatient ID,visit_date,Question,option,Q1\nP1,D1,,,yes\n"},
};

class Convert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Convert, WritesTheExpectedFileAndArchivesTheInput) {
  const ConvertCase& c = GetParam();
  Workspace ws(c.config);
  ws.Put("outgoing_questionnaire/in.csv", c.input);
  const RunOutcome run = RunTrellisk(ws);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string notices;
  for (const std::string& what : c.notices) notices += NoticeLine("in.csv", what);
  const std::string summary = notices.empty() ? "" : NoticesAboveLine(1, 1) + "\n";
  EXPECT_EQ(run.out, SuccessLine("in.csv") + notices + "\n" + summary + kPrompt);
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), c.output);
  EXPECT_EQ(ws.List("archive").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Run, Convert, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A questionnaire of a few rows whose patient column is not mapped to
// record_id: the header search runs off its end. It is converted to its
// (empty) header, said to have lost its answers, archived, and the run goes
// on to the next export.
TEST(Convert, ShortQuestionnaireWithoutRecordIdDoesNotStopTheRun) {
  Workspace ws(kClinicMap);
  ws.Put("outgoing_questionnaire/a.csv", "Patient,Question,option\nP1,Q1,yes\n");
  ws.Put("outgoing_questionnaire/b.csv", "record_id,x\n1,2\n");
  const RunOutcome run = RunTrellisk(ws);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string a = SuccessLine("a.csv") + NoticeLine("a.csv", notice::kAnswersLost) + "\n";
  const std::string b = SuccessLine("b.csv") + "\n";
  EXPECT_EQ(run.out,
            (run.out.starts_with(a) ? a + b : b + a) + NoticesAboveLine(1, 2) + "\n" + kPrompt);
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  EXPECT_EQ(ws.List("archive").size(), 2u);
  for (const std::string& output : ws.List("outgoing")) {
    EXPECT_EQ(ws.Read("outgoing/" + output),
              output.starts_with("a.csv") ? "\n" : "record_id,x\n1,2\n")
        << output;
  }
}

// A survey tool's export under the example workspace's column map, whose
// visit column is called "Visit Date" and whose tick-all-that-apply
// question gives one record per ticked option: every loss the pivot's rules
// cause is told, in order, and the output is as those rules make it.
TEST(Convert, SurveyExportIsToldEveryLossOfThePivot) {
  Workspace ws(R"({"questionnaireColumnMaps": {"patient id": "record_id", "visit": "visit_date",
                   "sex": "patient_sex", "question": "question_name", "answer": "option"}})");
  ws.Put("outgoing_questionnaire/survey.csv",
         "Patient ID,Visit Date,Sex,Site,Interviewer,Question,Answer,Comment\n"
         "P001,2026-11-02,F,North,A. Berg,Symptoms,Cough,\n"
         "P001,2026-11-02,F,North,A. Berg,Symptoms,Fever,\n"
         "P001,2026-11-02,F,North,A. Berg,Symptoms,Headache,\n"
         "P001,2026-11-02,F,North,A. Berg,Smoker,no,\n"
         "P002,2026-11-03,M,South,C. Dahl,Smoker,yes,\n"
         "P001,2026-11-30,F,North,C. Dahl,Symptoms,Cough,better now, thanks\n");
  const RunOutcome run = RunTrellisk(ws);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            SuccessLine("survey.csv") + NoticeLine("survey.csv", notice::kNoVisitDateColumn) +
                NoticeLine("survey.csv",
                           notice::ColumnsEmptied(
                               "\"Visit Date\", \"Site\", \"Interviewer\" and 1 more column")) +
                NoticeLine("survey.csv", notice::AnswersReplaced("3 answers", 3)) +
                NoticeLine("survey.csv", notice::RowsWiderThanHeader(1)) + "\n" +
                NoticesAboveLine(1, 1) + "\n" + kPrompt);
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]),
            "Patient ID,Visit Date,Sex,Site,Interviewer,Question,Answer,Comment,Symptoms,Smoker\n"
            "P001,,F,,,,,,Cough,no\n"
            "P002,,M,,,,,,,yes\n");
  EXPECT_EQ(ws.List("archive").size(), 1u);
}

}  // namespace
}  // namespace trellisk::e2e
