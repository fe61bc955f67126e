#include "csv/writer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "support/memory_files.h"

namespace trellisk::csv {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;

// Writes `cells` as one record, a cell at a time.
const Error& WriteRecord(Writer& writer, std::span<const std::string_view> cells) {
  for (const std::string_view cell : cells) writer.WriteCell(cell);
  return writer.EndRecord();
}

// The cells of one record and its exact text, line end included.
struct WriteCase {
  const char* name;
  std::vector<std::string_view> cells;
  std::string_view want;
};

// A cell is quoted if it contains a comma, quote, CR or LF, starts with white space, or is exactly
// a backslash and a dot. Inside the quotes only a quote changes, by being doubled: e, quote, f has
// 3 bytes and is written as 6. No cells and one empty cell both give a bare LF.
const WriteCase kWriteCases[] = {
    {"each quoting reason",
     {"a", "", " b", "c,d", "e\"f", "g\nh", "\\.", "x "},
     "a,,\" b\",\"c,d\",\"e\"\"f\",\"g\nh\",\"\\.\",x \n"},
    {"CR is written unchanged", {"a\rb"}, "\"a\rb\"\n"},
    {"CR LF is written unchanged", {"a\r\nb", "c"}, "\"a\r\nb\",c\n"},
    {"only the exact two characters \\. are quoted", {"\\.x", "x\\.", "\\"}, "\\.x,x\\.,\\\n"},
    {"a lone quote", {"\""}, "\"\"\"\"\n"},
    {"quotes at both ends", {"\"a\"", "b"}, "\"\"\"a\"\"\",b\n"},
    {"leading white space in UTF-8 form is quoted",
     {"\xE3\x80\x80x", "\tx", "\xC2\x85", "\xC2\xA0"},
     "\"\xE3\x80\x80x\",\"\tx\",\"\xC2\x85\",\"\xC2\xA0\"\n"},
    {"other leading bytes are not",
     {"\xA0x", "\xC2", "\xE2\x80\x8Bx", "\xEF\xBB\xBFx", "\xE3\x80"},
     "\xA0x,\xC2,\xE2\x80\x8Bx,\xEF\xBB\xBFx,\xE3\x80\n"},
    {"trailing white space alone is not quoted", {"x\t", "y\xE3\x80\x80"}, "x\t,y\xE3\x80\x80\n"},
    {"no cells", {}, "\n"},
    {"one empty cell", {""}, "\n"},
    {"two empty cells", {"", ""}, ",\n"},
};

TEST(WriterTest, WritesEveryCase) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    Row row;
    for (std::string_view cell : c.cells) row.push_back(cell);

    MemoryOutputFile from_cells;
    Writer cells_writer(&from_cells);
    EXPECT_FALSE(WriteRecord(cells_writer, c.cells).present());
    EXPECT_FALSE(cells_writer.Flush().present());
    EXPECT_EQ(from_cells.data(), c.want);

    MemoryOutputFile from_row;
    Writer row_writer(&from_row);
    EXPECT_FALSE(row_writer.Write(row).present());
    EXPECT_FALSE(row_writer.Flush().present());
    EXPECT_EQ(from_row.data(), c.want);
  }
}

