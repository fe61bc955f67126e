#include "convert/pivot_questionnaire.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "convert/encounter_store.h"
#include "convert/row_io.h"
#include "convert/text_hash.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

// The positions whose name in `names` equals `name`, rightmost first; names
// are trimmed before the comparison when `trim` is set.
std::vector<size_t> PositionsOf(const csv::Row& names, std::string_view name, bool trim) {
  std::vector<size_t> positions;
  for (size_t i = names.size(); i-- > 0;) {
    if ((trim ? text::Trim(names[i]) : names[i]) == name) positions.push_back(i);
  }
  return positions;
}

// The cell of `row` at the first of `positions` that the row reaches; empty
// when it reaches none.
std::string_view CellAt(const csv::Row& row, const std::vector<size_t>& positions) {
  for (const size_t p : positions) {
    if (p < row.size()) return row[p];
  }
  return {};
}

}  // namespace

std::vector<std::string> CreateHeadersForQuestionnaire(platform::Env& env,
                                                       const csv::Row& transformedHeaderRow,
                                                       csv::Reader& reader) {
  const std::vector<size_t> question_cells =
      PositionsOf(transformedHeaderRow, "question_name", /*trim=*/true);
  std::vector<std::string> questions;
  std::unordered_set<std::string, TextHash, std::equal_to<>> seen;
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    const std::string_view question = text::Trim(CellAt(row, question_cells));
    if (seen.find(question) == seen.end()) {
      seen.emplace(question);
      questions.emplace_back(question);
    }
  }
  return questions;
}

size_t PivotQuestionnaire(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  const std::vector<std::string> questions = CreateHeadersForQuestionnaire(env, names, reader);

  const size_t header_width = detection.headerRow.size();
  std::vector<std::string_view> cells;
  cells.reserve(header_width + questions.size());
  for (size_t i = 0; i < header_width; ++i) cells.push_back(detection.headerRow[i]);
  for (const std::string& question : questions) cells.push_back(question);
  const size_t width = cells.size();
  WriteRow(env, writer, cells);

  Rewind(env, reader);

  // A name's last position in the layout; later positions replace earlier.
  std::unordered_map<std::string_view, size_t, TextHash> headerIndex;
  for (size_t i = 0; i < header_width; ++i) headerIndex[names[i]] = i;
  for (size_t k = 0; k < questions.size(); ++k) headerIndex[questions[k]] = header_width + k;
  const auto position_of = [&](std::string_view name) -> std::optional<size_t> {
    const auto it = headerIndex.find(name);
    if (it == headerIndex.end()) return std::nullopt;
    return it->second;
  };

  // Skip the rows up to and including the header again. They were accepted
  // once already, so a width error is let through here; the end of input
  // comes only after a search that ran off the end, and leaves the header
  // as the whole output.
  if (!SkipRows(env, reader, detection.rowWithHeader)) return 0;

  const std::vector<size_t> record_id_cells = PositionsOf(names, "record_id", false);
  const std::vector<size_t> visit_date_cells = PositionsOf(names, "visit_date", false);
  const std::vector<size_t> patient_sex_cells = PositionsOf(names, "patient_sex", false);
  const std::vector<size_t> question_cells = PositionsOf(names, "question_name", false);
  const std::vector<size_t> option_cells = PositionsOf(names, "option", false);

  // A cell beyond the header record's width has no column to go to.
  const auto loses_cells = [&](const csv::Row& r) {
    for (size_t i = names.size(); i < r.size(); ++i) {
      if (!text::Trim(r[i]).empty()) return true;
    }
    return false;
  };
  size_t rows_wider_than_header = 0;
  csv::Row row;
  EncounterStore encounters;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (loses_cells(row)) ++rows_wider_than_header;
    const size_t encounter =
        encounters.FindOrAdd(CellAt(row, record_id_cells), CellAt(row, visit_date_cells),
                             CellAt(row, patient_sex_cells));
    if (const auto position = position_of(text::Trim(CellAt(row, question_cells)))) {
      encounters.AddAnswer(encounter, *position, CellAt(row, option_cells));
    }
  }

  // The fixed cells stand in the header's own columns (the rightmost one of
  // a name), also where a question bears the same name: that column is the
  // question's, for its answers.
  const auto in_header = [&](const std::vector<size_t>& positions) -> std::optional<size_t> {
    for (const size_t p : positions) {
      if (p < header_width) return p;
    }
    return std::nullopt;
  };
  const std::optional<size_t> record_id_position = in_header(record_id_cells);
  const std::optional<size_t> visit_date_position = in_header(visit_date_cells);
  const std::optional<size_t> patient_sex_position = in_header(patient_sex_cells);
  // answered[p] == e: encounter e's latest answer at p is already in place.
  std::vector<size_t> answered(width, SIZE_MAX);
  for (size_t e = 0; e < encounters.size(); ++e) {
    cells.assign(width, std::string_view());
    const EncounterStore::FixedCells fixed = encounters.Fixed(e);
    if (record_id_position) cells[*record_id_position] = fixed.record_id;
    if (visit_date_position) cells[*visit_date_position] = fixed.visit_date;
    if (patient_sex_position) cells[*patient_sex_position] = fixed.patient_sex;
    encounters.ForEachAnswerLatestFirst(e, [&](size_t position, std::string_view cell) {
      if (answered[position] == e) return;
      answered[position] = e;
      cells[position] = cell;
    });
    WriteRow(env, writer, cells);
  }
  return rows_wider_than_header;
}

}  // namespace trellisk::convert
