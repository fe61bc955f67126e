#include "csv/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/white_space.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trellisk::csv {
namespace {

// True for the bytes that force a cell into quotes wherever they stand.
constexpr bool ForcesQuotes(unsigned char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Quoting that the first bytes decide: the exact cell "\." and a leading
// white-space character.
bool StartForcesQuotes(std::string_view cell) {
  const auto first = static_cast<unsigned char>(cell[0]);
  // Only bytes up to the space and lead bytes can start white space.
  if ((first <= 0x20 || first >= 0x80) && text::StartsWithWhiteSpace(cell)) return true;
  return cell.size() == 2 && cell == "\\.";
}

// Copies `n` bytes, at least sizeof(Word) and at most twice that, as two
// overlapping words: the first and the last.
template <typename Word>
inline void CopyHeadAndTail(char* dst, const char* src, size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, src, sizeof(Word));
  std::memcpy(&tail, src + n - sizeof(Word), sizeof(Word));
  std::memcpy(dst, &head, sizeof(Word));
  std::memcpy(dst + n - sizeof(Word), &tail, sizeof(Word));
}

// memcpy for the short pieces cells mostly are, without a library call,
// touching nothing outside either range.
inline void CopyShort(char* dst, const char* src, size_t n) {
  if (n > 16) {
    std::memcpy(dst, src, n);
  } else if (n >= 8) {
    CopyHeadAndTail<uint64_t>(dst, src, n);
  } else if (n >= 4) {
    CopyHeadAndTail<uint32_t>(dst, src, n);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

bool HoldsQuoteForcingByte(const char* p, size_t n) {
  bool found = false;
  for (size_t i = 0; i < n; ++i) found |= ForcesQuotes(static_cast<unsigned char>(p[i]));
  return found;
}

#if !defined(__SSE2__)
// Nonzero when one of the eight bytes of `word` forces quotes.
constexpr uint64_t QuoteForcingBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t found = 0;
  for (unsigned char c : {',', '"', '\r', '\n'}) {
    const uint64_t x = word ^ (kOnes * c);
    found |= (x - kOnes) & ~x & kHighs;  // nonzero exactly when x has a zero byte
  }
  return found;
}

// Copies `n` bytes from `src` to `dst` a word at a time (overlapping words
// cover the ends, so nothing outside either range is touched) and says
// whether any of them forces quotes.
bool CopyAndCheck(const char* src, size_t n, char* dst) {
  if (n < 4) {  // 1 to 3 bytes: the first, the middle and the last
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
    return HoldsQuoteForcingByte(src, n);
  }
  if (n < 8) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + n - 4, &tail, 4);
    return QuoteForcingBytes(uint64_t{head} << 32 | tail) != 0;
  }
  uint64_t found = 0;
  uint64_t word;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst + i, &word, 8);
    found |= QuoteForcingBytes(word);
  }
  std::memcpy(&word, src + n - 8, 8);
  std::memcpy(dst + n - 8, &word, 8);
  return (found | QuoteForcingBytes(word)) != 0;
}
#endif

#if defined(__SSE2__)
// The bytes of a block that force quotes wherever they stand: a quote, CR or
// LF; commas are counted apart.
__m128i ForcingBytes(__m128i bytes) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
}
#endif

// Copies the `n` bytes of a cell from `src` to `dst` and says whether any of
// them forces quotes. Writes 16 zero bytes after `dst + n` and reads them.
bool CopyAndCheckInPlace(const char* src, size_t n, char* dst) {
#if defined(__SSE2__)
  CopyShort(dst, src, n);
  std::memset(dst + n, 0, 16);  // no stale byte takes part in the scan
  __m128i found = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    found = _mm_or_si128(
        found, _mm_or_si128(ForcingBytes(bytes), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
  }
  return _mm_movemask_epi8(found) != 0;
#else
  return CopyAndCheck(src, n, dst);
#endif
}

// Copies `n` bytes from `src` to `dst` and says whether a quote, or with
// `kCrToo` a CR, is among them. Writes 16 zero bytes after `dst + n` and
// reads them.
template <bool kCrToo>
bool CopyAndFindQuote(const char* src, size_t n, char* dst) {
  CopyShort(dst, src, n);
#if defined(__SSE2__)
  std::memset(dst + n, 0, 16);  // no stale byte takes part in the scan
  __m128i found = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
    if constexpr (kCrToo) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  }
  return _mm_movemask_epi8(found) != 0;
#else
  for (size_t i = 0; i < n; ++i) {
    if (dst[i] == '"' || (kCrToo && dst[i] == '\r')) return true;
  }
  return false;
#endif
}

