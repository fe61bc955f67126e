#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace trellisk::csv {

class Reader;

// The ordered cell texts of one CSV record. All cells live in one byte
// buffer with an array of cell ends, so a Row that is read into again and
// again allocates nothing once its buffers have grown. A Row is a value: it
// owns its bytes and stays valid whatever is read into other rows later.
class Row {
 public:
  Row() = default;
  Row(std::initializer_list<std::string_view> cells) {
    for (std::string_view cell : cells) push_back(cell);
  }

  size_t size() const { return ends_.size(); }
  // True when the reader took every cell as it stood between the commas of
  // one line: none holds a comma or LF, and none starts with a byte up to
  // 0x20, from 0x80, a quote or a backslash. False for a row built or changed
  // otherwise. Lets the writer skip most of its checks.
  bool plain() const { return plain_; }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1] + 1;
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }

  // The cells [first, last) joined by single commas, as one view: cells are
  // stored that way. Requires first < last <= size().
  std::string_view Joined(size_t first, size_t last) const {
    const size_t begin = first == 0 ? 0 : ends_[first - 1] + 1;
    return std::string_view(bytes_.data() + begin, ends_[last - 1] - begin);
  }

  // Drops all cells, keeping the capacity.
  void clear() {
    bytes_.clear();
    ends_.clear();
    plain_ = false;
  }
  void push_back(std::string_view cell) {
    bytes_.append(cell);
    EndCell();
  }

  // Building a cell piece by piece: append bytes, then close the cell.
  void AppendToCell(std::string_view bytes) {
    bytes_.append(bytes);
    plain_ = false;
  }
  void AppendToCell(char byte) {
    bytes_.push_back(byte);
    plain_ = false;
  }
  void EndCell() {
    ends_.push_back(bytes_.size());
    bytes_.push_back(',');
    plain_ = false;
  }

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  // The reader fills `bytes_` and `ends_` directly: it copies a line
  // without quotes whole, and writes other cells through a raw pointer.
  friend class Reader;

  // The cells in order, each one followed by one separator byte, always a
  // comma (which the last may lack), so that a line's bytes between its
  // commas can serve as they are. Cell i spans [ends_[i - 1] + 1, ends_[i]),
  // the first from 0.
  std::string bytes_;
  std::vector<size_t> ends_;
  bool plain_ = false;
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