// A cell too long for the buffer goes out in pieces, by the same rule.
TEST(WriterTest, LongCellsFollowTheQuotingRule) {
  const std::string x(5000, 'x');
  struct Case {
    const char* name;
    std::string cell;
    std::string want;
  };
  const Case cases[] = {
      {"plain", x, x},
      {"a quote inside", x + "\"" + x, "\"" + x + "\"\"" + x + "\""},
      {"quotes at both ends", "\"" + x + "\"", "\"\"\"" + x + "\"\"\""},
      {"leading white space", " " + x, "\" " + x + "\""},
      {"a comma at the end", x + ",", "\"" + x + ",\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryOutputFile file;
    Writer writer(&file);
    const std::string_view cells[] = {"a", c.cell, "b"};
    ASSERT_FALSE(WriteRecord(writer, cells).present());
    ASSERT_FALSE(writer.Flush().present());
    EXPECT_EQ(file.data(), "a," + c.want + ",b\n");
  }
}

// Written back to back without a flush, the cases start at every offset of
// the buffer, so each one also meets a nearly full buffer.
TEST(WriterTest, RowsAcrossTheBufferEndWriteTheSame) {
  MemoryOutputFile file;
  Writer writer(&file);
  std::string want;
  for (size_t filler = 1; filler <= 200; ++filler) {
    ASSERT_FALSE(writer.Write(Row{std::string(filler, 'f')}).present());
    want += std::string(filler, 'f') + "\n";
    for (const WriteCase& c : kWriteCases) {
      Row row;
      for (std::string_view cell : c.cells) row.push_back(cell);
      ASSERT_FALSE(WriteRecord(writer, c.cells).present());
      ASSERT_FALSE(writer.Write(row).present());
      want.append(c.want).append(c.want);
    }
  }
  ASSERT_FALSE(writer.Flush().present());
  EXPECT_EQ(file.data(), want);
  EXPECT_GT(file.writes(), 10);
}

// A record given cell by cell comes out as the same cells written as a Row,
// also for rows the reader made. Back to back without a flush, so
// that every record also meets the buffer's end.
TEST(WriterTest, RecordsGivenAsCellsComeOutAsRows) {
  std::vector<Row> rows;
  for (const WriteCase& c : kWriteCases) {
    Row row;
    for (std::string_view cell : c.cells) row.push_back(cell);
    rows.push_back(row);
  }
  MemoryInputFile input("a,b,c\nx\"y,z\np\rq,r,s\nlong cell,with-no,quote");
  Reader reader(&input);
  for (Row row; reader.Read(&row).status != ReadStatus::kEndOfInput;) rows.push_back(row);

  MemoryOutputFile whole_file;
  Writer whole(&whole_file);
  MemoryOutputFile pieces_file;
  Writer pieces(&pieces_file);
  std::vector<std::string_view> cells;
  for (size_t filler = 1; filler <= 400; ++filler) {
    const Row filler_row{std::string(filler, 'f')};
    ASSERT_FALSE(whole.Write(filler_row).present());
    ASSERT_FALSE(pieces.Write(filler_row).present());
    for (const Row& row : rows) {
      ASSERT_FALSE(whole.Write(row).present());
      cells.clear();
      for (const std::string_view cell : row) cells.push_back(cell);
      ASSERT_FALSE(WriteRecord(pieces, cells).present());
    }
  }
  ASSERT_FALSE(whole.Flush().present());
  ASSERT_FALSE(pieces.Flush().present());
  EXPECT_EQ(pieces_file.data(), whole_file.data());
  EXPECT_GT(pieces_file.writes(), 10);
}

// The check for quote-forcing bytes looks at several bytes at once, so each
// byte is tried at every position of cells of many lengths.
TEST(WriterTest, QuotesForAForcingByteAtAnyPosition) {
  std::vector<size_t> lengths = {62, 63, 64, 65, 127, 128, 129, 200};
  for (size_t length = 1; length <= 40; ++length) lengths.push_back(length);
  for (const size_t length : lengths) {
    const std::string plain(length, 'p');
    MemoryOutputFile plain_file;
    Writer plain_writer(&plain_file);
    ASSERT_FALSE(plain_writer.Write(Row{plain}).present());
    ASSERT_FALSE(plain_writer.Flush().present());
    EXPECT_EQ(plain_file.data(), plain + "\n");
    for (size_t at = 0; at < length; ++at) {
      for (char forcing : {',', '"', '\r', '\n'}) {
        std::string cell = plain;
        cell[at] = forcing;
        std::string quoted = cell;  // inside the quotes
        if (forcing == '"') quoted.insert(at, 1, '"');
        const std::string want = "\"" + quoted + "\"\n";
        // As a row, as cells after a plain cell and after one that opens
        // with a quote, and behind a quote of its own.
        MemoryOutputFile file;
        Writer writer(&file);
        ASSERT_FALSE(writer.Write(Row{"a", cell}).present());
        const std::string_view after_plain[] = {"a", cell};
        ASSERT_FALSE(WriteRecord(writer, after_plain).present());
        const std::string_view after_quoted[] = {"\"", cell};
        ASSERT_FALSE(WriteRecord(writer, after_quoted).present());
        const std::string opened = "\"" + cell;
        const std::string_view behind_quote[] = {opened};
        ASSERT_FALSE(WriteRecord(writer, behind_quote).present());
        ASSERT_FALSE(writer.Flush().present());
        EXPECT_EQ(file.data(),
                  "a," + want + "a," + want + "\"\"\"\"," + want + "\"\"\"" + quoted + "\"\n")
            << "length " << length << ", byte " << int{forcing} << " at " << at;
      }
      // Bytes close to the forcing ones, which a test of several bytes at
      // once might take for them, are written as they are.
      for (char near : {'\x01', '\x0E', '!', '#', '+', '-', '\xA2', '\xAC'}) {
        std::string cell = plain;
        cell[at] = near;
        MemoryOutputFile file;
        Writer writer(&file);
        ASSERT_FALSE(writer.Write(Row{"a", cell}).present());
        ASSERT_FALSE(writer.Flush().present());
        EXPECT_EQ(file.data(), "a," + cell + "\n")
            << "length " << length << ", byte " << int{near} << " at " << at;
      }
    }
  }
}

// A record without cells ends in an empty line wherever it stands: after
// the signature, after a flush, and after a record whose last cell is empty.
TEST(WriterTest, ARecordWithoutCellsIsAnEmptyLine) {
  MemoryOutputFile file;
  Writer writer(&file);
  writer.WriteSignature();
  ASSERT_FALSE(writer.EndRecord().present());
  ASSERT_FALSE(writer.Flush().present());
  ASSERT_FALSE(writer.EndRecord().present());
  ASSERT_FALSE(writer.Write(Row{"a", ""}).present());
  ASSERT_FALSE(writer.EndRecord().present());
  ASSERT_FALSE(writer.Flush().present());
  EXPECT_EQ(file.data(), "\xEF\xBB\xBF\n\na,\n\n");
}

TEST(WriterTest, BytesReachTheFileOnFlushOrWhenTheBufferFills) {
  MemoryOutputFile file;
  Writer writer(&file);
  ASSERT_FALSE(writer.Write(Row{"a", "b"}).present());
  ASSERT_FALSE(writer.Write(Row{"c"}).present());
  // Both records fit in the buffer, so the file has not been touched yet.
  EXPECT_EQ(file.writes(), 0);
  ASSERT_FALSE(writer.Flush().present());
  EXPECT_EQ(file.data(), "a,b\nc\n");
  EXPECT_EQ(file.writes(), 1);
  ASSERT_FALSE(writer.Flush().present());
  EXPECT_EQ(file.writes(), 1);  // nothing buffered, nothing written

  // A quoted cell of 5000 quotes doubles to 10002 bytes.
  const std::string quotes(5000, '"');
  ASSERT_FALSE(writer.Write(Row{"x", quotes}).present());
  // With x, the comma and the LF the record has 10005 bytes. Two buffers go out during Write,
  // after the one write above, and Flush sends the rest as the fourth.
  EXPECT_EQ(file.writes(), 3);  // two full buffers
  ASSERT_FALSE(writer.Flush().present());
  EXPECT_EQ(file.data(), "a,b\nc\nx,\"" + std::string(10000, '"') + "\"\n");
  EXPECT_EQ(file.writes(), 4);
}

TEST(WriterTest, WriteFailureIsStickyAndWritesNothingMore) {
  MemoryOutputFile file(/*capacity=*/5);
  Writer writer(&file);
  ASSERT_FALSE(writer.Write(Row{"abc", "def"}).present());
  const Error flushed = writer.Flush();
  ASSERT_TRUE(flushed.present());
  EXPECT_EQ(flushed.text(), "write memory: no space left on device");
  EXPECT_EQ(file.data(), "abc,d");  // what the full disk took
  const int writes = file.writes();

  const Error written = writer.Write(Row{"x"});
  ASSERT_TRUE(written.present());
  EXPECT_EQ(written.text(), "write memory: no space left on device");
  const std::string_view parts[] = {"y", "z"};
  EXPECT_EQ(WriteRecord(writer, parts).text(), "write memory: no space left on device");
  const Error flushed_again = writer.Flush();
  ASSERT_TRUE(flushed_again.present());
  EXPECT_EQ(flushed_again.text(), "write memory: no space left on device");
  EXPECT_EQ(file.writes(), writes);
  EXPECT_EQ(file.data(), "abc,d");
}

TEST(WriterTest, WriteReportsAFailureOfTheRecordsCells) {
  MemoryOutputFile file(/*capacity=*/100);
  Writer writer(&file);
  const std::string long_cell(5000, 'x');
  const std::string_view cells[] = {"a", long_cell};
  const Error error = WriteRecord(writer, cells);
  ASSERT_TRUE(error.present());
  EXPECT_EQ(error.text(), "write memory: no space left on device");
  EXPECT_EQ(file.data(), "a," + std::string(98, 'x'));
  const std::string_view more[] = {"more"};
  EXPECT_TRUE(WriteRecord(writer, more).present());
  EXPECT_TRUE(writer.Flush().present());
  EXPECT_EQ(file.writes(), 1);
}

TEST(WriterTest, WriteReportsAFailureWhenTheFullBufferFails) {
  MemoryOutputFile file(/*capacity=*/100);
  Writer writer(&file);
  // The same failure through the Row form, met inside the record's only cell.
  const Error error = writer.Write(Row{std::string(5000, 'x')});
  ASSERT_TRUE(error.present());
  EXPECT_EQ(error.text(), "write memory: no space left on device");
  EXPECT_EQ(file.writes(), 1);
  EXPECT_EQ(file.data(), std::string(100, 'x'));
  EXPECT_TRUE(writer.Flush().present());
  // Flush reports the kept error without sending what was left in the buffer.
  EXPECT_EQ(file.writes(), 1);
}

}  // namespace
}  // namespace trellisk::csv