// What the cells joined by commas at [p, p + n) hold: the number of commas,
// and whether every cell can be written as it is as far as its bytes tell
// (no quote, CR or LF anywhere; no cell starting with a byte that may begin
// white space or with a backslash). A comma inside a cell shows only in the
// count. Writes 16 zero bytes after `p + n` and reads them.
struct ByteCensus {
  size_t commas = 0;
  bool plain = true;
};

ByteCensus TakeCensus(char* p, size_t n) {
  ByteCensus census;
#if defined(__SSE2__)
  std::memset(p + n, 0, 16);
  const __m128i commas = _mm_set1_epi8(',');
  const __m128i ones = _mm_set1_epi8(1);
  __m128i count = _mm_setzero_si128();
  __m128i forcing = _mm_setzero_si128();
  unsigned starts_carry = 1;  // byte 0 starts a cell
  unsigned special_starts = 0;
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i is_comma = _mm_cmpeq_epi8(bytes, commas);
    count = _mm_add_epi64(count, _mm_sad_epu8(_mm_and_si128(is_comma, ones), _mm_setzero_si128()));
    forcing = _mm_or_si128(forcing, ForcingBytes(bytes));
    // A signed compare: below 0x21 takes in every byte from 0x80 as well.
    const __m128i may_begin_special = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x21)),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    const auto comma_bits = static_cast<unsigned>(_mm_movemask_epi8(is_comma));
    const unsigned starts = (comma_bits << 1 | starts_carry) & 0xFFFF;
    starts_carry = comma_bits >> 15;
    const unsigned valid = n - i >= 16 ? 0xFFFF : (1u << (n - i)) - 1;
    special_starts |= starts & valid & static_cast<unsigned>(_mm_movemask_epi8(may_begin_special));
  }
  census.commas = static_cast<size_t>(_mm_cvtsi128_si64(count)) +
                  static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(count, count)));
  census.plain = _mm_movemask_epi8(forcing) == 0 && special_starts == 0;
#else
  bool cell_start = true;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    census.commas += c == ',';
    if ((c != ',' && ForcesQuotes(c)) || (cell_start && (c <= 0x20 || c >= 0x80 || c == '\\'))) {
      census.plain = false;
    }
    cell_start = c == ',';
  }
#endif
  return census;
}

// The bytes of a record at most kBufferSize long, one bit each, that call
// for quotes wherever they stand inside a cell (a comma, a quote, CR, LF),
// and those that may do so where they begin one (up to 0x20, from 0x80, a
// backslash).
struct QuoteBytes {
  static constexpr size_t kWords = Writer::kBufferSize / 64 + 1;
  uint64_t forcing[kWords];
  uint64_t special[kWords];

  // True when a bit of `forcing` in [begin, end), begin < end, is set.
  bool AnyForcing(size_t begin, size_t end) const {
    const size_t first = begin / 64;
    const size_t last = (end - 1) / 64;
    const uint64_t head = forcing[first] >> (begin % 64);
    if (first == last) return (head & LowBits(end - begin)) != 0;
    if (head != 0) return true;
    for (size_t k = first + 1; k < last; ++k) {
      if (forcing[k] != 0) return true;
    }
    return (forcing[last] & LowBits((end - 1) % 64 + 1)) != 0;
  }
  bool MaySpecialStart(size_t at) const { return (special[at / 64] >> (at % 64) & 1) != 0; }

  static constexpr uint64_t LowBits(size_t n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  }
};

// Marks the `n` bytes at `p` in `*marks`. Writes 16 zero bytes after
// `p + n` and reads them.
void MarkQuoteBytes(char* p, size_t n, QuoteBytes* marks) {
#if defined(__SSE2__)
  std::memset(p + n, 0, 16);
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto forcing = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(ForcingBytes(bytes), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))))));
    // A signed compare: below 0x21 takes in every byte from 0x80 as well.
    const auto special = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x21)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))))));
    const size_t word = i / 64;
    const size_t shift = i % 64;
    marks->forcing[word] = (shift == 0 ? 0 : marks->forcing[word]) | forcing << shift;
    marks->special[word] = (shift == 0 ? 0 : marks->special[word]) | special << shift;
  }
#else
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const size_t word = i / 64;
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (i % 64 == 0) marks->forcing[word] = marks->special[word] = 0;
    if (ForcesQuotes(c)) marks->forcing[word] |= bit;
    if (c <= 0x20 || c >= 0x80 || c == '\\') marks->special[word] |= bit;
  }
