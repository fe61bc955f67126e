#include "csv/row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv_test_util.h"

namespace trellisk::csv {
namespace {

using CellList = std::vector<std::string>;

TEST(RowTest, BuildsCellsFromPiecesAndWholeTexts) {
  Row row;
  row.AppendToCell("ab");
  row.AppendToCell('c');
  row.EndCell();
  row.EndCell();  // an empty cell
  row.push_back("d,e");
  EXPECT_EQ(Cells(row), (CellList{"abc", "", "d,e"}));
  EXPECT_EQ(row, (Row{"abc", "", "d,e"}));
  EXPECT_FALSE(row == (Row{"abc", "d,e", ""}));
  EXPECT_FALSE(row == (Row{"ab", "c", "d,e"}));

  row.clear();
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(row, Row{});
  row.push_back("");
  EXPECT_EQ(Cells(row), CellList{""});
  EXPECT_FALSE(row == Row{});
}

TEST(RowTest, CopyIsIndependentOfTheOriginal) {
  Row original{"x", "y"};
  const Row copy = original;
  original.clear();
  original.push_back("z");
  EXPECT_EQ(Cells(copy), (CellList{"x", "y"}));
}

}  // namespace
}  // namespace trellisk::csv
