// The CSV reader on any bytes: read whole and in chunks of varying sizes it
// gives the same records, a second pass after a rewind gives them again, the
// rows read come back unchanged through the writer (which writes the same
// bytes whichever way a row is given to it), and rows of one width written
// by the writer read back as written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "fuzz_support.h"
#include "platform/env.h"
#include "support/memory_files.h"
#include "support/row_cells.h"

namespace trellisk::fuzz {
namespace {

using testing::Cells;

// The rows as read, written again and read back, come out the same, except
// that a row of one empty cell writes an empty line, CR LF in a cell reads
// back as LF, and a signature that the output begins with is skipped.
void CheckRowsReadWriteBack(const std::vector<Record>& records) {
  testing::MemoryOutputFile out;
  csv::Writer writer(&out);
  // The same rows given cell by cell write the same bytes.
  testing::MemoryOutputFile out_cells;
  csv::Writer cells_writer(&out_cells);
  std::vector<std::vector<std::string>> expected;
  for (const Record& record : records) {
    const csv::Row& row = record.row;
    Check(!writer.Write(row).present(), "write");
    for (const std::string_view cell : row) cells_writer.WriteCell(cell);
    Check(!cells_writer.EndRecord().present(), "write cells");
    if (row.size() == 1 && (*row.begin()).empty()) continue;
    std::vector<std::string>& back = expected.emplace_back();
    for (const std::string_view cell : row) back.push_back(AsReadBack(cell));
  }
  Check(!writer.Flush().present(), "flush");
  Check(!cells_writer.Flush().present(), "flush");
  Check(out_cells.data() == out.data(), "a row and its cells write the same");

  ExpectSignatureSkipped(out.data(), &expected);
  testing::MemoryInputFile written(out.data());
  csv::Reader back_reader(&written);
  const std::vector<Record> back = ReadRecords(back_reader, out.data().size());
  Check(back.size() == expected.size(), "as many rows read back as read");
  for (size_t i = 0; i < back.size(); ++i) {
    Check(Cells(back[i].row) == expected[i], "a row read, written and read again is unchanged");
  }
}

void CheckReading(std::string_view data) {
  testing::MemoryInputFile whole_file{std::string(data)};
  csv::Reader whole(&whole_file);
  const std::vector<Record> expected = ReadRecords(whole, data.size());
  const int64_t lines = whole.line_count();

  testing::MemoryInputFile chunked_file(std::string(data), ChunkSizes(SeedOf(data)));
  csv::Reader chunked(&chunked_file, BufferSize(SeedOf(data)));
  Check(ReadRecords(chunked, data.size()) == expected,
        "chunked reads into a small buffer give the same records");
  Check(chunked.line_count() == lines, "chunked reads count the same lines");

  CheckRowsReadWriteBack(expected);

  // The end of input leaves the buffer empty: after a rewind the records
  // come again, line numbers carrying on.
  Check(!chunked.Rewind().present(), "rewind");
  std::vector<Record> again = ReadRecords(chunked, data.size());
  Check(again.size() == expected.size(), "a second pass gives as many records");
  for (size_t i = 0; i < again.size(); ++i) {
    Check(again[i].row == expected[i].row, "a second pass gives the same cells");
    Check(again[i].line == expected[i].line + lines, "a second pass carries the line count on");
    // The expected width carries on, and it is the first record's again.
    Check(again[i].status == expected[i].status, "a second pass keeps the width checks");
  }
}

constexpr size_t kMaxRoundTripCells = 1 << 16;

// Rows cut from the input: 0x1E ends a row and 0x1F a cell, every row made
// as wide as the first. Written and read back they come out as written,
// except that a row of one empty cell writes an empty line, which reading
// skips, CR LF inside a cell reads back as LF, and a signature that the
// output begins with is skipped.
void CheckRoundTrip(std::string_view data) {
  std::vector<std::vector<std::string>> rows;
  size_t width = 0;
  while (!data.empty()) {
    const size_t row_end = std::min(data.find('\x1e'), data.size());
    std::string_view rest = data.substr(0, row_end);
    data.remove_prefix(std::min(row_end + 1, data.size()));
    std::vector<std::string> cells;
    while (true) {
      const size_t cell_end = std::min(rest.find('\x1f'), rest.size());
      cells.emplace_back(rest.substr(0, cell_end));
      if (cell_end == rest.size()) break;
      rest.remove_prefix(cell_end + 1);
    }
    if (rows.empty()) width = cells.size();
    // Padding every row to a wide first row would grow with the square of
    // the input; the rows beyond this many cells add nothing new.
    if ((rows.size() + 1) * width > kMaxRoundTripCells) break;
    cells.resize(width);
    rows.push_back(std::move(cells));
  }

  testing::MemoryOutputFile out;
  csv::Writer writer(&out);
  std::vector<std::vector<std::string>> expected;
  for (const std::vector<std::string>& cells : rows) {
    csv::Row row;
    for (const std::string& cell : cells) row.push_back(cell);
    Check(!writer.Write(row).present(), "write");
    if (width == 1 && cells[0].empty()) continue;
    std::vector<std::string>& back = expected.emplace_back();
    for (const std::string& cell : cells) back.push_back(AsReadBack(cell));
  }
  Check(!writer.Flush().present(), "flush");
  ExpectSignatureSkipped(out.data(), &expected);

  testing::MemoryInputFile in(out.data(), ChunkSizes(SeedOf(out.data()) ^ 1));
  csv::Reader reader(&in, BufferSize(SeedOf(out.data())));
  const std::vector<Record> records = ReadRecords(reader, out.data().size());
  Check(records.size() == expected.size(), "as many rows read back as written");
  for (size_t i = 0; i < records.size(); ++i) {
    Check(records[i].status == csv::ReadStatus::kRow, "rows of one width read back without error");
    Check(Cells(records[i].row) == expected[i], "a row reads back as written");
  }
}

}  // namespace
}  // namespace trellisk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  trellisk::fuzz::CheckReading(input);
  trellisk::fuzz::CheckRoundTrip(input);
  return 0;
}
