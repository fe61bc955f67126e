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
using Feeds = PivotLayout::Feeds;

TEST(PivotLayoutTest, LaysOutTheQuestionColumnsAndTheFixedCells) {
  struct Case {
    const char* name;
    std::vector<std::string_view> header_row;
    std::vector<std::string_view> names;
    std::vector<std::string> questions;
    size_t want_header_width;
    std::map<std::string_view, size_t> want_index;
    // record_id, visit_date, patient_sex
    std::vector<size_t> want_fixed_columns;
    // What each named cell feeds.
    std::vector<Feeds> want_feeds;
  };
  const Case kCases[] = {
      {"questions follow the header",
       {"Patient ID", "Visit", "Sex", "Question", "Answer"},
       {"record_id", "visit_date", "patient_sex", "question_name", "option"},
       {"q1", "q2"},
       5,
       {{"q1", 5}, {"q2", 6}},
       {0, 1, 2},
       {Feeds::kRecordId, Feeds::kVisitDate, Feeds::kPatientSex, Feeds::kQuestion, Feeds::kOption}},
      {"a question named like a header column stands for its own column",
       {"a", "b", "c", "d"},
       {"x", "record_id", "x", "record_id"},
       {"x"},
       4,
       {{"x", 4}},
       {3, kNone, kNone},
       {Feeds::kNothing, Feeds::kRecordId, Feeds::kNothing, Feeds::kRecordId}},
      {"a question named like a fixed column takes the index, not the fixed cell",
       {"ID", "Date", "Q", "A"},
       {"record_id", "visit_date", "question_name", "option"},
       {"visit_date", "q"},
       4,
       {{"visit_date", 4}, {"q", 5}},
       {0, 1, kNone},
       {Feeds::kRecordId, Feeds::kVisitDate, Feeds::kQuestion, Feeds::kOption}},
      {"a named cell past the header's width feeds records but has no column",
       {"ID", "Q", "A"},
       {"record_id", "question_name", "option", "record_id"},
       {"q"},
       3,
       {{"q", 3}},
       {0, kNone, kNone},
       {Feeds::kRecordId, Feeds::kQuestion, Feeds::kOption, Feeds::kRecordId}},
      {"names are taken exactly",
       {"ID", "Q", "A"},
       {" record_id", "question_name ", "option"},
       {"q"},
       3,
       {{"q", 3}},
       {kNone, kNone, kNone},
       {Feeds::kNothing, Feeds::kNothing, Feeds::kOption}},
      {"no header row: names feed records, no column is there",
       {},
       {"record_id", "question_name"},
       {},
       0,
       {},
       {kNone, kNone, kNone},
       {Feeds::kRecordId, Feeds::kQuestion}},
  };
  for (const Case& c : kCases) {
    const csv::Row header_row = RowOf(c.header_row);
    const csv::Row names = RowOf(c.names);
    const PivotLayout layout = LayOutPivot(header_row, names, c.questions);
    EXPECT_EQ(layout.header_width, c.want_header_width) << c.name;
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
    EXPECT_EQ(layout.feeds, c.want_feeds) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::convert
