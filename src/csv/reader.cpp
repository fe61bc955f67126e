#include "csv/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "csv/sse2.h"
#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// CopyUpToComma writes up to this many bytes past what it copies.
constexpr size_t kCopySlack = 8;

constexpr bool IsAsciiWhiteSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Skips the white space at the start of [p, end).
const char* SkipWhiteSpace(const char* p, const char* end) {
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (!IsAsciiWhiteSpace(c)) break;
      ++p;
    } else {
      const size_t n = text::WhiteSpaceLengthAtStart(std::string_view(p, end - p));
      if (n == 0) break;
      p += n;
    }
  }
  return p;
}

// What a 64-byte block of input holds, one bit per byte, byte 0 lowest.
struct BlockBits {
  uint64_t commas;
  uint64_t lfs;
  // Bytes that keep a line from being plain where they begin a cell: every
  // byte up to 0x20 and from 0x80 (a superset of the bytes that may begin
  // white space), the quote, and the backslash (a cell "\." is written
  // quoted).
  uint64_t may_begin_special;
};

// Inlined into its callers, so the masks stay in registers.
[[gnu::always_inline]] inline BlockBits ScanBlock(const char* p) {
  BlockBits bits{0, 0, 0};
#if TRELLISK_CSV_SSE2
  const __m128i commas = _mm_set1_epi8(',');
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i backslashes = _mm_set1_epi8('\\');
  const __m128i above_space = _mm_set1_epi8(0x21);
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto to_bits = [i](__m128i flags) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(flags))) << (16 * i);
    };
    bits.commas |= to_bits(_mm_cmpeq_epi8(bytes, commas));
    bits.lfs |= to_bits(_mm_cmpeq_epi8(bytes, lfs));
    // A signed compare: below 0x21 also takes in every byte from 0x80.
    bits.may_begin_special |= to_bits(_mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(bytes, above_space), _mm_cmpeq_epi8(bytes, quotes)),
        _mm_cmpeq_epi8(bytes, backslashes)));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    bits.commas |= static_cast<uint64_t>(c == ',') << i;
    bits.lfs |= static_cast<uint64_t>(c == '\n') << i;
    bits.may_begin_special |= static_cast<uint64_t>(c <= 0x20 || c == '"' || c == '\\' || c >= 0x80)
                              << i;
  }
#endif
  return bits;
}

// The lowest `n` bits.
constexpr uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Adds the commas of one block of a plain line, at `base` and limited to the
// `in_line` bits, as cell ends. `*cell_starts` carries the cell start that
// the previous block's last comma made. False when a cell in the block
// begins with a byte that keeps the line from being plain: then only the
// cells before that one are added, and `*special` is where it begins.
[[gnu::always_inline]] inline bool AddPlainCells(const BlockBits& bits, size_t base,
                                                 uint64_t in_line, uint64_t* cell_starts,
                                                 std::vector<size_t>* ends, size_t* special) {
  uint64_t commas = bits.commas & in_line;
  const uint64_t specials = (*cell_starts | commas << 1) & bits.may_begin_special & in_line;
  if (specials != 0) [[unlikely]] {
    const int at = std::countr_zero(specials);
    *special = base + at;
    for (commas &= LowBits(at); commas != 0; commas &= commas - 1) {
      ends->push_back(base + std::countr_zero(commas));
    }
    return false;
  }
  *cell_starts = commas >> 63;
  for (; commas != 0; commas &= commas - 1) ends->push_back(base + std::countr_zero(commas));
  return true;
}

