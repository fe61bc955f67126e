#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace trellisk::csv {

// The ordered cell texts of one CSV record. A Row is a value: it owns its
// bytes and stays valid whatever is read into other rows later. Filled again
// and again (clear, then cells), it allocates nothing once it has grown to
// the largest record.
//
// A row keeps one byte store, and each cell is a run of it. Cells are added
// whole with push_back, or cut from longer text: AppendBytes stores text
// and says where, AddCell makes a run of the store a cell. Bytes that no
// cell covers cost only their room.
class Row {
 public:
  Row() = default;
  Row(std::initializer_list<std::string_view> cells) {
    for (std::string_view cell : cells) push_back(cell);
  }
  Row(const Row& other) { *this = other; }
  Row& operator=(const Row& other);
  Row(Row&& other) noexcept { *this = std::move(other); }
  Row& operator=(Row&& other) noexcept;

  size_t size() const { return cells_.size(); }
  // Bytes stored: at least the cells' bytes added up.
  size_t stored() const { return stored_; }
  bool empty() const { return cells_.empty(); }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_.get() + cells_[i].begin, cells_[i].size);
  }

  // Drops all cells and stored bytes, keeping the capacity.
  void clear() {
    stored_ = 0;
    cells_.clear();
  }
  void push_back(std::string_view cell) { AddCell(AppendBytes(cell), cell.size()); }

  // Stores `bytes` after those stored before; returns where they start.
  size_t AppendBytes(std::string_view bytes) {
    const size_t at = stored_;
    if (bytes.empty()) return at;
    if (bytes.size() > capacity_ - stored_) Grow(bytes.size());
    std::memcpy(bytes_.get() + stored_, bytes.data(), bytes.size());
    stored_ += bytes.size();
    return at;
  }
  // Adds the stored bytes [begin, begin + size) as the last cell.
  void AddCell(size_t begin, size_t size) { cells_.push_back(Run{begin, size}); }

  // What operator[] reads, taken out of the row once, for a loop that also
  // stores bytes through a char pointer: such a store might change the row
  // as far as the compiler knows, so it would read the row again for every
  // cell. Valid while the row is unchanged.
  class Cells;
  Cells cells() const;

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  struct Run {
    size_t begin;
    size_t size;
  };

  // Makes room for `n` more bytes.
  void Grow(size_t n);

  std::unique_ptr<char[]> bytes_;
  size_t stored_ = 0;  // bytes in bytes_
  size_t capacity_ = 0;
  std::vector<Run> cells_;
};

class Row::Cells {
 public:
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_ + runs_[i].begin, runs_[i].size);
  }

 private:
  friend class Row;
  Cells(const char* bytes, const Run* runs) : bytes_(bytes), runs_(runs) {}

  const char* bytes_;
  const Run* runs_;
};

inline Row::Cells Row::cells() const { return Cells(bytes_.get(), cells_.data()); }

inline Row& Row::operator=(const Row& other) {
  if (this == &other) return *this;
  clear();
  AppendBytes(std::string_view(other.bytes_.get(), other.stored_));
  cells_ = other.cells_;
  return *this;
}

inline Row& Row::operator=(Row&& other) noexcept {
  bytes_ = std::move(other.bytes_);
  stored_ = std::exchange(other.stored_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  cells_ = std::move(other.cells_);
  other.cells_.clear();
  return *this;
}

inline void Row::Grow(size_t n) {
  const size_t capacity = std::max(stored_ + n, 2 * capacity_ + 64);
  std::unique_ptr<char[]> bytes(new char[capacity]);
  if (stored_ > 0) std::memcpy(bytes.get(), bytes_.get(), stored_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
