#include "convert/finding.h"

#include <algorithm>
#include <optional>

#include "configparser/column_names.h"

namespace trellisk::convert {
namespace {

// What the export lost for want of a record_id column, if anything: the
// first finding of FindingsOf, of which an entry has at most one.
std::optional<Finding> RecordIdLoss(const EntryFacts& facts) {
  // The search's last read returned the header (or met the end of input);
  // the reads before it returned rows that no mode writes. None of them
  // counts when the column map is absent, as nothing was read.
  if (facts.record_id_found || facts.search_reads <= 1) return std::nullopt;
  // More ';' or tabs in the row than it has commas between cells: the file
  // separates its cells with that byte, and its commas are data.
  const SearchedRows& s = facts.searched;
  if (s.cells > 0 && std::max(s.semicolons, s.tabs) > s.cells - 1) {
    return s.semicolons >= s.tabs ? Finding::kSemicolons : Finding::kTabs;
  }
  return facts.mode == Mode::kPivot ? Finding::kAnswersLost : Finding::kRowsBeforeHeaderLost;
}

}  // namespace

void SearchedRows::Add(const csv::Row& row) {
  if (cells != 0) return;
  size_t row_semicolons = 0;
  size_t row_tabs = 0;
  for (const std::string_view cell : row) {
    for (const char c : cell) {
      if (c == ';') ++row_semicolons;
      if (c == '\t') ++row_tabs;
    }
  }
  if (row.size() > 1 || row_semicolons > 0 || row_tabs > 0) {
    cells = row.size();
    semicolons = row_semicolons;
    tabs = row_tabs;
  }
}

HeaderNames HeaderNames::Of(const csv::Row& transformedHeaderRow) {
  HeaderNames names;
  for (const std::string_view name : transformedHeaderRow) {
    names.option |= name == configparser::kOption;
    names.visit_date |= name == configparser::kVisitDate;
    names.question_name |= name == configparser::kQuestionName;
  }
  return names;
}

std::vector<Finding> FindingsOf(const EntryFacts& facts) {
  std::vector<Finding> findings;
  const auto add_if = [&findings](bool holds, Finding finding) {
    if (holds) findings.push_back(finding);
  };
  if (const std::optional<Finding> loss = RecordIdLoss(facts)) findings.push_back(*loss);
  const HeaderNames& header = facts.header;
  const bool copied = facts.mode == Mode::kCopy && facts.record_id_found;
  add_if(copied && header.option && !header.question_name, Finding::kNotPivoted);
  const bool pivoted = facts.mode == Mode::kPivot && facts.record_id_found;
  add_if(pivoted && !header.option, Finding::kNoOptionColumn);
  add_if(pivoted && !header.visit_date, Finding::kNoVisitDateColumn);
  add_if(pivoted && !header.question_name, Finding::kNoQuestionNameColumn);
  const PivotLosses& lost = facts.pivot;
  add_if(pivoted && lost.emptied_columns > 0, Finding::kColumnsEmptied);
  add_if(pivoted && lost.replaced_answers > 0, Finding::kAnswersReplaced);
  add_if(lost.rows_wider_than_header > 0, Finding::kRowsWiderThanHeader);
  return findings;
}

}  // namespace trellisk::convert
