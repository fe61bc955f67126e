#ifndef TRELLISK_CONVERT_ENCOUNTER_STORE_H_
#define TRELLISK_CONVERT_ENCOUNTER_STORE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "convert/no_position.h"

namespace trellisk::convert {

// The encounters of one questionnaire pivot, held compactly until they are
// written. An encounter is keyed by the pair (trimmed record_id, trimmed
// visit_date), never by a joined text. It keeps the untrimmed record_id,
// visit_date and patient_sex cells of its first record and the list of its
// answers, each an output position and the option cell as read.
//
// All bytes live in one arena of large chunks that never move; an answer
// costs its cell's bytes plus a few bytes of framing, an encounter about
// 40 bytes beside its cells. Indexes count from 0 in order of first
// appearance.
class EncounterStore {
 public:
  struct FixedCells {
    std::string_view record_id;
    std::string_view visit_date;
    std::string_view patient_sex;
  };

  EncounterStore() = default;
  EncounterStore(const EncounterStore&) = delete;
  EncounterStore& operator=(const EncounterStore&) = delete;

  // The index of the encounter keyed by (Trim(record_id), Trim(visit_date)).
  // A new encounter keeps the three cells as given.
  size_t FindOrAdd(std::string_view record_id, std::string_view visit_date,
                   std::string_view patient_sex);

  // Adds an answer to encounter `index`: `cell` at output `position`, read
  // from the record that starts on `line`, no earlier than the encounter's
  // answers before it.
  void AddAnswer(size_t index, size_t position, std::string_view cell, int64_t line);

  size_t size() const { return encounters_.size(); }

  // The cells the encounter was created with. The views stay valid for the
  // store's life.
  FixedCells Fixed(size_t index) const;

  // Calls `visit(position, cell, line)` for every answer of encounter
  // `index`, the latest first, so the first call for a position carries the
  // answer that wins. The views stay valid for the store's life.
  template <typename Visit>
  void ForEachAnswerLatestFirst(size_t index, Visit visit) const {
    const Encounter& encounter = encounters_[index];
    uint64_t ref = encounter.last_answer;
    int64_t line = encounter.last_line;
    while (ref != kNone) {
      Answer answer;
      ref = DecodeAnswer(ref, &answer);
      visit(answer.position, answer.cell, line);
      line -= answer.lines_after_previous;
    }
  }

 private:
  static constexpr uint64_t kNone = UINT64_MAX;

  // Append-only bytes in chunks that never move. A reference is the chunk
  // number in the high 32 bits and the offset within it in the low 32.
  class Arena {
   public:
    // Room for `n` bytes in one piece; sets `*ref` to its reference.
    char* Allocate(size_t n, uint64_t* ref);
    // Hands back the last `n` bytes of the piece allocated last, when that
    // piece can shrink; used where a piece's size is known only once it has
    // been filled.
    void GiveBack(size_t n) {
      if (last_in_current_) used_ -= n;
    }
    const char* At(uint64_t ref) const {
      return chunks_[ref >> 32].get() + static_cast<uint32_t>(ref);
    }

   private:
    static constexpr size_t kChunkSize = size_t{1} << 20;
    // Larger pieces get a chunk of their own, so no chunk leaves much unused.
    static constexpr size_t kLargePiece = kChunkSize / 8;

    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t current_ = 0;        // chunk that small pieces go to
    size_t used_ = kChunkSize;  // bytes taken in it; full before the first
    bool last_in_current_ = false;
  };

  struct Encounter {
    uint64_t fixed;        // three cells: length, bytes each
    uint64_t last_answer;  // kNone before the first answer
    int64_t last_line;     // the line of the last answer's record
  };
  // An answer as stored: its line is kept as the lines between its record
  // and the record of the encounter's answer before it, a byte as a rule.
  struct Answer {
    size_t position;
    std::string_view cell;
    int64_t lines_after_previous;
  };

  // Reads the answer at `ref`; returns the reference of the one before it.
  uint64_t DecodeAnswer(uint64_t ref, Answer* answer) const;
  // The hash of a key whose parts are already trimmed.
  static uint64_t KeyHash(std::string_view record_id, std::string_view visit_date);
  // The encounter of the trimmed key whose hash is `hash`, or kNoPosition.
  size_t Find(uint64_t hash, std::string_view id_key, std::string_view date_key) const;
  // A new encounter of the cells as given, whose trimmed key has `hash`.
  size_t Add(uint64_t hash, std::string_view record_id, std::string_view visit_date,
             std::string_view patient_sex);
  // Doubles the slot table and places every encounter again.
  void Grow();
  void Place(uint64_t hash, size_t index);

  Arena arena_;
  std::deque<Encounter> encounters_;
  // Open addressing with linear probing. A slot is 0 when free, or the high
  // bits of the key's hash above kIndexBits and the encounter's index + 1.
  std::vector<uint64_t> slots_;
  static constexpr int kIndexBits = 40;
  // The encounter met last and its key, views into the arena, checked
  // first: an encounter's answers usually stand together.
  size_t last_index_ = kNoPosition;
  std::string_view last_record_id_;
  std::string_view last_visit_date_;
};

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_ENCOUNTER_STORE_H_