// Copies [src, end) to `*dst` up to the first ',' and returns where the copy
// stopped: at the ',' or at `end`. Works a word at a time, so it reads up to
// 7 bytes past `end` and writes up to 8 bytes past what it copies.
const char* CopyUpToComma(const char* src, const char* end, char** dst) {
  const size_t n = end - src;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    for (;;) {
      uint64_t word;
      std::memcpy(&word, src + i, 8);
      std::memcpy(*dst + i, &word, 8);
      const uint64_t x = word ^ (kOnes * ',');
      // The lowest set bit marks the first comma; higher ones may be false.
      const uint64_t commas = (x - kOnes) & ~x & kHighs;
      if (commas != 0) {
        i += std::countr_zero(commas) / 8;
        break;
      }
      i += 8;
      if (i >= n) break;
    }
    if (i > n) i = n;
  } else {
    while (i < n && src[i] != ',') {
      (*dst)[i] = src[i];
      ++i;
    }
  }
  *dst += i;
  return src + i;
}

}  // namespace

Error ReadResult::ToError() const {
  switch (status) {
    case ReadStatus::kRow:
      return Error();
    case ReadStatus::kWrongWidth:
      return Error::Of("record on line " + std::to_string(line) + ": wrong number of fields");
    case ReadStatus::kEndOfInput:
      return Error::Of("EOF");
    case ReadStatus::kFileFailure:
      break;
  }
  return failure;
}

Reader::Reader(platform::InputFile* file) : file_(file) {}

ReadResult Reader::Read(Row* row) {
  row->clear();
  const PlainRead plain = ReadPlainLineInBuffer(row);
  if (plain == PlainRead::kRead) {
    ReadResult result;
    result.line = line_count_;
    if (expected_width_ == 0) {
      expected_width_ = row->size();
    } else if (row->size() != expected_width_) {
      result.status = ReadStatus::kWrongWidth;
    }
    return result;
  }
  failure_ = Error();
  Line line;
  for (;;) {
    const LineStatus status = NextLine(&line);
    if (status == LineStatus::kEnd) {
      ReadResult end;
      end.status = ReadStatus::kEndOfInput;
      return end;
    }
    if (status == LineStatus::kFailure || line.size > 0) break;
  }
  ReadResult result;
  result.line = line_count_;
  // The fast path saw the start of this very line when it found it not plain.
  ParseRecord(line, row, /*try_plain=*/plain != PlainRead::kNotPlain);
  if (expected_width_ == 0) expected_width_ = row->size();
  if (failure_.present()) {
    result.status = ReadStatus::kFileFailure;
    result.failure = std::exchange(failure_, Error());
  } else if (row->size() != expected_width_) {
    result.status = ReadStatus::kWrongWidth;
  }
  return result;
}

void Reader::ParseRecord(Line line, Row* row, bool try_plain) {
  if (try_plain && ParsePlainLine(line, row)) return;
  std::string& bytes = row->bytes_;
  std::vector<size_t>& ends = row->ends_;
  // Room for every byte of the line, the LF an open quoted cell takes from
  // it, the separator after the last cell (each other one takes the place of
  // a comma) and the overrun of the word-at-a-time copy; trimmed at the end.
  bytes.resize(line.size + 2 + kCopySlack);
  char* start = bytes.data();
  char* out = start;
  const char* p = line.data;
  const char* end = p + line.size;
  const auto end_cell = [&] {
    ends.push_back(out - start);
    *out++ = ',';
  };
  for (;;) {
    p = SkipWhiteSpace(p, end);
    if (p == end) {  // nothing but white space left: an empty last cell
      end_cell();
      break;
    }
    if (*p != '"') {
      p = CopyUpToComma(p, end, &out);
      end_cell();
      if (p == end) break;
      ++p;
      continue;
    }
    // A quoted cell.
    ++p;
    bool record_ends = false;
    for (;;) {
      const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
      if (quote != nullptr) {
        std::memcpy(out, p, quote - p);
        out += quote - p;
        p = quote + 1;
        if (p == end) {  // the line ends after the quote
          record_ends = true;
          break;
        }
        if (*p == ',') {
          ++p;
          break;
        }
        // A doubled quote stands for one; any other byte after a quote keeps
        // the cell open with the quote as data.
        *out++ = '"';
        if (*p == '"') ++p;
        continue;
      }
      // No closing quote on this line. An empty rest (which only the end of
      // input leaves) ends the cell; otherwise the rest joins the cell, its
      // LF included, and the next line goes on with it, unless the file
      // failed on this line.
      if (p == end && !line.has_lf) {
        record_ends = true;
        break;
      }
      std::memcpy(out, p, end - p);
      out += end - p;
      if (line.has_lf) *out++ = '\n';
      if (failure_.present()) {
        record_ends = true;
        break;
      }
      const size_t used = out - start;
      if (NextLine(&line) == LineStatus::kEnd) {
        record_ends = true;
        break;
      }
      bytes.resize(used + line.size + 2 + kCopySlack);
      start = bytes.data();
      out = start + used;
      p = line.data;
      end = p + line.size;
    }
    end_cell();
    if (record_ends) break;
  }
  bytes.resize(out - start);
}

