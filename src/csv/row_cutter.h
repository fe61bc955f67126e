#ifndef TRELLISK_CSV_ROW_CUTTER_H_
#define TRELLISK_CSV_ROW_CUTTER_H_

#include <cstddef>
#include <cstring>

#include "csv/byte_buffer.h"
#include "csv/row.h"

namespace trellisk::csv {

// The reader's way into a Row (reader.cpp alone includes this): it cuts the
// cells out of a record's text where the text stands in the row's store,
// so that the record is held once.
//
// The text is appended to Text() behind the cells, starting a byte or more
// behind them, where the next cell's length byte goes; a RowCutter then
// moves each cell from the text to the end of the cells. A cell always
// starts a byte or more behind the end of the cells, and its pieces no
// earlier than where they go, so a move never overwrites text still to be
// read. EndText drops the text that no cell took.
class RowCutter {
 public:
  // The row's store: its cells, then the text being cut.
  static ByteBuffer& Text(Row* row) { return row->bytes_; }
  static void EndText(Row* row) { row->EndCells(); }

  // Holds where the row's cells end and how many there are while it lives,
  // so that the reader's loops keep them at hand, and gives them back when
  // it goes: meanwhile the row is reached through it and Text() alone.
  explicit RowCutter(Row* row) : row_(row), stored_(row->stored_), size_(row->size_) {}
  ~RowCutter() {
    row_->stored_ = stored_;
    row_->size_ = size_;
  }
  RowCutter(const RowCutter&) = delete;
  RowCutter& operator=(const RowCutter&) = delete;

  // The text [from, from + n) as the next cell.
  void PutCell(size_t from, size_t n) {
    char* const bytes = row_->bytes_.data();
    if (from != stored_ + 1) std::memmove(bytes + stored_ + 1, bytes + from, n);
    EndCell(bytes, n);
  }
  // A cell put together from pieces of the text: StartCell, AddToCell for
  // each piece in order, then FinishCell.
  void StartCell() { cell_end_ = stored_ + 1; }
  void AddToCell(size_t from, size_t n) {
    char* const bytes = row_->bytes_.data();
    if (from != cell_end_) std::memmove(bytes + cell_end_, bytes + from, n);
    cell_end_ += n;
  }
  // Where the cell being put together ends: text from here on may go.
  size_t cell_end() const { return cell_end_; }
  void FinishCell() { EndCell(row_->bytes_.data(), cell_end_ - stored_ - 1); }

 private:
  void EndCell(char* bytes, size_t n) { row_->EndCell(bytes, n, &stored_, &size_); }

  Row* row_;
  size_t stored_ = 0;
  size_t size_ = 0;
  size_t cell_end_ = 0;  // the end of the cell being put together
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_ROW_CUTTER_H_
