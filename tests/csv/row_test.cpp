#include "csv/row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_cells.h"

namespace trellisk::csv {
namespace {

using testing::Cells;
using CellList = std::vector<std::string>;

TEST(RowTest, HoldsCellsInOrder) {
  Row row{"abc", "", "d,e"};
  EXPECT_EQ(Cells(row), (CellList{"abc", "", "d,e"}));
  EXPECT_EQ(row, (Row{"abc", "", "d,e"}));
  EXPECT_FALSE(row == (Row{"abc", "d,e", ""}));
  EXPECT_FALSE(row == (Row{"ab", "c", "d,e"}));
  EXPECT_FALSE(row == (Row{"abc", ""}));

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
  Row moved = std::move(original);
  EXPECT_EQ(Cells(moved), CellList{"z"});
}

// Cells of every length class (a length byte up to 254, a long cell from
// 255 on, its length taken in turn as the row is walked) in rows of many of
// them: walked and cut anywhere, a row gives back what it was given.
TEST(RowTest, WalksIndexesAndCutsRowsOfAnyWidthAndCellLength) {
  const size_t lengths[] = {0, 1, 254, 255, 256, 3, 70000, 2};
  for (size_t width : {0, 1, 63, 64, 65, 128, 200}) {
    CellList cells;
    for (size_t i = 0; i < width; ++i) {
      cells.push_back(
          std::string(lengths[i % std::size(lengths)], static_cast<char>('a' + i % 26)));
    }
    Row row;
    for (const std::string& cell : cells) row.push_back(cell);
    SCOPED_TRACE("width " + std::to_string(width));
    ASSERT_EQ(row.size(), width);
    EXPECT_EQ(Cells(row), cells);
    size_t bytes = 0;
    for (const std::string& cell : cells) bytes += cell.size() + 1;
    EXPECT_EQ(row.stored(), bytes);  // one byte a cell besides its own

    // Cut before short cells and before long ones of 255, 256 and 70000
    // bytes (3, 4, 6).
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{6}, size_t{63}, size_t{64},
                     size_t{65}, width + 1}) {
      Row cut = row;
      cut.Truncate(n);
      CellList kept(cells.begin(), cells.begin() + std::min(n, width));
      EXPECT_EQ(Cells(cut), kept) << "cut to " << n;
      // The cut row goes on as any other, its long cells found after the cut.
      for (size_t i = 0; i < 70; ++i) {
        kept.push_back(std::string(i % 2 == 0 ? 300 : 1, 'z'));
        cut.push_back(kept.back());
      }
      EXPECT_EQ(Cells(cut), kept) << "cut to " << n << ", then filled";
    }
  }
}

}  // namespace
}  // namespace trellisk::csv
