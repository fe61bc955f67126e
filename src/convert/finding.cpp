#include "convert/finding.h"

#include <algorithm>

namespace trellisk::convert {

void SearchedRows::Add(const csv::Row& row) {
  widest = std::max(widest, row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i].find(';') != std::string_view::npos) ++cells_with_semicolon;
    if (row[i].find('\t') != std::string_view::npos) ++cells_with_tab;
  }
}

Finding FindingOf(const EntryFacts& facts) {
  if (facts.directory) return Finding::kFolder;
  if (facts.start.starts_with("PK\x03\x04")) return Finding::kWorkbook;
  if (facts.start.starts_with("\xFF\xFE") || facts.start.starts_with("\xFE\xFF")) {
    return Finding::kUtf16;
  }
  // The search's last read returned the header (or met the end of input);
  // the reads before it returned rows that no mode writes. None of them
  // counts when the column map is absent, as nothing was read.
  if (facts.record_id_found || facts.search_reads <= 1) return Finding::kNone;
  const SearchedRows& s = facts.searched;
  if (s.widest <= 1 && (s.cells_with_semicolon > 0 || s.cells_with_tab > 0)) {
    return s.cells_with_semicolon >= s.cells_with_tab ? Finding::kSemicolons : Finding::kTabs;
  }
  return facts.mode == Mode::kPivot ? Finding::kAnswersLost : Finding::kRowsBeforeHeaderLost;
}

}  // namespace trellisk::convert
