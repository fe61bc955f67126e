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
  const size_t at = row.AppendBytes("ab");
  row.AppendBytes("c");
  row.AddCell(at, 3);
  row.AddCell(at, 0);  // an empty cell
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

TEST(RowTest, CellsAreRunsOfTheStoredText) {
  Row row;
  const size_t at = row.AppendBytes("id, \"x\"\n");
  row.AddCell(at, 2);
  row.AddCell(at + 5, 1);  // the bytes between are no cell's
  row.push_back("z");
  row.AddCell(at + 1, 1);  // cells may share bytes
  EXPECT_EQ(Cells(row), (CellList{"id", "x", "z", "d"}));
  const Row copy = row;
  EXPECT_EQ(Cells(copy), (CellList{"id", "x", "z", "d"}));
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
