#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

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
  Row& operator=(const Row& other) {
    if (this != &other) {
      clear();
      AppendBytes(std::string_view(other.bytes_.get(), other.stored_));
      for (size_t i = 0; i < other.size_; ++i) AddCell(other.runs_[i].begin, other.runs_[i].size);
    }
    return *this;
  }
  Row(Row&& other) noexcept { *this = std::move(other); }
  Row& operator=(Row&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    stored_ = std::exchange(other.stored_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    runs_ = std::move(other.runs_);
    size_ = std::exchange(other.size_, 0);
    runs_capacity_ = std::exchange(other.runs_capacity_, 0);
    return *this;
  }

  size_t size() const { return size_; }
  // Bytes stored: at least the cells' bytes added up.
  size_t stored() const { return stored_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_.get() + runs_[i].begin, runs_[i].size);
  }

  // Drops all cells and stored bytes, keeping the capacity.
  void clear() {
    stored_ = 0;
    size_ = 0;
  }
  void push_back(std::string_view cell) { AddCell(AppendBytes(cell), cell.size()); }

  // Stores `bytes` after those stored before; returns where they start.
  size_t AppendBytes(std::string_view bytes) {
    const size_t at = stored_;
    if (bytes.size() > capacity_ - stored_) Grow(bytes.size());
    if (!bytes.empty()) std::memcpy(bytes_.get() + stored_, bytes.data(), bytes.size());
    stored_ += bytes.size();
    return at;
  }
  // Adds the stored bytes [begin, begin + size) as the last cell.
  void AddCell(size_t begin, size_t size) {
    if (size_ == runs_capacity_) GrowRuns(1);
    runs_[size_++] = Run{begin, size};
  }

  struct Run {
    size_t begin;
    size_t size;
  };
  // For a parser's loop, which keeps its place in a local: room for `n`
  // more cells, filled from the run returned; EndRuns then takes the cells
  // up to `end`.
  Run* ReserveRuns(size_t n) {
    if (n > runs_capacity_ - size_) GrowRuns(n);
    return runs_.get() + size_;
  }
  void EndRuns(const Run* end) { size_ = static_cast<size_t>(end - runs_.get()); }
  // What operator[] reads, taken out of the row once, for a loop that also
  // stores bytes through a char pointer: such a store might change the row
  // as far as the compiler knows, so it would read the row again for every
  // cell. Valid while the row is unchanged.
  struct Cells {
    const char* bytes;
    const Run* runs;
    std::string_view operator[](size_t i) const {
      return std::string_view(bytes + runs[i].begin, runs[i].size);
    }
  };
  Cells cells() const { return Cells{bytes_.get(), runs_.get()}; }

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  // Makes room for `n` more bytes, at least doubling the store.
  void Grow(size_t n) {
    capacity_ = std::max(stored_ + n, 2 * capacity_ + 64);
    std::unique_ptr<char[]> bytes(new char[capacity_]);
    if (stored_ > 0) std::memcpy(bytes.get(), bytes_.get(), stored_);
    bytes_ = std::move(bytes);
  }
  void GrowRuns(size_t n) {
    runs_capacity_ = std::max(size_ + n, 2 * runs_capacity_ + 16);
    std::unique_ptr<Run[]> runs(new Run[runs_capacity_]);
    std::copy(runs_.get(), runs_.get() + size_, runs.get());
    runs_ = std::move(runs);
  }

  // Plain stores, not vectors: a row is filled anew for every record, and a
  // vector's insert and push_back cost several times a copy and a store.
  std::unique_ptr<char[]> bytes_;
  size_t stored_ = 0;
  size_t capacity_ = 0;
  std::unique_ptr<Run[]> runs_;
  size_t size_ = 0;  // cells
  size_t runs_capacity_ = 0;
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