bool Reader::ParsePlainLine(const Line& line, Row* row) {
  const size_t n = line.size;
  uint64_t cell_starts = 1;  // byte 0 starts a cell
  size_t special = 0;
  for (size_t base = 0; base < n; base += 64) {
    if (!AddPlainCells(ScanBlock(line.data + base), base, LowBits(n - base), &cell_starts,
                       &row->ends_, &special)) {
      row->ends_.clear();
      return false;
    }
  }
  row->ends_.push_back(n);
  row->bytes_.assign(line.data, n);
  row->plain_ = true;
  return true;
}

Reader::PlainRead Reader::ReadPlainLineInBuffer(Row* row) {
  const char* const p = buffer_ + pos_;
  const size_t available = end_ - pos_;
  uint64_t cell_starts = 1;
  size_t special = 0;  // where the first cell that is not plain begins
  PlainRead outcome = PlainRead::kUnknown;
  for (size_t base = 0; base < available; base += 64) {
    const BlockBits bits = ScanBlock(p + base);
    const uint64_t in_buffer = LowBits(available - base);
    const uint64_t lfs = bits.lfs & in_buffer;
    if (lfs == 0) {
      if (AddPlainCells(bits, base, in_buffer, &cell_starts, &row->ends_, &special)) continue;
      // The line is not plain, unless the special cell start is a CR that
      // drops out as the one before the line's LF: only the last byte here
      // can be that CR.
      const size_t last = std::min<size_t>(63, available - base - 1);
      if (p[base + last] != '\r') {
        outcome = PlainRead::kNotPlain;
        const void* lf =
            std::memchr(p + base + 64, '\n', available - std::min(available, base + 64));
        if (lf != nullptr) return ReadSimpleLine(static_cast<const char*>(lf) - p, special, row);
      }
      break;
    }
    const size_t lf = base + std::countr_zero(lfs);
    const size_t n = lf > 0 && p[lf - 1] == '\r' ? lf - 1 : lf;
    if (n == 0) break;  // an empty line, skipped by the full path
    if (n > base &&
        !AddPlainCells(bits, base, LowBits(n - base), &cell_starts, &row->ends_, &special)) {
      return ReadSimpleLine(lf, special, row);
    }
    row->ends_.push_back(n);
    row->bytes_.assign(p, n);
    row->plain_ = true;
    pos_ += lf + 1;
    ++line_count_;
    return PlainRead::kRead;
  }
  row->ends_.clear();
  return outcome;
}

Reader::PlainRead Reader::ReadSimpleLine(size_t lf, size_t resume, Row* row) {
  const char* const p = buffer_ + pos_;
  const size_t n = lf > 0 && p[lf - 1] == '\r' ? lf - 1 : lf;
  if (resume >= n || !ParseSimpleLine(Line{.data = p, .size = n, .has_lf = true}, resume, row)) {
    row->clear();
    return PlainRead::kNotPlain;
  }
  pos_ += lf + 1;
  ++line_count_;
  return PlainRead::kRead;
}

