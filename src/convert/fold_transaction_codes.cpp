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

}  // namespace

void FoldTransactionCodes(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  const size_t named = names.size();
  std::vector<ColumnClass> classes(named);
  constexpr size_t kNoColumn = static_cast<size_t>(-1);
  size_t last_code_column = kNoColumn;
  for (size_t i = 0; i < named; ++i) {
    const std::string_view name = text::Trim(names[i]);
    if (name.empty()) {
      classes[i] = ColumnClass::kSpillOver;
    } else if (name == "transaction_codes") {
      classes[i] = ColumnClass::kCode;
      last_code_column = i;
    } else {
      classes[i] = ColumnClass::kOrdinary;
    }
  }
  // run_end[i]: the first column after i that is not spill-over, or `named`
  // when the spill-over runs on to the header's end (and past it: cells
  // beyond the header are spill-over too).
  std::vector<size_t> run_end(named);
  for (size_t i = named, next = named; i-- > 0;) {
    run_end[i] = next;
    if (classes[i] != ColumnClass::kSpillOver) next = i;
  }

  // A row as wide as the header, which is every row of a well-formed file,
  // folds by a plan made once. The folded text is its runs of code and
  // spill-over cells, each run a code or spill-over cell and the spill-over
  // cells right after it; the record is its output columns in order: runs of
  // ordinary cells, the folded text at the last code column, and empty cells.
  struct Run {
    size_t begin;
    size_t end;
    char mark;  // a quote for a run that starts at a code cell, else a comma
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < named;) {
    if (classes[i] == ColumnClass::kOrdinary) {
      ++i;
    } else {
      runs.push_back({i, run_end[i], classes[i] == ColumnClass::kCode ? '"' : ','});
      i = run_end[i];
    }
  }
  enum class PieceKind { kOrdinary, kFolded, kEmpty };
  struct Piece {
    PieceKind kind;
    size_t first;  // the columns [first, last) of a run of ordinary cells
    size_t last;
  };
  const size_t width = detection.headerRow.size();
  std::vector<Piece> pieces;
  for (size_t i = 0; i < width; ++i) {
    if (classes[i] != ColumnClass::kOrdinary) {
      pieces.push_back({i == last_code_column ? PieceKind::kFolded : PieceKind::kEmpty, i, i + 1});
    } else if (!pieces.empty() && pieces.back().kind == PieceKind::kOrdinary) {
      pieces.back().last = i + 1;
    } else {
      pieces.push_back({PieceKind::kOrdinary, i, i + 1});
    }
  }

  WriteRow(env, writer, detection.headerRow);

  csv::Row row;
  std::vector<std::string_view> out;  // a record of another width
  std::string folded;
  while (ReadRow(env, reader, &row)) {
    folded.clear();
    if (row.size() == named) {
      for (const Run& run : runs) {
        folded.push_back(run.mark);
        folded.append(row.Joined(run.begin, run.end));
      }
      for (const Piece& piece : pieces) {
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
            writer.WriteCell(folded);
            break;
          case PieceKind::kEmpty:
            writer.WriteCell({});
            break;
        }
      }
      EndRow(env, writer);
      continue;
    }
    out.assign(width, std::string_view());
    size_t code_index = last_code_column;
    for (size_t i = 0; i < row.size();) {
      const ColumnClass c = i < named ? classes[i] : ColumnClass::kSpillOver;
      if (c == ColumnClass::kOrdinary) {
        if (i < width) out[i] = TrimCell(row[i]);
        ++i;
        continue;
      }
      // A code or spill-over cell and the spill-over cells right after it:
      // its mark, then the cells joined by commas, which is each spill-over
      // cell's comma and text.
      folded.push_back(c == ColumnClass::kCode ? '"' : ',');
      if (c == ColumnClass::kCode) code_index = i;
      const size_t end =
          i < named && run_end[i] < named ? std::min(run_end[i], row.size()) : row.size();
      folded.append(row.Joined(i, end));
      i = end;
    }
    if (code_index < width) out[code_index] = folded;
    WriteRow(env, writer, out);
  }
}

}  // namespace trellisk::convert