#endif
}

}  // namespace

Writer::Writer(platform::OutputFile* file) : file_(file) {}

Error Writer::Write(std::span<const std::string_view> cells) {
  if (failure_.present()) return failure_;
  size_t joined_size = cells.empty() ? 0 : cells.size() - 1;
  for (const std::string_view cell : cells) joined_size += cell.size();
  if (cells.empty() || 2 * joined_size + 2 * cells.size() + 1 > kBufferSize - used_) {
    WriteRecordCells(cells.size(), joined_size, [cells](size_t i) { return cells[i]; });
    return failure_;
  }
  // Room for the worst case: the record goes straight into the buffer, each
  // cell followed by a comma, the last one then turned into the LF.
  char* out = buffer_ + used_;
  for (size_t i = 0; i < cells.size();) {
    if (!cells[i].empty() && cells[i].front() == '"') {
      // A cell that opens with a quote holds one, so it is quoted for certain.
      out = PutQuoted(out, cells[i++]);
      *out++ = ',';
      continue;
    }
    // The cells up to the next one that opens with a quote are copied as they
    // are and checked in one scan. Each separator is one comma: a comma more
    // is one inside a cell. If any cell needs quotes, the run is written
    // again cell by cell.
    const size_t first = i;
    char* const run = out;
    for (; i < cells.size() && (cells[i].empty() || cells[i].front() != '"'); ++i) {
      CopyShort(out, cells[i].data(), cells[i].size());
      out += cells[i].size();
      *out++ = ',';
    }
    const ByteCensus census = TakeCensus(run, out - 1 - run);
    out[-1] = ',';  // the census zeroed the bytes from there
    if (!census.plain || census.commas != i - first - 1) {
      out = run;
      for (size_t j = first; j < i; ++j) {
        out = PutCell(out, cells[j]);
        *out++ = ',';
      }
    }
  }
  out[-1] = '\n';
  used_ = out - buffer_;
  return failure_;
}

Error Writer::Write(const Row& row) {
  if (failure_.present()) return failure_;
  if (row.empty()) {
    Append('\n');
    return failure_;
  }
  // Of a plain row only a quote or CR inside a cell can call for quotes.
  const std::string_view joined = row.Joined(0, row.size());
  if (row.plain() && joined.size() < kBufferSize - used_) {
    char* const dst = buffer_ + used_;
    if (!CopyAndFindQuote</*kCrToo=*/true>(joined.data(), joined.size(), dst)) {
      dst[joined.size()] = '\n';
      used_ += joined.size() + 1;
      return failure_;
    }
  }
  if (2 * joined.size() + 2 * row.size() + 1 <= kBufferSize - used_) {
    used_ = PutRow(buffer_ + used_, row, joined) - buffer_;
    return failure_;
  }
  WriteRecordCells(row.size(), joined.size(), [&row](size_t i) { return row[i]; });
  return failure_;
}

char* Writer::PutRow(char* out, const Row& row, std::string_view joined) {
  // The row's bytes go in whole, as they are stored (cells joined by
  // commas), and one scan marks the bytes that may call for quotes. From the
  // first cell that does on, the rest is written again cell by cell; most
  // rows that come here have one such cell, a quoted one near the end.
  const size_t n = joined.size();
  CopyShort(out, joined.data(), n);
  QuoteBytes marks;
  MarkQuoteBytes(out, n, &marks);
  char* rewrite = nullptr;  // where the next cell goes once rewriting
  size_t begin = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    const std::string_view cell = row[i];
    const size_t end = begin + cell.size();
    const bool quoted = begin < end && (marks.AnyForcing(begin, end) ||
                                        (marks.MaySpecialStart(begin) && StartForcesQuotes(cell)));
    if (rewrite == nullptr) {
      if (quoted) rewrite = PutQuoted(out + begin, cell);  // after its comma, in place
    } else {
      *rewrite++ = ',';
      if (quoted) {
        rewrite = PutQuoted(rewrite, cell);
      } else {
        CopyShort(rewrite, cell.data(), cell.size());
        rewrite += cell.size();
      }
    }
    begin = end + 1;
  }
  char* const stop = rewrite != nullptr ? rewrite : out + n;
  *stop = '\n';
  return stop + 1;
}

template <typename CellAt>
void Writer::WriteRecordCells(size_t count, size_t joined_size, CellAt cell_at) {
  // Room for the worst case, every cell quoted and every byte a doubled
  // quote, lets the cells go straight in.
  if (2 * joined_size + 2 * count + 1 <= kBufferSize - used_) {
    char* out = buffer_ + used_;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) *out++ = ',';
      out = PutCell(out, cell_at(i));
    }
    *out++ = '\n';
    used_ = out - buffer_;
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) Append(',');
    AppendCell(cell_at(i));
  }
  Append('\n');
}

