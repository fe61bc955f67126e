#include "csv/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_files.h"
#include "support/read_steps.h"
#include "support/row_cells.h"
#include "text/utf8.h"

namespace trellisk::csv {
namespace {

using testing::Cells;
using CellList = std::vector<std::string>;
using testing::MemoryInputFile;

constexpr ReadStatus kRow = ReadStatus::kRow;
constexpr ReadStatus kWrongWidth = ReadStatus::kWrongWidth;
constexpr ReadStatus kEnd = ReadStatus::kEndOfInput;
constexpr ReadStatus kFailure = ReadStatus::kFileFailure;

using Step = testing::ReadStep;
using testing::ReadAll;

struct ReadCase {
  const char* name;
  std::string input;
  // Ends with the first end of input; a second one is checked as well.
  std::vector<Step> steps;
};

const ReadCase kReadCases[] = {
    {"empty input", "", {{kEnd, {}, 1}}},
    {"CR LF ends a line, no final LF",
     "a,b\r\nc,d",
     {{kRow, {"a", "b"}, 1}, {kRow, {"c", "d"}, 2}, {kEnd, {}, 3}}},
    {"empty lines are skipped but counted",
     "a,b\n\n\r\nc,d\n",
     {{kRow, {"a", "b"}, 1}, {kRow, {"c", "d"}, 4}, {kEnd, {}, 5}}},
    {"a lone CR after the last LF is an empty line", "a\n\r", {{kRow, {"a"}, 1}, {kEnd, {}, 3}}},
    {"CR at the very end is dropped", "x,y\r", {{kRow, {"x", "y"}, 1}, {kEnd, {}, 2}}},
    {"only the CR next to the LF is dropped",
     "a\r\r\nb\rc\n",
     {{kRow, {"a\r"}, 1}, {kRow, {"b\rc"}, 2}, {kEnd, {}, 3}}},
    {"a line of white space is one empty cell and fixes the width",
     "  \nx,y\n",
     {{kRow, {""}, 1}, {kWrongWidth, {"x", "y"}, 2}, {kEnd, {}, 3}}},
    {"CR CR LF is a record, not an empty line", "\r\r\n", {{kRow, {""}, 1}, {kEnd, {}, 2}}},
    {"white space skipped at the start of a cell, kept at its end",
     " x ,  y\t\n",
     {{kRow, {"x ", "y\t"}, 1}, {kEnd, {}, 2}}},
    {"CR at the start of a cell is white space",
     "\rx\na\rb,c\n",
     {{kRow, {"x"}, 1}, {kWrongWidth, {"a\rb", "c"}, 2}, {kEnd, {}, 3}}},
    {"trailing comma gives an empty cell", "a,\n", {{kRow, {"a", ""}, 1}, {kEnd, {}, 2}}},
    {"a lone comma gives two empty cells", ",\n", {{kRow, {"", ""}, 1}, {kEnd, {}, 2}}},
    {"white space after the last comma", "a, \t\r", {{kRow, {"a", ""}, 1}, {kEnd, {}, 2}}},
    {"quotes inside an unquoted cell are data",
     "a\"b,c\"\nab\",a \"b\"\n",
     {{kRow, {"a\"b", "c\""}, 1}, {kRow, {"ab\"", "a \"b\""}, 2}, {kEnd, {}, 3}}},
    {"doubled quotes", "\"a\"\"b\",c\n", {{kRow, {"a\"b", "c"}, 1}, {kEnd, {}, 2}}},
    {"comma inside quotes", "\"a,b\"\n", {{kRow, {"a,b"}, 1}, {kEnd, {}, 2}}},
    {"empty quoted cell is a record",
     "\"\"\n\"\"\"\"\n",
     {{kRow, {""}, 1}, {kRow, {"\""}, 2}, {kEnd, {}, 3}}},
    {"quoted cells in a row", "\"a\",\"b\",\"\"\n", {{kRow, {"a", "b", ""}, 1}, {kEnd, {}, 2}}},
    {"quoted cells beside empty ones and before CR LF",
     ",\"a,\",\n\"b\"\r\nc,\"\",\\.\n",
     {{kRow, {"", "a,", ""}, 1},
      {kWrongWidth, {"b"}, 2},
      {kRow, {"c", "", "\\."}, 3},
      {kEnd, {}, 4}}},
    {"white space before the opening quote is skipped, inside it is kept",
     " \"x\",y\n\" x\", \t\"y \"\n",
     {{kRow, {"x", "y"}, 1}, {kRow, {" x", "y "}, 2}, {kEnd, {}, 3}}},
    {"CR LF inside quotes becomes LF",
     "\"line1\r\nline2\",x\nz,w\n",
     {{kRow, {"line1\nline2", "x"}, 1}, {kRow, {"z", "w"}, 3}, {kEnd, {}, 4}}},
    {"empty lines inside quotes are kept and counted",
     "\"a\n\n\r\nb\"\nc\n",
     {{kRow, {"a\n\n\nb"}, 1}, {kRow, {"c"}, 5}, {kEnd, {}, 6}}},
    {"a quote followed by a letter is data",
     "\"ab\"cd\",e\n",
     {{kRow, {"ab\"cd", "e"}, 1}, {kEnd, {}, 2}}},
    {"a quote followed by a space keeps the cell open across lines",
     "\"ab\" ,c\nd\",e\n",
     {{kRow, {"ab\" ,c\nd", "e"}, 1}, {kEnd, {}, 3}}},
    {"a quote followed by a CR is data",
     "\"a\"\r\r\nb\"\n",
     {{kRow, {"a\"\r\nb"}, 1}, {kEnd, {}, 3}}},
    {"a doubled quote at the end of a line keeps the cell open",
     "\"a\"\"\nb\"\n",
     {{kRow, {"a\"\nb"}, 1}, {kEnd, {}, 3}}},
    {"unterminated quote with a final LF", "\"abc\n", {{kRow, {"abc\n"}, 1}, {kEnd, {}, 3}}},
    {"unterminated quote without a final LF", "\"abc", {{kRow, {"abc"}, 1}, {kEnd, {}, 3}}},
    {"unterminated quote, then a last line of a lone CR",
     "\"a\n\r",
     {{kRow, {"a\n"}, 1}, {kEnd, {}, 3}}},
    {"unterminated quote ending in CR",
     "x\n\"a,b\r",
     {{kRow, {"x"}, 1}, {kRow, {"a,b"}, 2}, {kEnd, {}, 4}}},
    {"quote closing the last line without LF", "a,\"b\"", {{kRow, {"a", "b"}, 1}, {kEnd, {}, 2}}},
    {"an opening quote alone", "\"", {{kRow, {""}, 1}, {kEnd, {}, 2}}},
    {"lone A0 is data, C2 A0 is white space",
     "\xA0x,\xC2\xA0y\n",
     {{kRow, {"\xA0x", "y"}, 1}, {kEnd, {}, 2}}},
    {"multi-byte white space before cells and quotes",
     "\xE3\x80\x80x,\xC2\x85\xE2\x80\xA8\"y\",\xE2\x81\x9F\xE1\x9A\x80\n",
     {{kRow, {"x", "y", ""}, 1}, {kEnd, {}, 2}}},
    {"characters that are not white space",
     "\xE2\x80\x8By,\xEF\xBB\xBFx,\xE1\xA0\x8Ez,\xC2,\xE3\x80\n",
     {{kRow, {"\xE2\x80\x8By", "\xEF\xBB\xBFx", "\xE1\xA0\x8Ez", "\xC2", "\xE3\x80"}, 1},
      {kEnd, {}, 2}}},
    {"width error carries the record's start line",
     "a\n\nb,c\n\"d\ne\",f\ng\n",
     {{kRow, {"a"}, 1},
      {kWrongWidth, {"b", "c"}, 3},
      {kWrongWidth, {"d\ne", "f"}, 4},
      {kRow, {"g"}, 6},
      {kEnd, {}, 7}}},
    {"a preamble line fixes the width",
     "title\nh1,h2\nv1,v2\n",
     {{kRow, {"title"}, 1},
      {kWrongWidth, {"h1", "h2"}, 2},
      {kWrongWidth, {"v1", "v2"}, 3},
      {kEnd, {}, 4}}},
};

class ReaderCaseTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ReaderCaseTest, ReadsEveryCase) {
  const size_t max_chunk = GetParam();
  for (const ReadCase& c : kReadCases) {
    // Smaller buffers hand every line on in pieces; the smallest holds a
    // CR held back and one byte more.
    for (size_t buffer_size : {LineSource::kBufferSize, LineSource::kFirstBytesSize, size_t{2}}) {
      SCOPED_TRACE(std::string(c.name) + " (chunk " + std::to_string(max_chunk) + ", buffer " +
                   std::to_string(buffer_size) + ")");
      MemoryInputFile file(c.input, max_chunk);
      Reader reader(&file, buffer_size);
      ASSERT_EQ(c.steps.back().status, kEnd);
      std::vector<Step> want = c.steps;
      want.push_back({kEnd, {}, c.steps.back().line + 1});
      EXPECT_EQ(ReadAll(reader, /*ends=*/2), want);
    }
  }
}

// The UTF-8 signature EF BB BF at the very start of the input.
struct SignatureCase {
  const char* name;
  std::string input;
  bool signature;
  std::vector<Step> steps;  // ends with the first end of input
};

const SignatureCase kSignatureCases[] = {
    {"at the start",
     "\xEF\xBB\xBFPatient ID,x\n1,2\n",
     true,
     {{kRow, {"Patient ID", "x"}, 1}, {kRow, {"1", "2"}, 2}, {kEnd, {}, 3}}},
    {"before a quoted first cell",
     "\xEF\xBB\xBF\"Record ID\",x\n",
     true,
     {{kRow, {"Record ID", "x"}, 1}, {kEnd, {}, 2}}},
    {"before white space, which the cell skips",
     "\xEF\xBB\xBF \"a\",b\n",
     true,
     {{kRow, {"a", "b"}, 1}, {kEnd, {}, 2}}},
    {"then the end of input", "\xEF\xBB\xBF", true, {{kEnd, {}, 1}}},
    {"alone on a line, which is then empty",
     "\xEF\xBB\xBF\r\nx\n",
     true,
     {{kRow, {"x"}, 2}, {kEnd, {}, 3}}},
    {"twice: the second is data",
     "\xEF\xBB\xBF\xEF\xBB\xBFx\n",
     true,
     {{kRow, {"\xEF\xBB\xBFx"}, 1}, {kEnd, {}, 2}}},
    {"in the middle and on a later line: data",
     "a,\xEF\xBB\xBF\"b\"\n\xEF\xBB\xBF\"c\",d\n",
     false,
     {{kRow, {"a", "\xEF\xBB\xBF\"b\""}, 1}, {kRow, {"\xEF\xBB\xBF\"c\"", "d"}, 2}, {kEnd, {}, 3}}},
    {"a zip container's start: data",
     "PK\x03\x04x\n",
     false,
     {{kRow, {"PK\x03\x04x"}, 1}, {kEnd, {}, 2}}},
    {"a start of it only: data", "\xEF\xBBx\n", false, {{kRow, {"\xEF\xBBx"}, 1}, {kEnd, {}, 2}}},
    {"lines beyond the start: read as ever",
     "\xEF\xBB\xBFrecord_id,visit_date,question_name,option\nP1,2021-03-01,Q1,\"a\nb\"\nP2,x,y,z\n",
     true,
     {{kRow, {"record_id", "visit_date", "question_name", "option"}, 1},
      {kRow, {"P1", "2021-03-01", "Q1", "a\nb"}, 2},
      {kRow, {"P2", "x", "y", "z"}, 4},
      {kEnd, {}, 5}}},
    {"empty input", "", false, {{kEnd, {}, 1}}},
};

TEST_P(ReaderCaseTest, SkipsTheSignatureAtTheVeryStartOnly) {
  const size_t max_chunk = GetParam();
  for (const SignatureCase& c : kSignatureCases) {
    SCOPED_TRACE(std::string(c.name) + " (chunk " + std::to_string(max_chunk) + ")");
    // The first bytes, up to kFirstBytesSize, whatever they are.
    const std::string first_bytes = c.input.substr(0, LineSource::kFirstBytesSize);
    for (const bool asked_first : {false, true}) {
      MemoryInputFile file(c.input, max_chunk);
      Reader reader(&file);
      if (asked_first) {
        ASSERT_FALSE(reader.ReadFirstBytes().present());
        EXPECT_EQ(reader.first_bytes(), first_bytes) << "asked before reading";
        EXPECT_EQ(reader.first_bytes().starts_with(text::kUtf8Signature), c.signature);
      }
      EXPECT_EQ(ReadAll(reader), c.steps);
      ASSERT_FALSE(reader.ReadFirstBytes().present());
      EXPECT_EQ(reader.first_bytes(), first_bytes) << "asked after reading";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReaderCaseTest, ::testing::Values(SIZE_MAX, 1, 3),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return info.param == SIZE_MAX ? std::string("Whole")
                                                         : "By" + std::to_string(info.param);
                         });

ReadResult Result(ReadStatus status, int64_t line, Error failure = Error()) {
  ReadResult result;
  result.status = status;
  result.line = line;
  result.failure = std::move(failure);
  return result;
}

TEST(ReaderTest, ErrorTexts) {
  struct Case {
    ReadResult result;
    std::string want;
  };
  const Case cases[] = {
      {Result(kWrongWidth, 3), "record on line 3: wrong number of fields"},
      {Result(kWrongWidth, 1234567890123), "record on line 1234567890123: wrong number of fields"},
      {Result(kEnd, 0), "EOF"},
      {Result(kFailure, 2, Error::Of("read x.csv: Input/output error")),
       "read x.csv: Input/output error"},
  };
  for (const Case& c : cases) {
    const Error error = c.result.ToError();
    EXPECT_TRUE(error.present()) << c.want;
    EXPECT_EQ(error.text(), c.want);
  }
  EXPECT_FALSE(Result(kRow, 1).ToError().present());
}

TEST(ReaderTest, RewindAfterEndOfInputRereadsWithLineCountCarriedOn) {
  // Four physical lines, the last without LF; the third has the wrong width.
  const std::string input = "h1,h2\n\"x\r\ny\",z\nonly\r\nv,w";
  for (size_t chunk : {SIZE_MAX, size_t{1}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    MemoryInputFile file(input, chunk);
    Reader reader(&file);
    const std::vector<Step> first_pass = {{kRow, {"h1", "h2"}, 1},
                                          {kRow, {"x\ny", "z"}, 2},
                                          {kWrongWidth, {"only"}, 4},
                                          {kRow, {"v", "w"}, 5},
                                          {kEnd, {}, 6},
                                          {kEnd, {}, 7}};
    EXPECT_EQ(ReadAll(reader, /*ends=*/2), first_pass);
    ASSERT_FALSE(reader.Rewind().present());
    const std::vector<Step> second_pass = {{kRow, {"h1", "h2"}, 8},
                                           {kRow, {"x\ny", "z"}, 9},
                                           {kWrongWidth, {"only"}, 11},
                                           {kRow, {"v", "w"}, 12},
                                           {kEnd, {}, 13}};
    EXPECT_EQ(ReadAll(reader), second_pass);
  }
}

// A file that another program writes on once its end has been read: the
// first reading of it ends where its end was met, whole rows only; a
// rewind reads it as it is then.
TEST(ReaderTest, TheEndOfInputStaysUntilRewindWhileTheFileGrows) {
  class GrowingFile : public MemoryInputFile {
   public:
    GrowingFile() : MemoryInputFile("a,b\n1,2") {}
    Error Read(char* dst, size_t n, size_t* got) override {
      const Error error = MemoryInputFile::Read(dst, n, got);
      if (*got == 0 && !grown_) {
        grown_ = true;
        Append("3\n4,5\n");  // the last row's rest, then a row more
      }
      return error;
    }

   private:
    bool grown_ = false;
  };
  GrowingFile file;
  Reader reader(&file);
  EXPECT_EQ(ReadAll(reader, /*ends=*/2),
            (std::vector<Step>{
                {kRow, {"a", "b"}, 1}, {kRow, {"1", "2"}, 2}, {kEnd, {}, 3}, {kEnd, {}, 4}}));
  ASSERT_FALSE(reader.Rewind().present());
  EXPECT_EQ(
      ReadAll(reader),
      (std::vector<Step>{
          {kRow, {"a", "b"}, 5}, {kRow, {"1", "23"}, 6}, {kRow, {"4", "5"}, 7}, {kEnd, {}, 8}}));
}

TEST(ReaderTest, RewindSkipsTheSignatureAgainWithLineCountCarriedOn) {
  for (size_t chunk : {SIZE_MAX, size_t{1}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    const std::string input = "\xEF\xBB\xBFh1,h2\nv,w,x\n";
    MemoryInputFile file(input, chunk);
    Reader reader(&file);
    const std::vector<Step> first_pass = {
        {kRow, {"h1", "h2"}, 1}, {kWrongWidth, {"v", "w", "x"}, 2}, {kEnd, {}, 3}};
    EXPECT_EQ(ReadAll(reader), first_pass);
    ASSERT_FALSE(reader.Rewind().present());
    const std::vector<Step> second_pass = {
        {kRow, {"h1", "h2"}, 4}, {kWrongWidth, {"v", "w", "x"}, 5}, {kEnd, {}, 6}};
    EXPECT_EQ(ReadAll(reader), second_pass);
    ASSERT_FALSE(reader.ReadFirstBytes().present());
    EXPECT_EQ(reader.first_bytes(), "\xEF\xBB\xBFh1,h2\nv,w,x\n");
  }
}

TEST(ReaderTest, RewindAfterUnterminatedQuoteStartsFromTheFirstByte) {
  MemoryInputFile file("a\n\"b\nc");
  Reader reader(&file);
  const std::vector<Step> pass = {{kRow, {"a"}, 1}, {kRow, {"b\nc"}, 2}, {kEnd, {}, 5}};
  EXPECT_EQ(ReadAll(reader), pass);
  ASSERT_FALSE(reader.Rewind().present());
  EXPECT_EQ(ReadAll(reader).front(), (Step{kRow, {"a"}, 6}));
}

TEST(ReaderTest, RowsStayValidAfterLaterReads) {
  MemoryInputFile file("first,row\n\"second\",\"row\"\n");
  Reader reader(&file);
  Row first;
  Row second;
  ASSERT_EQ(reader.Read(&first).status, kRow);
  const Row copy = first;
  ASSERT_EQ(reader.Read(&second).status, kRow);
  EXPECT_EQ(Cells(first), (CellList{"first", "row"}));
  EXPECT_EQ(Cells(copy), (CellList{"first", "row"}));
  EXPECT_EQ(Cells(second), (CellList{"second", "row"}));
}

// A file that fails its reads at chosen offsets, each one once.
class FlakyInputFile : public testing::FactlessInputFile {
 public:
  FlakyInputFile(std::string data, std::set<size_t> fail_at)
      : data_(std::move(data)), fail_at_(std::move(fail_at)) {}

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    auto next = fail_at_.lower_bound(pos_);
    if (next != fail_at_.end() && *next == pos_) {
      fail_at_.erase(next);
      return Error::Of("read flaky.csv: input/output error");
    }
    size_t stop = next == fail_at_.end() ? data_.size() : *next;
    n = std::min(n, stop - pos_);
    data_.copy(dst, n, pos_);
    pos_ += n;
    *got = n;
    return Error();
  }
  Error Rewind() override {
    pos_ = 0;
    return Error();
  }

 private:
  std::string data_;
  std::set<size_t> fail_at_;
  size_t pos_ = 0;
};

const char kFlaky[] = "read flaky.csv: input/output error";

struct FailureCase {
  const char* name;
  std::string input;
  std::set<size_t> fail_at;
  std::vector<Step> steps;  // the kFailure steps carry kFlaky
};

const FailureCase kFailureCases[] = {
    {"failure before any byte gives one empty cell, which fixes the width",
     "a,b\n",
     {0},
     {{kFailure, {""}, 1, kFlaky}, {kWrongWidth, {"a", "b"}, 2}, {kEnd, {}, 3}}},
    {"failure after skipped lines gives one empty cell",
     "a,b\n\n\nc,d\n",
     {5},
     {{kRow, {"a", "b"}, 1}, {kFailure, {""}, 3, kFlaky}, {kRow, {"c", "d"}, 5}, {kEnd, {}, 6}}},
    {"failure mid-record keeps the cells read so far",
     "a,b,c\nd,e,f\ng,h,i\n",
     {9, 14},
     {{kRow, {"a", "b", "c"}, 1},
      {kFailure, {"d", "e"}, 2, kFlaky},
      {kWrongWidth, {"", "f"}, 3},
      {kFailure, {"g", ""}, 4, kFlaky},
      {kWrongWidth, {"h", "i"}, 5},
      {kEnd, {}, 6}}},
    {"failure inside the signature leaves the bytes before it as data",
     "\xEF\xBB\xBFx\n",
     {2},
     {{kFailure, {"\xEF\xBB"}, 1, kFlaky}, {kRow, {"\xBFx"}, 2}, {kEnd, {}, 3}}},
    {"failure inside an open quoted cell ends it",
     "x\n\"a\nbc\",d\n",
     {6},
     {{kRow, {"x"}, 1},
      {kFailure, {"a\nb"}, 2, kFlaky},
      {kWrongWidth, {"c\"", "d"}, 4},
      {kEnd, {}, 5}}},
};

TEST(ReaderFailureTest, PassesFailuresOnWithTheCellsReadBefore) {
  for (const FailureCase& c : kFailureCases) {
    for (size_t buffer_size : {LineSource::kBufferSize, LineSource::kFirstBytesSize, size_t{2}}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer_size));
      FlakyInputFile file(c.input, c.fail_at);
      Reader reader(&file, buffer_size);
      EXPECT_EQ(ReadAll(reader), c.steps);
    }
  }
}

TEST(ReaderFailureTest, LastingFailureGivesAnEmptyCellOnEveryRead) {
  MemoryInputFile file("a,b\nc,d\n", SIZE_MAX, /*fail_at=*/0);
  Reader reader(&file);
  Row row;
  for (int64_t i = 1; i <= 3; ++i) {
    const ReadResult result = reader.Read(&row);
    ASSERT_EQ(result.status, kFailure);
    EXPECT_EQ(result.ToError().text(), "read memory: input/output error");
    EXPECT_EQ(Cells(row), CellList{""});
    EXPECT_EQ(reader.line_count(), i);
  }
}

// Long text with every byte the reader cares about except in the places
// where a test wants them.
std::string Filler(size_t n, char first) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(first + i % 23));
  return s;
}