bool Reader::ParseSimpleLine(const Line& line, size_t resume, Row* row) {
  std::string& bytes = row->bytes_;
  std::vector<size_t>& ends = row->ends_;
  // The cells lose their quotes, so the line's size is room enough. The
  // plain cells before `resume` go as they stand, each with its comma.
  bytes.resize(line.size);
  char* const start = bytes.data();
  std::memcpy(start, line.data, resume);
  char* out = start + resume;
  const char* p = line.data + resume;
  const char* const end = line.data + line.size;
  for (;;) {
    if (p == end) {  // after a final comma: an empty last cell
      ends.push_back(out - start);
      break;
    }
    const char* stop;  // the cell's comma, or the line's end
    if (*p == '"') {
      const auto* quote = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
      // A doubled quote, a quote as data or a cell open past the line.
      if (quote == nullptr || (quote + 1 != end && quote[1] != ',')) return false;
      std::memcpy(out, p + 1, quote - p - 1);
      out += quote - p - 1;
      stop = quote + 1;
    } else {
      // White space to skip may start here.
      const auto first = static_cast<unsigned char>(*p);
      if (first <= 0x20 || first >= 0x80) return false;
      stop = static_cast<const char*>(std::memchr(p, ',', end - p));
      if (stop == nullptr) stop = end;
      std::memcpy(out, p, stop - p);
      out += stop - p;
    }
    ends.push_back(out - start);
    if (stop == end) break;
    *out++ = ',';
    p = stop + 1;
  }
  bytes.resize(out - start);
  return true;
}

Reader::LineStatus Reader::NextLine(Line* line) {
  ++line_count_;
  long_line_.clear();
  size_t scan = pos_;
  for (;;) {
    if (const void* lf = std::memchr(buffer_ + scan, '\n', end_ - scan)) {
      const size_t at = static_cast<const char*>(lf) - buffer_;
      const size_t begin = pos_;
      pos_ = at + 1;
      *line = MakeLine(begin, at, /*has_lf=*/true);
      return LineStatus::kLine;
    }
    // No LF in the buffer yet: keep the partial line at the front and read
    // more behind it. A line that fills the buffer moves into long_line_.
    if (pos_ > 0) {
      std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    } else if (end_ == kBufferSize) {
      long_line_.append(buffer_, end_);
      end_ = 0;
    }
    scan = end_;
    size_t got = 0;
    Error error = ReadFile(buffer_ + end_, kBufferSize - end_, &got);
    end_ += got;
    if (error.present() || got == 0) {
      // The end of input or a failure ends the line; the buffer is left
      // empty, so after the end of input a rewound file is read from byte 0.
      const size_t stop = end_;
      pos_ = end_ = 0;
      if (!error.present() && stop == 0 && long_line_.empty()) return LineStatus::kEnd;
      *line = MakeLine(0, stop, /*has_lf=*/false);
      if (!error.present()) return LineStatus::kLine;
      failure_ = std::move(error);
      return LineStatus::kFailure;
    }
  }
}

Reader::Line Reader::MakeLine(size_t begin, size_t stop, bool has_lf) {
  Line line{.data = buffer_ + begin, .size = stop - begin, .has_lf = has_lf};
  if (!long_line_.empty()) {
    long_line_.append(buffer_ + begin, stop - begin);
    line.size = long_line_.size();
    long_line_.append(kPadding, '\0');
    line.data = long_line_.data();
  }
  // A CR before the LF, or at the very end, belongs to the line break.
  if (line.size > 0 && line.data[line.size - 1] == '\r') --line.size;
  return line;
}

Error Reader::ReadFile(char* dst, size_t n, size_t* got) {
  if (deferred_failure_.present()) {
    *got = 0;
    return std::exchange(deferred_failure_, Error());
  }
  Error error = file_->Read(dst, n, got);
  // Bytes that came with a failure are used first; the failure waits for the
  // next read.
  if (error.present() && *got > 0) {
    deferred_failure_ = std::move(error);
    return Error();
  }
  return error;
}

}  // namespace trellisk::csv