void Writer::WriteCell(std::string_view cell) {
  if (failure_.present()) return;
  if (in_record_) Append(',');
  in_record_ = true;
  AppendCell(cell);
}

void Writer::WriteCells(const Row& row, size_t first, size_t last) {
  if (failure_.present() || first == last) return;
  if (in_record_) Append(',');
  in_record_ = true;
  // A plain row's cells hold no comma or LF and open with no byte that asks
  // for quotes: they go as they are joined unless a quote or CR is in them.
  const std::string_view joined = row.Joined(first, last);
  if (row.plain() && joined.size() <= kBufferSize - used_ &&
      !CopyAndFindQuote</*kCrToo=*/true>(joined.data(), joined.size(), buffer_ + used_)) {
    used_ += joined.size();
    return;
  }
  for (size_t i = first; i < last; ++i) {
    if (i > first) Append(',');
    AppendCell(row[i]);
  }
}

Error Writer::EndRecord() {
  in_record_ = false;
  if (failure_.present()) return failure_;
  Append('\n');
  return failure_;
}

Error Writer::Flush() {
  if (used_ > 0) FlushBuffer();
  return failure_;
}

[[gnu::always_inline]] inline char* Writer::PutCell(char* out, std::string_view cell) {
  const size_t n = cell.size();
  if (n == 0) return out;
  // A cell that opens with a quote holds one, so it is quoted for certain.
  // Otherwise the copy is kept unless the cell must be quoted after all.
  if (cell.front() != '"' && !StartForcesQuotes(cell) &&
      !CopyAndCheckInPlace(cell.data(), n, out)) {
    return out + n;
  }
  return PutQuoted(out, cell);
}

inline char* Writer::PutQuoted(char* out, std::string_view cell) {
  *out++ = '"';
  // A quote a cell opens with (a folded code cell's mark) is most often its
  // only one: it goes out doubled, and the rest is copied and checked in
  // place, taking the loop below only if it holds a quote too.
  if (!cell.empty() && cell.front() == '"') {
    *out++ = '"';
    *out++ = '"';
    cell.remove_prefix(1);
  }
  if (!CopyAndFindQuote</*kCrToo=*/false>(cell.data(), cell.size(), out)) {
    out += cell.size();
    *out++ = '"';
    return out;
  }
  const char* p = cell.data();
  const char* const end = p + cell.size();
  while (const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p))) {
    // The quote goes out with the segment before it, then once more.
    CopyShort(out, p, quote + 1 - p);
    out += quote + 1 - p;
    *out++ = '"';
    p = quote + 1;
  }
  CopyShort(out, p, end - p);
  out += end - p;
  *out++ = '"';
  return out;
}

void Writer::AppendCell(std::string_view cell) {
  const size_t n = cell.size();
  if (n == 0) return;
  if (2 * n + 2 <= kBufferSize - used_) {  // room even if every byte is a quote
    used_ = PutCell(buffer_ + used_, cell) - buffer_;
    return;
  }
  // A cell that opens with a quote holds one, so it is quoted for certain.
  if (cell.front() != '"' && !StartForcesQuotes(cell)) {
    if (n <= kBufferSize - used_) {
      // The copy is dropped if the cell must be quoted after all.
      if (!CopyAndCheckInPlace(cell.data(), n, buffer_ + used_)) {
        used_ += n;
        return;
      }
    } else if (!HoldsQuoteForcingByte(cell.data(), n)) {
      Append(cell.data(), n);
      return;
    }
  }
  const char* p = cell.data();
  const char* const end = p + n;
  Append('"');
  while (const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p))) {
    Append(p, quote + 1 - p);
    Append('"');
    p = quote + 1;
  }
  Append(p, end - p);
  Append('"');
}

void Writer::AppendSlow(const char* data, size_t n) {
  while (n > 0) {
    if (used_ == kBufferSize && !FlushBuffer()) return;
    const size_t take = std::min(n, kBufferSize - used_);
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    n -= take;
  }
}

bool Writer::FlushBuffer() {
  if (failure_.present()) {
    used_ = 0;
    return false;
  }
  Error error = file_->Write(std::string_view(buffer_, used_));
  used_ = 0;
  if (error.present()) {
    failure_ = std::move(error);
    return false;
  }
  return true;
}

}  // namespace trellisk::csv
