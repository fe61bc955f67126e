#include "convert/encounter_store.h"

#include <cstring>

#include "convert/text_hash.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

// Unsigned LEB128: seven bits a byte, low bits first.
constexpr size_t kMaxVarintSize = 10;

size_t VarintSize(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

char* PutVarint(char* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<char>(v);
  return p;
}

const char* GetVarint(const char* p, uint64_t* v) {
  uint64_t result = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    result |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) break;
  }
  *v = result;
  return p;
}

// A cell in the arena: its length as a varint, then its bytes.
char* PutLengthPrefixed(char* p, std::string_view cell) {
  p = PutVarint(p, cell.size());
  if (!cell.empty()) std::memcpy(p, cell.data(), cell.size());
  return p + cell.size();
}

const char* GetLengthPrefixed(const char* p, std::string_view* cell) {
  uint64_t n;
  p = GetVarint(p, &n);
  *cell = std::string_view(p, n);
  return p + n;
}

}  // namespace

char* EncounterStore::Arena::Allocate(size_t n, uint64_t* ref) {
  if (n > kLargePiece) {
    chunks_.emplace_back(new char[n]);
    *ref = static_cast<uint64_t>(chunks_.size() - 1) << 32;
    last_in_current_ = false;
    return chunks_.back().get();
  }
  if (n > kChunkSize - used_) {
    chunks_.emplace_back(new char[kChunkSize]);
    current_ = chunks_.size() - 1;
    used_ = 0;
  }
  *ref = static_cast<uint64_t>(current_) << 32 | used_;
  char* p = chunks_[current_].get() + used_;
  used_ += n;
  last_in_current_ = true;
  return p;
}

uint64_t EncounterStore::KeyHash(std::string_view record_id, std::string_view visit_date) {
  uint64_t h = HashText(record_id) * 0x9E3779B97F4A7C15u ^ HashText(visit_date);
  // Spread the bits: the slot comes from the low bits, the tag from the high.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  return h;
}

size_t EncounterStore::FindOrAdd(std::string_view record_id, std::string_view visit_date,
                                 std::string_view patient_sex) {
  const std::string_view id_key = text::Trim(record_id);
  const std::string_view date_key = text::Trim(visit_date);
  if (last_index_ != kNoPosition && last_record_id_ == id_key && last_visit_date_ == date_key) {
    return last_index_;
  }
  const uint64_t hash = KeyHash(id_key, date_key);
  size_t index = Find(hash, id_key, date_key);
  if (index == kNoPosition) index = Add(hash, record_id, visit_date, patient_sex);
  const FixedCells f = Fixed(index);
  last_index_ = index;
  last_record_id_ = text::Trim(f.record_id);
  last_visit_date_ = text::Trim(f.visit_date);
  return index;
}

size_t EncounterStore::Find(uint64_t hash, std::string_view id_key,
                            std::string_view date_key) const {
  if (slots_.empty()) return kNoPosition;
  const size_t mask = slots_.size() - 1;
  const uint64_t tag = hash >> kIndexBits;
  constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
  for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if (slots_[i] >> kIndexBits != tag) continue;
    const size_t index = (slots_[i] & kIndexMask) - 1;
    const FixedCells f = Fixed(index);
    if (text::Trim(f.record_id) == id_key && text::Trim(f.visit_date) == date_key) return index;
  }
  return kNoPosition;
}

size_t EncounterStore::Add(uint64_t hash, std::string_view record_id, std::string_view visit_date,
                           std::string_view patient_sex) {
  uint64_t ref;
  char* p = arena_.Allocate(VarintSize(record_id.size()) + record_id.size() +
                                VarintSize(visit_date.size()) + visit_date.size() +
                                VarintSize(patient_sex.size()) + patient_sex.size(),
                            &ref);
  p = PutLengthPrefixed(p, record_id);
  p = PutLengthPrefixed(p, visit_date);
  PutLengthPrefixed(p, patient_sex);
  encounters_.push_back(Encounter{ref, kNone, 0});
  const size_t index = encounters_.size() - 1;
  // Kept at most half full, so probes stay short.
  if (encounters_.size() * 2 > slots_.size()) {
    Grow();
  } else {
    Place(hash, index);
  }
  return index;
}

void EncounterStore::Place(uint64_t hash, size_t index) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (hash >> kIndexBits) << kIndexBits | (index + 1);
}

void EncounterStore::Grow() {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  for (size_t index = 0; index < encounters_.size(); ++index) {
    const FixedCells f = Fixed(index);
    Place(KeyHash(text::Trim(f.record_id), text::Trim(f.visit_date)), index);
  }
}

EncounterStore::FixedCells EncounterStore::Fixed(size_t index) const {
  FixedCells f;
  const char* p = arena_.At(encounters_[index].fixed);
  p = GetLengthPrefixed(p, &f.record_id);
  p = GetLengthPrefixed(p, &f.visit_date);
  GetLengthPrefixed(p, &f.patient_sex);
  return f;
}

// An answer is the link to the encounter's answer before it (0 for none,
// else the zigzag-coded distance between the two references, small when an
// encounter's answers stand close together), the lines from that answer's
// record to its own, the position, then the cell.
void EncounterStore::AddAnswer(size_t index, size_t position, std::string_view cell, int64_t line) {
  Encounter& encounter = encounters_[index];
  const auto lines_after = static_cast<uint64_t>(line - encounter.last_line);
  const size_t most = kMaxVarintSize + VarintSize(lines_after) + VarintSize(position) +
                      VarintSize(cell.size()) + cell.size();
  uint64_t ref;
  char* const start = arena_.Allocate(most, &ref);
  uint64_t link = 0;
  if (encounter.last_answer != kNone) {
    const auto distance = static_cast<int64_t>(encounter.last_answer - ref);
    link = static_cast<uint64_t>(distance) << 1 ^ static_cast<uint64_t>(distance >> 63);
  }
  char* p = PutVarint(start, link);
  p = PutVarint(p, lines_after);
  p = PutVarint(p, position);
  p = PutLengthPrefixed(p, cell);
  arena_.GiveBack(most - static_cast<size_t>(p - start));
  encounter.last_answer = ref;
  encounter.last_line = line;
}

uint64_t EncounterStore::DecodeAnswer(uint64_t ref, Answer* answer) const {
  const char* p = arena_.At(ref);
  uint64_t link;
  uint64_t lines_after;
  uint64_t pos;
  p = GetVarint(p, &link);
  p = GetVarint(p, &lines_after);
  p = GetVarint(p, &pos);
  GetLengthPrefixed(p, &answer->cell);
  answer->position = static_cast<size_t>(pos);
  answer->lines_after_previous = static_cast<int64_t>(lines_after);
  if (link == 0) return kNone;
  const uint64_t distance = link >> 1 ^ (0 - (link & 1));
  return ref + distance;
}

}  // namespace trellisk::convert
