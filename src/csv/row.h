#ifndef TRELLISK_CSV_ROW_H_
#define TRELLISK_CSV_ROW_H_

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "csv/byte_buffer.h"

namespace trellisk::csv {

// The ordered cell texts of one CSV record. A Row is a value: it owns its
// bytes and stays valid whatever is read into other rows later. Filled again
// and again (clear, then cells), it allocates nothing once it has grown to
// the largest record.
//
// The cells are packed into one store, each as a length byte followed by its
// bytes; a cell of 255 bytes or more has the byte 255 there, and its length
// in a list of the long ones, taken in turn as the row is walked. So a row
// takes about the bytes of the record it was read from, commas included,
// whatever the size of its cells: a record of a million empty cells costs a
// megabyte, not sixteen. A cell is found by stepping to it from the first
// one, a few instructions a step, so a row is walked (begin, end) rather
// than indexed.
class Row {
  static constexpr unsigned char kLong = 255;  // the length byte of a long cell

 public:
  // Steps through the cells in order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return std::string_view(at_ + 1, length_); }
    const_iterator& operator++() {
      at_ += 1 + length_;
      ReadLength();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.at_ == b.at_;
    }

   private:
    friend class Row;
    // At the length byte `at`, with the long cells' lengths from `next_long`
    // on still to come; no length is read yet.
    const_iterator(const char* at, const size_t* next_long) : at_(at), next_long_(next_long) {}

    // Reads the length of the cell at `at_` (0 at the end).
    void ReadLength() {
      const unsigned char n = static_cast<unsigned char>(*at_);
      length_ = n != kLong ? n : *next_long_++;
    }

    const char* at_ = nullptr;           // the cell's length byte
    const size_t* next_long_ = nullptr;  // the length of the next long cell to step onto
    size_t length_ = 0;                  // the cell's
  };

  Row() = default;
  Row(std::initializer_list<std::string_view> cells) {
    for (std::string_view cell : cells) push_back(cell);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Bytes the cells take in the store: the cells' bytes and one per cell.
  // A buffer this long holds every cell with a separator before each.
  size_t stored() const { return stored_; }

  const_iterator begin() const {
    if (size_ == 0) return end();
    const_iterator first(bytes_.data(), longs_.data());
    first.ReadLength();
    return first;
  }
  const_iterator end() const { return const_iterator(bytes_.data() + stored_, nullptr); }

  // Drops all cells and stored bytes, keeping the capacity.
  void clear() {
    bytes_.Resize(0);
    stored_ = size_ = 0;
    longs_.clear();
  }
  // Adds `cell`, which must not view this row's own bytes, as the last cell.
  void push_back(std::string_view cell) {
    bytes_.Resize(stored_ + 2 + cell.size());
    char* const bytes = bytes_.data();
    if (!cell.empty()) std::memcpy(bytes + stored_ + 1, cell.data(), cell.size());
    EndCell(bytes, cell.size(), &stored_, &size_);
    bytes[stored_] = 0;
  }
  // Keeps the first `n` cells (all of them when there are fewer).
  void Truncate(size_t n);

  friend bool operator==(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    const_iterator x = a.begin();
    for (const_iterator y = b.begin(); y != b.end(); ++x, ++y) {
      if (*x != *y) return false;
    }
    return true;
  }

 private:
  // The reader cuts cells into the store in place (csv/row_cutter.h).
  friend class RowCutter;

  // Ends the cell whose `n` bytes follow its length byte at `*stored`, the
  // end of the cells in `bytes`, of which there are `*size`: the row's own
  // counts, or a RowCutter's.
  void EndCell(char* bytes, size_t n, size_t* stored, size_t* size) {
    if (n < kLong) {
      bytes[*stored] = static_cast<char>(n);
    } else {
      bytes[*stored] = static_cast<char>(kLong);
      longs_.push_back(n);
    }
    *stored += 1 + n;
    ++*size;
  }
  // Ends the store after the last cell, with the zero byte that an
  // iterator stepping past that cell reads as the next length.
  void EndCells() {
    bytes_.Resize(stored_ + 1);
    bytes_.data()[stored_] = 0;
  }

  // The cells, [0, stored_), and a zero byte behind them once there are
  // any (EndCells); while the reader cuts cells out of it, the record's
  // text follows the cells instead.
  ByteBuffer bytes_;
  size_t stored_ = 0;
  size_t size_ = 0;  // cells
  // The lengths of the long cells, in order.
  std::vector<size_t> longs_;
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_H_
