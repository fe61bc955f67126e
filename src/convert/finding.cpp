#include "convert/finding.h"

#include <algorithm>
#include <optional>

#include "configparser/column_names.h"

namespace trellisk::convert {
namespace {

// A zip container is a workbook when its first entry is the one every
// workbook begins with: "[Content_Types].xml" (.xlsx) or "mimetype" (.ods).
// The local file header of that entry holds the length of its name at byte
// 26 (two bytes, little-endian) and the name from byte 30.
bool ZipHoldsAWorkbook(std::string_view start) {
  constexpr size_t kNameLength = 26;
  constexpr size_t kName = 30;
  if (start.size() < kName) return false;
  const size_t length = static_cast<unsigned char>(start[kNameLength]) |
                        static_cast<size_t>(static_cast<unsigned char>(start[kNameLength + 1]))
                            << 8;
  const std::string_view name = start.substr(kName, length);
  return name.size() == length && (name == "[Content_Types].xml" || name == "mimetype");
}

// What the entry is, if it is anything to tell: the first finding of
// FindingsOf, of which an entry has at most one.
std::optional<Finding> KindOf(const EntryFacts& facts) {
  if (facts.directory) return Finding::kFolder;
  const std::string_view start = facts.start;
  if (start.starts_with("PK\x03\x04")) {
    return ZipHoldsAWorkbook(start) ? Finding::kWorkbook : Finding::kZipArchive;
  }
  if (start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Finding::kOldBinaryWorkbook;
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return Finding::kUtf16;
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
  if (const std::optional<Finding> kind = KindOf(facts)) findings.push_back(*kind);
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
