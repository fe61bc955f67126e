#include "csv/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "csv/sse2.h"
#include "text/white_space.h"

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

// The bytes a copy is checked for.
enum class Sought {
  kForcing,    // every byte that forces quotes: a comma, a quote, CR, LF
  kQuoteOrCr,  // those a plain row's cells may hold
  kQuote,      // the one that needs doubling inside quotes
};

template <Sought kSought>
constexpr bool IsSought(unsigned char c) {
  switch (kSought) {
    case Sought::kForcing:
      return ForcesQuotes(c);
    case Sought::kQuoteOrCr:
      return c == '"' || c == '\r';
    case Sought::kQuote:
      return c == '"';
  }
  return false;
}

#if TRELLISK_CSV_SSE2
// The bytes of a block that force quotes wherever they stand.
__m128i ForcingBytes(__m128i bytes) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))),
                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
}

template <Sought kSought>
__m128i SoughtBytes(__m128i bytes) {
  const __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  switch (kSought) {
    case Sought::kForcing:
      return ForcingBytes(bytes);
    case Sought::kQuoteOrCr:
      return _mm_or_si128(quotes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    case Sought::kQuote:
      return quotes;
  }
  return quotes;
}
#endif

// Copies `n` bytes from `src` to `dst` and says whether any of them is
// sought. Writes 16 zero bytes after `dst + n` and reads them.
template <Sought kSought>
bool CopyAndCheck(const char* src, size_t n, char* dst) {
  CopyShort(dst, src, n);
#if TRELLISK_CSV_SSE2
  std::memset(dst + n, 0, 16);  // no stale byte takes part in the scan
  __m128i found = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    found = _mm_or_si128(found, SoughtBytes<kSought>(bytes));
  }
  return _mm_movemask_epi8(found) != 0;
#else
  bool found = false;
  for (size_t i = 0; i < n; ++i) found |= IsSought<kSought>(static_cast<unsigned char>(dst[i]));
  return found;
#endif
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

  // True when the `n` marked bytes, `count` cells joined by commas, need no
  // quotes at all: their only forcing bytes are the count - 1 separators and
  // no cell begins with a byte that may call for quotes.
  bool NoneQuoted(size_t count, size_t n) const {
    const size_t words = (n + 63) / 64;
    size_t forcing_bytes = 0;
    uint64_t starts_carry = 1;  // byte 0 begins a cell
    uint64_t special_starts = 0;
    for (size_t k = 0; k < words; ++k) {
      const uint64_t valid = k + 1 < words ? ~uint64_t{0} : LowBits(n - 64 * k);
      // Counted bit by bit: there are few, and a popcount instruction is not
      // in the baseline instruction set.
      for (uint64_t bits = forcing[k] & valid; bits != 0; bits &= bits - 1) ++forcing_bytes;
      special_starts |= (forcing[k] << 1 | starts_carry) & special[k] & valid;
      starts_carry = forcing[k] >> 63;
    }
    return forcing_bytes + 1 == count && special_starts == 0;
  }

  static constexpr uint64_t LowBits(size_t n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  }
};

// Marks the `n` bytes at `p` in `*marks`. Writes 16 zero bytes after
// `p + n` and reads them.
void MarkQuoteBytes(char* p, size_t n, QuoteBytes* marks) {
#if TRELLISK_CSV_SSE2
  std::memset(p + n, 0, 16);
  for (size_t i = 0; i < n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto forcing =
        static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(ForcingBytes(bytes))));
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
  const auto cell_at = [cells](size_t i) { return cells[i]; };
  if (cells.empty() || 2 * joined_size + 2 * cells.size() + 1 > kBufferSize - used_) {
    WriteRecordCells(cells.size(), cell_at);
    return failure_;
  }
  char* const out = buffer_ + used_;
  char* joined = out;
  for (const std::string_view cell : cells) {
    CopyShort(joined, cell.data(), cell.size());
    joined += cell.size();
    *joined++ = ',';  // the last one is the record's end
  }
  // Records given as cells mostly need no quotes at all: that is checked
  // first, for the whole record.
  used_ = PutJoined(out, cells.size(), joined_size, cell_at, /*whole_first=*/true) - buffer_;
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
    if (!CopyAndCheck<Sought::kQuoteOrCr>(joined.data(), joined.size(), dst)) {
      dst[joined.size()] = '\n';
      used_ += joined.size() + 1;
      return failure_;
    }
  }
  // Any other row goes in whole, as it is stored: cells joined by commas.
  const auto cell_at = [&row](size_t i) { return row[i]; };
  if (2 * joined.size() + 2 * row.size() + 1 > kBufferSize - used_) {
    WriteRecordCells(row.size(), cell_at);
    return failure_;
  }
  CopyShort(buffer_ + used_, joined.data(), joined.size());
  // A row that is not plain mostly came from a line with quoted cells, so
  // the cells are checked one by one straight away.
  used_ = PutJoined(buffer_ + used_, row.size(), joined.size(), cell_at, /*whole_first=*/false) -
          buffer_;
  return failure_;
}

template <typename CellAt>
char* Writer::PutJoined(char* out, size_t count, size_t n, CellAt cell_at, bool whole_first) {
  // One scan marks the bytes that may call for quotes. From the first cell
  // that does on, the rest is written again cell by cell; most records that
  // have such a cell have one, near the end.
  QuoteBytes marks;
  MarkQuoteBytes(out, n, &marks);
  if (whole_first && marks.NoneQuoted(count, n)) {
    out[n] = '\n';
    return out + n + 1;
  }
  char* rewrite = nullptr;  // where the next cell goes once rewriting
  size_t begin = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view cell = cell_at(i);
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
void Writer::WriteRecordCells(size_t count, CellAt cell_at) {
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
      !CopyAndCheck<Sought::kQuoteOrCr>(joined.data(), joined.size(), buffer_ + used_)) {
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
      !CopyAndCheck<Sought::kForcing>(cell.data(), n, out)) {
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
  if (!CopyAndCheck<Sought::kQuote>(cell.data(), cell.size(), out)) {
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
      if (!CopyAndCheck<Sought::kForcing>(cell.data(), n, buffer_ + used_)) {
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
