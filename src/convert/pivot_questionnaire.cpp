#include "convert/pivot_questionnaire.h"

#include <cstddef>
#include <functional>
#include <string_view>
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

// The first of `positions` below `limit`; kNoPosition when none is.
size_t FirstBelow(const std::vector<size_t>& positions, size_t limit) {
  for (const size_t p : positions) {
    if (p < limit) return p;
  }
  return kNoPosition;
}

// Sets `cells[position]`, unless the position is kNoPosition.
void PutAt(std::vector<std::string_view>& cells, size_t position, std::string_view cell) {
  if (position < cells.size()) cells[position] = cell;
}

// Whether `row` has a non-blank cell at `begin` or after it.
bool HasTextFrom(const csv::Row& row, size_t begin) {
  for (size_t i = begin; i < row.size(); ++i) {
    if (!text::IsBlank(row[i])) return true;
  }
  return false;
}

// The second pass: the non-blank records left in `reader`, into
// `encounters`. Returns the number of records with a non-blank cell that
// reaches no output.
size_t ReadEncounters(platform::Env& env, csv::Reader& reader, const PivotLayout& layout,
                      EncounterStore* encounters) {
  size_t rows_wider_than_header = 0;
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (HasTextFrom(row, layout.named_width)) ++rows_wider_than_header;
    const size_t encounter = encounters->FindOrAdd(CellAt(row, layout.record_id_cells),
                                                   CellAt(row, layout.visit_date_cells),
                                                   CellAt(row, layout.patient_sex_cells));
    const size_t position = layout.ColumnOf(text::Trim(CellAt(row, layout.question_cells)));
    if (position != kNoPosition) {
      encounters->AddAnswer(encounter, position, CellAt(row, layout.option_cells));
    }
  }
  return rows_wider_than_header;
}

// One output record per encounter, in the order of `encounters`.
void WriteEncounters(platform::Env& env, csv::Writer& writer, const PivotLayout& layout,
                     const EncounterStore& encounters) {
  const size_t width = layout.header.size();
  std::vector<std::string_view> cells;
  // answered[p] == e: encounter e's latest answer at p is already in place.
  std::vector<size_t> answered(width, kNoPosition);
  for (size_t e = 0; e < encounters.size(); ++e) {
    cells.assign(width, std::string_view());
    const EncounterStore::FixedCells fixed = encounters.Fixed(e);
    PutAt(cells, layout.record_id_column, fixed.record_id);
    PutAt(cells, layout.visit_date_column, fixed.visit_date);
    PutAt(cells, layout.patient_sex_column, fixed.patient_sex);
    encounters.ForEachAnswerLatestFirst(e, [&](size_t position, std::string_view cell) {
      if (answered[position] == e) return;
      answered[position] = e;
      cells[position] = cell;
    });
    WriteRow(env, writer, cells);
  }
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

PivotLayout LayOutPivot(const csv::Row& headerRow, const csv::Row& names,
                        const std::vector<std::string>& questions) {
  PivotLayout layout;
  const size_t header_width = headerRow.size();
  layout.header.reserve(header_width + questions.size());
  for (size_t i = 0; i < header_width; ++i) layout.header.push_back(headerRow[i]);
  for (const std::string& question : questions) layout.header.push_back(question);
  // Later positions replace earlier ones.
  for (size_t i = 0; i < header_width; ++i) layout.headerIndex[names[i]] = i;
  for (size_t k = 0; k < questions.size(); ++k) layout.headerIndex[questions[k]] = header_width + k;

  layout.record_id_cells = PositionsOf(names, "record_id", /*trim=*/false);
  layout.visit_date_cells = PositionsOf(names, "visit_date", /*trim=*/false);
  layout.patient_sex_cells = PositionsOf(names, "patient_sex", /*trim=*/false);
  layout.question_cells = PositionsOf(names, "question_name", /*trim=*/false);
  layout.option_cells = PositionsOf(names, "option", /*trim=*/false);
  layout.record_id_column = FirstBelow(layout.record_id_cells, header_width);
  layout.visit_date_column = FirstBelow(layout.visit_date_cells, header_width);
  layout.patient_sex_column = FirstBelow(layout.patient_sex_cells, header_width);
  layout.named_width = names.size();
  return layout;
}

size_t PivotQuestionnaire(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  const std::vector<std::string> questions = CreateHeadersForQuestionnaire(env, names, reader);
  const PivotLayout layout = LayOutPivot(detection.headerRow, names, questions);
  WriteRow(env, writer, layout.header);

  // Skip the rows up to and including the header again. They were accepted
  // once already, so a width error is let through here; the end of input
  // comes only after a search that ran off the end, and leaves the header
  // as the whole output.
  Rewind(env, reader);
  if (!SkipRows(env, reader, detection.rowWithHeader)) return 0;

  EncounterStore encounters;
  const size_t rows_wider_than_header = ReadEncounters(env, reader, layout, &encounters);
  WriteEncounters(env, writer, layout, encounters);
  return rows_wider_than_header;
}

}  // namespace trellisk::convert
