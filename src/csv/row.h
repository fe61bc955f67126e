#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace trellisk::csv {

// The ordered cell texts of one CSV record. A Row is a value: it owns its
// bytes and stays valid whatever is read into other rows later. Filled again
// and again (clear, then cells), it allocates nothing once it has grown to
// the largest record.
class Row {
 public:
  Row() = default;
  Row(std::initializer_list<std::string_view> cells) {
    for (std::string_view cell : cells) push_back(cell);
  }

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }

  // Drops all cells, keeping the capacity.
  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  void push_back(std::string_view cell) {
    bytes_.append(cell);
    EndCell();
  }

  // Building a cell piece by piece: append bytes, then close the cell.
  void AppendToCell(std::string_view bytes) { bytes_.append(bytes); }
  void AppendToCell(char byte) { bytes_.push_back(byte); }
  void EndCell() { ends_.push_back(bytes_.size()); }

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  std::string bytes_;         // the cells' bytes, one after another
  std::vector<size_t> ends_;  // where each cell ends in bytes_
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
