#include "convert/fold_transaction_codes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/key_text.h"
#include "convert/row_io.h"
#include "csv/row.h"

namespace trellisk::convert {
namespace {

enum class ColumnClass { kSpillOver, kCode, kOrdinary };

// How the rows under one header fold, worked out once from the header.
class FoldPlan {
 public:
  FoldPlan(const csv::Row& names, size_t width);

  // Writes the folded record of `row` and flushes it.
  void Write(platform::Env& env, const csv::Row& row, csv::Writer& writer) {
    if (row.size() == named_) {
      WriteFullRow(env, row, writer);
    } else {
      WriteOtherRow(env, row, writer);
    }
  }

 private:
  // A row as wide as the header, which is every row of a well-formed file:
  // its runs of code and spill-over cells make the folded text, and the
  // record is its pieces in order.
  void WriteFullRow(platform::Env& env, const csv::Row& row, csv::Writer& writer);
  // A row narrower or wider than the header, cell by cell.
  void WriteOtherRow(platform::Env& env, const csv::Row& row, csv::Writer& writer);

  // A run of cells folded together: a code or spill-over cell and the
  // spill-over cells right after it.
  struct Run {
    size_t begin;
    size_t end;
    char mark;  // a quote for a run that starts at a code cell, else a comma
  };
  // An output column, or a run of ordinary columns that go out together.
  enum class PieceKind { kOrdinary, kFolded, kEmpty };
  struct Piece {
    PieceKind kind;
    size_t first;  // the columns [first, last)
    size_t last;
  };
  static constexpr size_t kNoColumn = static_cast<size_t>(-1);

  size_t named_;  // the columns the names class
  size_t width_;  // the columns of the output
  std::vector<ColumnClass> classes_;
  // run_end_[i]: the first column after i that is not spill-over, or `named_`
  // when the spill-over runs on to the header's end (and past it: cells
  // beyond the header are spill-over too).
  std::vector<size_t> run_end_;
  size_t last_code_column_ = kNoColumn;
  std::vector<Run> runs_;
  std::vector<Piece> pieces_;
  std::string folded_;
  std::vector<std::string_view> out_;  // the record of a row of another width
};

FoldPlan::FoldPlan(const csv::Row& names, size_t width)
    : named_(names.size()), width_(width), classes_(named_), run_end_(named_) {
  for (size_t i = 0; i < named_; ++i) {
    const std::string_view name = text::Trim(names[i]);
    if (name.empty()) {
      classes_[i] = ColumnClass::kSpillOver;
    } else if (name == "transaction_codes") {
      classes_[i] = ColumnClass::kCode;
      last_code_column_ = i;
    } else {
      classes_[i] = ColumnClass::kOrdinary;
    }
  }
  for (size_t i = named_, next = named_; i-- > 0;) {
    run_end_[i] = next;
    if (classes_[i] != ColumnClass::kSpillOver) next = i;
  }
  for (size_t i = 0; i < named_;) {
    if (classes_[i] == ColumnClass::kOrdinary) {
      ++i;
    } else {
      runs_.push_back({i, run_end_[i], classes_[i] == ColumnClass::kCode ? '"' : ','});
      i = run_end_[i];
    }
  }
  for (size_t i = 0; i < width_; ++i) {
    if (classes_[i] != ColumnClass::kOrdinary) {
      pieces_.push_back(
          {i == last_code_column_ ? PieceKind::kFolded : PieceKind::kEmpty, i, i + 1});
    } else if (!pieces_.empty() && pieces_.back().kind == PieceKind::kOrdinary) {
      pieces_.back().last = i + 1;
    } else {
      pieces_.push_back({PieceKind::kOrdinary, i, i + 1});
    }
  }
}

void FoldPlan::WriteFullRow(platform::Env& env, const csv::Row& row, csv::Writer& writer) {
  folded_.clear();
  for (const Run& run : runs_) {
    folded_.push_back(run.mark);
    folded_.append(row.Joined(run.begin, run.end));
  }
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case PieceKind::kOrdinary: {
        // Cells that need no trimming go as they are, in one piece.
        bool already_trimmed = true;
        for (size_t i = piece.first; i < piece.last; ++i) {
          already_trimmed = already_trimmed && TrimCell(row[i]).size() == row[i].size();
        }
        if (already_trimmed) {
          writer.WriteCells(row, piece.first, piece.last);
        } else {
          for (size_t i = piece.first; i < piece.last; ++i) writer.WriteCell(TrimCell(row[i]));
        }
        break;
      }
      case PieceKind::kFolded:
        writer.WriteCell(folded_);
        break;
      case PieceKind::kEmpty:
        writer.WriteCell({});
        break;
    }
  }
  EndRow(env, writer);
}

void FoldPlan::WriteOtherRow(platform::Env& env, const csv::Row& row, csv::Writer& writer) {
  folded_.clear();
  out_.assign(width_, std::string_view());
  size_t code_index = last_code_column_;
  for (size_t i = 0; i < row.size();) {
    const ColumnClass c = i < named_ ? classes_[i] : ColumnClass::kSpillOver;
    if (c == ColumnClass::kOrdinary) {
      if (i < width_) out_[i] = TrimCell(row[i]);
      ++i;
      continue;
    }
    // A run: its mark, then the cells joined by commas, which is each
    // spill-over cell's comma and text.
    folded_.push_back(c == ColumnClass::kCode ? '"' : ',');
    if (c == ColumnClass::kCode) code_index = i;
    const size_t end =
        i < named_ && run_end_[i] < named_ ? std::min(run_end_[i], row.size()) : row.size();
    folded_.append(row.Joined(i, end));
    i = end;
  }
  if (code_index < width_) out_[code_index] = folded_;
  WriteRow(env, writer, out_);
}

}  // namespace

void FoldTransactionCodes(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  FoldPlan plan(detection.transformedHeaderRow, detection.headerRow.size());
  WriteRow(env, writer, detection.headerRow);
  csv::Row row;
  while (ReadRow(env, reader, &row)) plan.Write(env, row, writer);
}

}  // namespace trellisk::convert
