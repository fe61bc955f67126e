/*
 * Checks Row as stored text plus a list of cells, each a run of bytes given by start and length.
 * AppendBytes returns where its bytes begin, AddCell marks a run there, and push_back adds a whole
 * text as one cell. Equality, truncating, reserving and copying are covered as well.
 */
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
  // Both rows hold the bytes abcd,e but split them differently, so equality must compare the
  // cells' bounds too.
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
  // Offset 5 is the x, after i, d, comma, space and quote.
  row.AddCell(at + 5, 1);  // the bytes between are no cell's
  row.push_back("z");
  row.AddCell(at + 1, 1);  // cells may share bytes
  EXPECT_EQ(Cells(row), (CellList{"id", "x", "z", "d"}));
  const Row copy = row;
  EXPECT_EQ(Cells(copy), (CellList{"id", "x", "z", "d"}));

  // Cut to fewer cells, the rest keep their text and new ones follow them.
  row.Truncate(5);
  EXPECT_EQ(Cells(row), (CellList{"id", "x", "z", "d"}));
  row.Truncate(2);
  EXPECT_EQ(Cells(row), (CellList{"id", "x"}));
  row.push_back("w");
  EXPECT_EQ(Cells(row), (CellList{"id", "x", "w"}));
  row.Truncate(0);
  EXPECT_TRUE(row.empty());
}

TEST(RowTest, ReserveMakesRoomAndKeepsTheCells) {
  Row row{"ab", "c"};
  row.Reserve(100, 50);
  EXPECT_EQ(Cells(row), (CellList{"ab", "c"}));
  // Room for 50 more cells on top of the two present makes 52.
  EXPECT_GE(row.run_capacity(), 52u);
  const size_t capacity = row.run_capacity();
  for (int i = 0; i < 50; ++i) row.push_back("0123456789");
  EXPECT_EQ(row.run_capacity(), capacity);  // filled without growing
  EXPECT_EQ(row.size(), 52u);
  EXPECT_EQ(row[51], "0123456789");
}

TEST(RowTest, CopyIsIndependentOfTheOriginal) {
  Row original{"x", "y"};
  const Row copy = original;
  // Changing the original must not reach text the copy still uses.
  original.clear();
  original.push_back("z");
  EXPECT_EQ(Cells(copy), (CellList{"x", "y"}));
}

}  // namespace
}  // namespace trellisk::csv
