#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <cstddef>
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

  size_t size() const { return cells_.size(); }
  // Bytes stored: at least the cells' bytes added up.
  size_t stored() const { return bytes_.size(); }
  bool empty() const { return cells_.empty(); }
  std::string_view operator[](size_t i) const {
    return std::string_view(bytes_.data() + cells_[i].begin, cells_[i].size);
  }

  // Drops all cells and stored bytes, keeping the capacity.
  void clear() {
    bytes_.clear();
    cells_.clear();
  }
  void push_back(std::string_view cell) { AddCell(AppendBytes(cell), cell.size()); }

  // Stores `bytes` after those stored before; returns where they start.
  size_t AppendBytes(std::string_view bytes) {
    const size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return at;
  }
  // Adds the stored bytes [begin, begin + size) as the last cell.
  void AddCell(size_t begin, size_t size) { cells_.push_back(Run{begin, size}); }

  struct Run {
    size_t begin;
    size_t size;
  };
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
  Cells cells() const { return Cells{bytes_.data(), cells_.data()}; }

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  std::vector<char> bytes_;
  std::vector<Run> cells_;
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
