#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>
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

  size_t size() const { return size_; }
  // Bytes stored: at least the cells' bytes added up.
  size_t stored() const { return stored_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_.data() + runs_[i].begin, runs_[i].size);
  }

  // Drops all cells and stored bytes, keeping the capacity.
  void clear() { stored_ = size_ = 0; }
  void push_back(std::string_view cell) { AddCell(AppendBytes(cell), cell.size()); }
  // Room for `bytes` more bytes and `cells` more cells, so that a row filled
  // to a known size grows once and to that size.
  void Reserve(size_t bytes, size_t cells) {
    if (bytes > bytes_.size() - stored_) GrowBytes(stored_ + bytes);
    if (cells > runs_.size() - size_) GrowRuns(size_ + cells);
  }
  // Keeps the first `n` cells (all of them when there are fewer). The bytes
  // stored stay, so the cells kept are not moved.
  void Truncate(size_t n) {
    if (n < size_) size_ = n;
  }

  // Stores `bytes` after those stored before; returns where they start.
  size_t AppendBytes(std::string_view bytes) {
    const size_t at = stored_;
    if (bytes.size() > bytes_.size() - stored_) GrowBytes(stored_ + bytes.size());
    if (!bytes.empty()) std::memcpy(bytes_.data() + stored_, bytes.data(), bytes.size());
    stored_ += bytes.size();
    return at;
  }
  // Adds the stored bytes [begin, begin + size) as the last cell.
  void AddCell(size_t begin, size_t size) {
    if (size_ == runs_.size()) GrowRuns(size_ + 1);
    runs_[size_++] = Run{begin, size};
  }

  struct Run {
    size_t begin;
    size_t size;
  };
  // For a parser's loop: room for at least `n` more cells, filled from the
  // run returned; `*room` is set to how many fit. EndRuns then takes the
  // cells up to `end`.
  Run* ReserveRuns(size_t n, size_t* room) {
    if (n > runs_.size() - size_) GrowRuns(size_ + n);
    *room = runs_.size() - size_;
    return runs_.data() + size_;
  }
  void EndRuns(const Run* end) { size_ = static_cast<size_t>(end - runs_.data()); }
  // Cells the row holds room for, those it holds included.
  size_t run_capacity() const { return runs_.size(); }

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  // Make room for `n` bytes or runs in all (row.cpp); kept out of line, so
  // that the calls above stay small.
  void GrowBytes(size_t n);
  void GrowRuns(size_t n);

  // Kept as long as they have grown, holding stored_ bytes and size_ cells:
  // filling room costs a store, a vector's insert or push_back several.
  std::vector<char> bytes_;
  size_t stored_ = 0;
  std::vector<Run> runs_;
  size_t size_ = 0;  // cells
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