TEST(ReaderTest, CellsAndLinesLongerThanTheBuffer) {
  const std::string a = Filler(LineSource::kBufferSize + 10000, 'a');
  const std::string b = Filler(5000, '0');
  const std::string quoted_body =
      Filler(3000, 'A') + "\"\"" + Filler(3000, 'A') + ",\r\n" + Filler(9000, 'a');
  const std::string quoted =
      Filler(3000, 'A') + "\"" + Filler(3000, 'A') + ",\n" + Filler(9000, 'a');
  const std::string input = a + "," + b + "\r\n \"" + quoted_body + "\",x\n" + b + "\n";
  for (size_t chunk : {SIZE_MAX, size_t{1}, size_t{4095}}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    MemoryInputFile file(input, chunk);
    Reader reader(&file, /*buffer_size=*/4096);
    const std::vector<Step> steps = {
        {kRow, {a, b}, 1}, {kRow, {quoted, "x"}, 2}, {kWrongWidth, {b}, 4}, {kEnd, {}, 5}};
    EXPECT_EQ(ReadAll(reader), steps);
  }
}

// The row holds a record in about the bytes it takes in the file, however
// long its cells or lines, and however many cells it has.
TEST(ReaderTest, RowHoldsTheRecordInItsOwnSize) {
  const std::string x = Filler(1 << 20, 'a');
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "cellcell,";
  struct Case {
    const char* name;
    std::string input;
    CellList cells;
  };
  const Case cases[] = {
      {"a long unquoted cell", "a," + x + ",b\n", {"a", x, "b"}},
      {"a long quoted cell", "a,\"" + x + "\",b\n", {"a", x, "b"}},
      {"a long quoted cell with a doubled quote",
       "a,\"" + x + "\"\"" + x + "\",b\n",
       {"a", x + "\"" + x, "b"}},
      {"a long quoted cell across lines",
       "a,\"" + x + "\n" + x + "\",b\n",
       {"a", x + "\n" + x, "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryInputFile file(c.input);
    Reader reader(&file);
    Row row;
    ASSERT_EQ(reader.Read(&row).status, kRow);
    EXPECT_EQ(Cells(row), c.cells);
    EXPECT_LE(row.stored(), c.input.size());
  }
  MemoryInputFile file(many + "\n");
  Reader reader(&file);
  Row row;
  ASSERT_EQ(reader.Read(&row).status, kRow);
  ASSERT_EQ(row.size(), 100001u);
  EXPECT_EQ(row.stored(), many.size() + 1);  // the commas' bytes hold the lengths
}

// Separators, quotes and white space after a plain stretch of every length
// up to 140 bytes, at the start of a line and after a first cell.
TEST(ReaderTest, CellBoundariesAtEveryOffset) {
  for (size_t k = 0; k <= 140; ++k) {
    const std::string x = Filler(k, 'a');
    const std::string input = x + ",y,z\n" + x + ", y,z\n" + x + ",\"y,\",z\n" + x +
                              ",\xC2\xA0y,z,\n" + "p," + x + ",q,\"r\",s\n" + "\xC3\xA9" + x +
                              ",y,z";
    for (size_t chunk : {SIZE_MAX, size_t{1}}) {
      SCOPED_TRACE("k " + std::to_string(k) + ", chunk " + std::to_string(chunk));
      MemoryInputFile file(input, chunk);
      Reader reader(&file);
      const std::vector<Step> steps = {{kRow, {x, "y", "z"}, 1},
                                       {kRow, {x, "y", "z"}, 2},
                                       {kRow, {x, "y,", "z"}, 3},
                                       {kWrongWidth, {x, "y", "z", ""}, 4},
                                       {kWrongWidth, {"p", x, "q", "r", "s"}, 5},
                                       {kRow, {"\xC3\xA9" + x, "y", "z"}, 6},
                                       {kEnd, {}, 7}};
      EXPECT_EQ(ReadAll(reader), steps);
    }
  }
}

TEST(ReaderTest, RecordsStraddlingTheBufferBoundary) {
  // Moves every interesting byte of the tail across the first boundary of
  // a 64-byte buffer.
  const std::string tail = ",\xE3\x80\x80y\r\n \"q\"\"\r\nz\",\xC2\xA0\"w\"\r\n";
  for (size_t shift = 64 - tail.size() - 2; shift <= 65; ++shift) {
    const std::string head = Filler(shift, 'a');
    for (size_t chunk : {SIZE_MAX, size_t{1}, size_t{7}}) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", chunk " + std::to_string(chunk));
      MemoryInputFile file(head + tail + head + tail, chunk);
      Reader reader(&file, /*buffer_size=*/64);
      const std::vector<Step> steps = {{kRow, {head, "y"}, 1},
                                       {kRow, {"q\"\nz", "w"}, 2},
                                       {kRow, {head, "y"}, 4},
                                       {kRow, {"q\"\nz", "w"}, 5},
                                       {kEnd, {}, 7}};
      EXPECT_EQ(ReadAll(reader), steps);
    }
  }
}

}  // namespace
}  // namespace trellisk::csv
