#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/no_position.h"
#include "convert/pivot_questionnaire.h"
#include "csv/row.h"

namespace trellisk::convert {
namespace {

csv::Row RowOf(const std::vector<std::string_view>& cells) {
  csv::Row row;
  for (const std::string_view cell : cells) row.push_back(cell);
  return row;
}

constexpr size_t kNone = kNoPosition;

TEST(PivotLayoutTest, LaysOutTheHeaderTheIndexAndTheFixedCells) {
  struct Case {
    const char* name;
    std::vector<std::string_view> header_row;
    std::vector<std::string_view> names;
    std::vector<std::string> questions;
    std::vector<std::string_view> want_header;
    std::map<std::string_view, size_t> want_index;
    // record_id, visit_date, patient_sex
    std::vector<size_t> want_fixed_columns;
    // record_id, visit_date, patient_sex, question_name, option
    std::vector<std::vector<size_t>> want_cells;
  };
  const Case kCases[] = {
      {"questions follow the header",
       {"Patient ID", "Visit", "Sex", "Question", "Answer"},
       {"record_id", "visit_date", "patient_sex", "question_name", "option"},
       {"q1", "q2"},
       {"Patient ID", "Visit", "Sex", "Question", "Answer", "q1", "q2"},
       {{"record_id", 0},
        {"visit_date", 1},
        {"patient_sex", 2},
        {"question_name", 3},
        {"option", 4},
        {"q1", 5},
        {"q2", 6}},
       {0, 1, 2},
       {{0}, {1}, {2}, {3}, {4}}},
      {"a name stands for its last position",
       {"a", "b", "c", "d"},
       {"x", "record_id", "x", "record_id"},
       {"x"},
       {"a", "b", "c", "d", "x"},
       {{"x", 4}, {"record_id", 3}},
       {3, kNone, kNone},
       {{3, 1}, {}, {}, {}, {}}},
      {"a question named like a fixed column takes the index, not the fixed cell",
       {"ID", "Date", "Q", "A"},
       {"record_id", "visit_date", "question_name", "option"},
       {"visit_date", "q"},
       {"ID", "Date", "Q", "A", "visit_date", "q"},
       {{"record_id", 0}, {"visit_date", 4}, {"question_name", 2}, {"option", 3}, {"q", 5}},
       {0, 1, kNone},
       {{0}, {1}, {}, {2}, {3}}},
      {"a named cell past the header's width feeds records but has no column",
       {"ID", "Q", "A"},
       {"record_id", "question_name", "option", "record_id"},
       {"q"},
       {"ID", "Q", "A", "q"},
       {{"record_id", 0}, {"question_name", 1}, {"option", 2}, {"q", 3}},
       {0, kNone, kNone},
       {{3, 0}, {}, {}, {1}, {2}}},
      {"names are taken exactly",
       {"ID", "Q", "A"},
       {" record_id", "question_name ", "option"},
       {"q"},
       {"ID", "Q", "A", "q"},
       {{" record_id", 0}, {"question_name ", 1}, {"option", 2}, {"q", 3}},
       {kNone, kNone, kNone},
       {{}, {}, {}, {}, {2}}},
      {"no header row: names feed records, no column is there",
       {},
       {"record_id", "question_name"},
       {},
       {},
       {},
       {kNone, kNone, kNone},
       {{0}, {}, {}, {1}, {}}},
  };
  for (const Case& c : kCases) {
    const csv::Row header_row = RowOf(c.header_row);
    const csv::Row names = RowOf(c.names);
    const PivotLayout layout = LayOutPivot(header_row, names, c.questions);
    EXPECT_EQ(layout.header, c.want_header) << c.name;
    const std::map<std::string_view, size_t> index(layout.headerIndex.begin(),
                                                   layout.headerIndex.end());
    EXPECT_EQ(index, c.want_index) << c.name;
    for (const auto& [name, position] : c.want_index) {
      EXPECT_EQ(layout.ColumnOf(name), position) << c.name << ": " << name;
    }
    EXPECT_EQ(layout.ColumnOf("absent"), kNone) << c.name;
    EXPECT_EQ((std::vector<size_t>{layout.record_id_column, layout.visit_date_column,
                                   layout.patient_sex_column}),
              c.want_fixed_columns)
        << c.name;
    EXPECT_EQ((std::vector<std::vector<size_t>>{layout.record_id_cells, layout.visit_date_cells,
                                                layout.patient_sex_cells, layout.question_cells,
                                                layout.option_cells}),
              c.want_cells)
        << c.name;
    EXPECT_EQ(layout.named_width, names.size()) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::convert
