#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "support/memory_files.h"
#include "support/row_cells.h"
#include "text/utf8.h"

namespace trellisk::csv {
namespace {

using testing::Cells;

// Pieces that exercise quoting and white space, plus plain text.
const char* const kPieces[] = {
    "a",    "xyz", " ", "\t",  ",",    "\"",       "\"\"", "\r",           "\n",
    "\r\n", "\\",  ".", "\\.", "\xA0", "\xC2\xA0", "\xC2", "\xE3\x80\x80", "\xEF\xBB\xBF"};

std::string RandomCell(std::mt19937& rng) {
  std::string cell;
  const int pieces = std::uniform_int_distribution<int>(0, 6)(rng);
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  for (int i = 0; i < pieces; ++i) cell += kPieces[pick(rng)];
  if (std::uniform_int_distribution<int>(0, 40)(rng) == 0) cell += std::string(5000, 'L');
  return cell;
}

// What reading gives back for a written cell: a line break inside quotes
// always reads as one LF, so a CR right before an LF is lost.
std::string AsRead(const std::string& cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') continue;
    out += cell[i];
  }
  return out;
}

TEST(RoundTripTest, RowsOfOneWidthReadBackAsWritten) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    const size_t width = std::uniform_int_distribution<size_t>(1, 5)(rng);
    const size_t count = std::uniform_int_distribution<size_t>(1, 20)(rng);
    std::vector<std::vector<std::string>> rows;
    testing::MemoryOutputFile out;
    Writer writer(&out);
    for (size_t r = 0; r < count; ++r) {
      std::vector<std::string> cells;
      for (size_t c = 0; c < width; ++c) cells.push_back(RandomCell(rng));
      // A row of one empty cell writes an empty line, which reading skips.
      if (width == 1 && cells[0].empty()) cells[0].push_back('a');
      // A file that begins with the UTF-8 signature reads without it.
      if (r == 0 && cells[0].starts_with(text::kUtf8Signature)) cells[0].insert(0, 1, 'a');
      Row row;
      for (const std::string& cell : cells) row.push_back(cell);
      ASSERT_FALSE(writer.Write(row).present());
      for (std::string& cell : cells) cell = AsRead(cell);
      rows.push_back(std::move(cells));
    }
    ASSERT_FALSE(writer.Flush().present());

    const size_t chunk = std::uniform_int_distribution<size_t>(1, 5000)(rng);
    testing::MemoryInputFile in(out.data(), chunk);
    Reader reader(&in);
    Row row;
    for (size_t r = 0; r < rows.size(); ++r) {
      const ReadResult result = reader.Read(&row);
      ASSERT_EQ(result.status, ReadStatus::kRow) << "round " << round << ", row " << r;
      ASSERT_EQ(Cells(row), rows[r]) << "round " << round << ", row " << r << ", chunk " << chunk;
    }
    ASSERT_EQ(reader.Read(&row).status, ReadStatus::kEndOfInput) << "round " << round;
  }
}

}  // namespace
}  // namespace trellisk::csv
