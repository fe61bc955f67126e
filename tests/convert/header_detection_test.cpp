#include "convert/header_detection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configparser/text_map.h"
#include "csv/reader.h"
#include "csv/row.h"
#include "support/fake_env.h"
#include "support/memory_files.h"
#include "support/row_cells.h"

namespace trellisk::convert {
namespace {

using configparser::TextMap;
using Cells = std::vector<std::string>;

struct Case {
  const char* name;
  const char* input;
  std::optional<TextMap> column_map;
  Cells header_row;
  Cells transformed_header_row;
  size_t nonblank_header_count;
  int row_with_header;
  bool patient_id_exists;
  bool questionnaire_file;
  bool transaction_code_file;
  const char* next_row_first_cell;  // nullptr: the reader is at the end of input
};

const TextMap kEmptyMap;

TEST(DetectHeader, FindsNormalisesAndClassifies) {
  const TextMap clinic = {{"patient id", "record_id"}, {"sex", "patient_sex"}};
  const Case cases[] = {
      {"title line above a renamed header",
       "Clinic export\nPatient ID,Visit_Date ,Sex,,\n1,D,F,,\n",
       clinic,
       {"Patient ID", "Visit_Date ", "Sex"},
       {"record_id", "visit_date", "patient_sex", "", ""},
       3,
       2,
       true,
       false,
       false,
       "1"},
      {"header in the first row",
       "record_id\nx\n",
       kEmptyMap,
       {"record_id"},
       {"record_id"},
       1,
       1,
       true,
       false,
       false,
       "x"},
      {"column map absent: nothing read",
       "record_id\nx\n",
       std::nullopt,
       {},
       {},
       0,
       0,
       false,
       false,
       false,
       "record_id"},
      {"empty file", "", kEmptyMap, {}, {}, 0, 1, false, false, false, nullptr},
      {"five rows without record_id: names and flags of all rows stay",
       "question_name\na\nb\nc\nX , Transaction_Codes\n",
       kEmptyMap,
       {},
       {"x", "transaction_codes"},
       0,
       6,
       false,
       true,
       true,
       nullptr},
      {"11th row taken whatever it holds",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n,h,\nrecord_id\n",
       kEmptyMap,
       {"", "h"},
       {"", "h", ""},
       1,
       11,
       false,
       false,
       false,
       "record_id"},
      {"blank cell between named cells stays, trailing ones drop",
       "record_id,,name,,\n",
       kEmptyMap,
       {"record_id", "", "name"},
       {"record_id", "", "name", "", ""},
       2,
       1,
       true,
       false,
       false,
       nullptr},
      {"cells are trimmed and lower-cased before the lookup",
       "\" Record_ID \",QUESTION_NAME\n",
       kEmptyMap,
       {" Record_ID ", "QUESTION_NAME"},
       {"record_id", "question_name"},
       2,
       1,
       true,
       true,
       false,
       nullptr},
      {"map values are taken as they are and looked up once",
       "a\nrecord_id,c\n",
       TextMap{{"a", "b"}, {"b", "record_id"}, {"c", " Question_Name"}},
       {"record_id", "c"},
       {"record_id", " Question_Name"},
       2,
       2,
       true,
       false,
       false,
       nullptr},
      {"empty map value keeps the name; an upper-case key never applies",
       "record_id,Patient ID,Sex\n",
       TextMap{{"patient id", ""}, {"Sex", "record_id"}},
       {"record_id", "Patient ID", "Sex"},
       {"record_id", "patient id", "sex"},
       3,
       1,
       true,
       false,
       false,
       nullptr},
      {"empty key names every blank cell, which still counts as blank",
       "record_id, ,x,\n",
       TextMap{{"", "transaction_codes"}},
       {"record_id", "", "x"},
       {"record_id", "transaction_codes", "x", "transaction_codes"},
       2,
       1,
       true,
       false,
       true,
       nullptr},
  };
  for (const Case& c : cases) {
    testing::FakeEnv env;
    testing::MemoryInputFile input(c.input);
    csv::Reader reader(&input);
    SearchedRows searched;
    const HeaderDetection d = DetectHeader(env, reader, c.column_map, &searched);
    EXPECT_EQ(testing::Cells(d.headerRow), c.header_row) << c.name;
    EXPECT_EQ(testing::Cells(d.transformedHeaderRow), c.transformed_header_row) << c.name;
    EXPECT_EQ(d.nonblankHeaderCount, c.nonblank_header_count) << c.name;
    EXPECT_EQ(d.rowWithHeader, c.row_with_header) << c.name;
    EXPECT_EQ(d.patientIdExists, c.patient_id_exists) << c.name;
    EXPECT_EQ(d.questionnaireFile, c.questionnaire_file) << c.name;
    EXPECT_EQ(d.transactionCodeFile, c.transaction_code_file) << c.name;
    csv::Row next;
    const csv::ReadResult result = reader.Read(&next);
    if (c.next_row_first_cell == nullptr) {
      EXPECT_EQ(result.status, csv::ReadStatus::kEndOfInput) << c.name;
    } else {
      ASSERT_NE(result.status, csv::ReadStatus::kEndOfInput) << c.name;
      EXPECT_EQ(*next.begin(), c.next_row_first_cell) << c.name;
    }
  }
}

}  // namespace
}  // namespace trellisk::convert
