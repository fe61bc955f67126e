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
  Cells header_row = {};
  Cells transformed_header_row = {};
  size_t nonblank_header_count = 0;
  int row_with_header = 0;
  bool patient_id_exists = false;
  bool questionnaire_file = false;
  bool transaction_code_file = false;
  const char* next_row_first_cell = nullptr;  // nullptr: the reader is at the end of input
};

const TextMap kEmptyMap;

TEST(DetectHeader, FindsNormalisesAndClassifies) {
  const TextMap clinic = {{"patient id", "record_id"}, {"sex", "patient_sex"}};
  const Case cases[] = {
      {.name = "title line above a renamed header",
       .input = "Clinic export\nPatient ID,Visit_Date ,Sex,,\n1,D,F,,\n",
       .column_map = clinic,
       .header_row = {"Patient ID", "Visit_Date ", "Sex"},
       .transformed_header_row = {"record_id", "visit_date", "patient_sex", "", ""},
       .nonblank_header_count = 3,
       .row_with_header = 2,
       .patient_id_exists = true,
       .next_row_first_cell = "1"},
      {.name = "header in the first row",
       .input = "record_id\nx\n",
       .column_map = kEmptyMap,
       .header_row = {"record_id"},
       .transformed_header_row = {"record_id"},
       .nonblank_header_count = 1,
       .row_with_header = 1,
       .patient_id_exists = true,
       .next_row_first_cell = "x"},
      {.name = "column map absent: nothing read",
       .input = "record_id\nx\n",
       .column_map = std::nullopt,
       .row_with_header = 0,
       .next_row_first_cell = "record_id"},
      {.name = "empty file", .input = "", .column_map = kEmptyMap, .row_with_header = 1},
      {.name = "five rows without record_id: names and flags of all rows stay",
       .input = "question_name\na\nb\nc\nX , Transaction_Codes\n",
       .column_map = kEmptyMap,
       .transformed_header_row = {"x", "transaction_codes"},
       .row_with_header = 6,
       .questionnaire_file = true,
       .transaction_code_file = true},
      {.name = "11th row taken whatever it holds",
       .input = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n,h,\nrecord_id\n",
       .column_map = kEmptyMap,
       .header_row = {"", "h"},
       .transformed_header_row = {"", "h", ""},
       .nonblank_header_count = 1,
       .row_with_header = 11,
       .next_row_first_cell = "record_id"},
      {.name = "blank cell between named cells stays, trailing ones drop",
       .input = "record_id,,name,,\n",
       .column_map = kEmptyMap,
       .header_row = {"record_id", "", "name"},
       .transformed_header_row = {"record_id", "", "name", "", ""},
       .nonblank_header_count = 2,
       .row_with_header = 1,
       .patient_id_exists = true},
      {.name = "cells are trimmed and lower-cased before the lookup",
       .input = "\" Record_ID \",QUESTION_NAME\n",
       .column_map = kEmptyMap,
       .header_row = {" Record_ID ", "QUESTION_NAME"},
       .transformed_header_row = {"record_id", "question_name"},
       .nonblank_header_count = 2,
       .row_with_header = 1,
       .patient_id_exists = true,
       .questionnaire_file = true},
      {.name = "map values are taken as they are and looked up once",
       .input = "a\nrecord_id,c\n",
       .column_map = TextMap{{"a", "b"}, {"b", "record_id"}, {"c", " Question_Name"}},
       .header_row = {"record_id", "c"},
       .transformed_header_row = {"record_id", " Question_Name"},
       .nonblank_header_count = 2,
       .row_with_header = 2,
       .patient_id_exists = true},
      {.name = "empty map value keeps the name; an upper-case key never applies",
       .input = "record_id,Patient ID,Sex\n",
       .column_map = TextMap{{"patient id", ""}, {"Sex", "record_id"}},
       .header_row = {"record_id", "Patient ID", "Sex"},
       .transformed_header_row = {"record_id", "patient id", "sex"},
       .nonblank_header_count = 3,
       .row_with_header = 1,
       .patient_id_exists = true},
      {.name = "empty key names every blank cell, which still counts as blank",
       .input = "record_id, ,x,\n",
       .column_map = TextMap{{"", "transaction_codes"}},
       .header_row = {"record_id", "", "x"},
       .transformed_header_row = {"record_id", "transaction_codes", "x", "transaction_codes"},
       .nonblank_header_count = 2,
       .row_with_header = 1,
       .patient_id_exists = true,
       .transaction_code_file = true},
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
