#include "convert/pivot_questionnaire.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "configparser/column_names.h"
#include "convert/encounter_store.h"
#include "convert/row_io.h"
#include "convert/text_hash.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

using Feeds = PivotLayout::Feeds;

// What each cell named by `names` feeds, by its name, which is trimmed
// first when `trim` is set.
std::vector<Feeds> FeedsOf(const csv::Row& names, bool trim) {
  std::vector<Feeds> feeds;
  feeds.reserve(names.size());
  for (const std::string_view cell : names) {
    const std::string_view name = trim ? text::Trim(cell) : cell;
    feeds.push_back(name == configparser::kRecordId       ? Feeds::kRecordId
                    : name == configparser::kVisitDate    ? Feeds::kVisitDate
                    : name == configparser::kPatientSex   ? Feeds::kPatientSex
                    : name == configparser::kQuestionName ? Feeds::kQuestion
                    : name == configparser::kOption       ? Feeds::kOption
                                                          : Feeds::kNothing);
  }
  return feeds;
}

// The positions that feed `name` by `feeds`, rightmost first.
std::vector<size_t> PositionsOf(const std::vector<Feeds>& feeds, Feeds name) {
  std::vector<size_t> positions;
  for (size_t i = feeds.size(); i-- > 0;) {
    if (feeds[i] == name) positions.push_back(i);
  }
  return positions;
}

// The cell of `row` at the first of `positions` that the row reaches; empty
// when it reaches none. One cell is stepped to; CellsOf finds several in a
// walk.
std::string_view CellAt(const csv::Row& row, const std::vector<size_t>& positions) {
  for (const size_t p : positions) {
    if (p < row.size()) return *std::next(row.begin(), static_cast<std::ptrdiff_t>(p));
  }
  return {};
}

// The cells of a record that the second pass uses, found in one walk over
// it: for each name, the cell of the rightmost position of that name (by
// `feeds`) the record reaches, or the empty text; and whether a cell beyond
// the named ones is non-blank.
struct RecordCells {
  // By what they feed; the cells that feed nothing pass through kNothing's.
  std::string_view fed[static_cast<size_t>(Feeds::kOption) + 1];
  bool text_beyond_names = false;

  std::string_view operator[](Feeds name) const { return fed[static_cast<size_t>(name)]; }
};

RecordCells CellsOf(const csv::Row& row, const std::vector<Feeds>& feeds) {
  RecordCells cells;
  const Feeds* feed = feeds.data();
  const Feeds* const feeds_end = feed + feeds.size();
  for (const std::string_view cell : row) {
    if (feed != feeds_end) {
      cells.fed[static_cast<size_t>(*feed++)] = cell;
    } else if (!text::IsBlank(cell)) {
      cells.text_beyond_names = true;
    }
  }
  return cells;
}

// Marks the columns of `*valued` where `row` has a non-blank cell;
// `*unvalued` counts the columns not marked yet.
void MarkValued(const csv::Row& row, std::vector<bool>* valued, size_t* unvalued) {
  size_t i = 0;
  for (const std::string_view cell : row) {
    if (i == valued->size()) return;
    if (!(*valued)[i] && !text::IsBlank(cell)) {
      (*valued)[i] = true;
      --*unvalued;
    }
    ++i;
  }
}

// The header columns that the output leaves empty although some record has
// a value in them: every one but the record_id, visit_date, patient_sex,
// question_name and option columns whose cells the layout takes (the
// rightmost of each name), among the `valued` ones. The first three are
// named by `headerRow`.
void FindEmptiedColumns(const PivotLayout& layout, const std::vector<bool>& valued,
                        const csv::Row& headerRow, PivotLosses* lost) {
  size_t used[static_cast<size_t>(Feeds::kOption) + 1];
  std::fill(std::begin(used), std::end(used), kNoPosition);
  for (size_t i = 0; i < layout.feeds.size(); ++i) used[static_cast<size_t>(layout.feeds[i])] = i;
  csv::Row::const_iterator cell = headerRow.begin();
  for (size_t i = 0; i < valued.size(); ++i, ++cell) {
    const Feeds feed = i < layout.feeds.size() ? layout.feeds[i] : Feeds::kNothing;
    if (!valued[i] || (feed != Feeds::kNothing && used[static_cast<size_t>(feed)] == i)) continue;
    if (lost->emptied_columns++ < 3) {
      lost->first_emptied.push_back(HeaderColumn{i, std::string(text::Trim(*cell))});
    }
  }
}

// The second pass: the non-blank records left in `reader`, into
// `encounters`, each answer with the file's line its record starts on, the
// reader having counted `lines_before` before the file's first line.
// Returns the number of records with a non-blank cell that reaches no
// output.
size_t ReadEncounters(platform::Env& env, csv::Reader& reader, int64_t lines_before,
                      const PivotLayout& layout, EncounterStore* encounters) {
  size_t rows_wider_than_header = 0;
  csv::Row row;
  while (const int64_t line = ReadNonBlankRow(env, reader, &row)) {
    const RecordCells cells = CellsOf(row, layout.feeds);
    if (cells.text_beyond_names) ++rows_wider_than_header;
    const size_t encounter = encounters->FindOrAdd(
        cells[Feeds::kRecordId], cells[Feeds::kVisitDate], cells[Feeds::kPatientSex]);
    const size_t position = layout.ColumnOf(text::Trim(cells[Feeds::kQuestion]));
    if (position != kNoPosition) {
      encounters->AddAnswer(encounter, position, cells[Feeds::kOption], line - lines_before);
    }
  }
  return rows_wider_than_header;
}

// An answer met in walking an encounter's answers, latest first.
struct LaterAnswer {
  std::string_view cell;
  int64_t line = 0;
};

// Counts an answer replaced by a later one, from the record on `line`.
void AddReplaced(int64_t line, PivotLosses* lost) {
  if (lost->replaced_answers++ == 0 || line < lost->first_replacing_line) {
    lost->first_replacing_line = line;
  }
}

// One output record per encounter, in the order of `encounters`. Every
// answer stands in a question's column, after the header's: those columns
// are gathered for each encounter, and the header's are empty but for the
// encounter's fixed cells. An answer that a later one replaced, not blank
// and of another text, is counted in `lost`.
void WriteEncounters(platform::Env& env, csv::Writer& writer, const PivotLayout& layout,
                     const EncounterStore& encounters, PivotLosses* lost) {
  const size_t first = layout.header_width;
  const size_t questions = layout.headerIndex.size();
  std::vector<std::string_view> answers;
  // answered[k] == e: encounter e's latest answer to question k is in place.
  std::vector<size_t> answered(questions, kNoPosition);
  // The answer to question k met last, the one after the answer in hand.
  std::vector<LaterAnswer> later(questions);
  OutputRecord record(env, writer);
  for (size_t e = 0; e < encounters.size(); ++e) {
    answers.assign(questions, std::string_view());
    encounters.ForEachAnswerLatestFirst(
        e, [&](size_t position, std::string_view cell, int64_t line) {
          const size_t k = position - first;
          if (answered[k] != e) {
            answered[k] = e;
            answers[k] = cell;
          } else if (!text::IsBlank(cell) && cell != later[k].cell) {
            AddReplaced(later[k].line, lost);
          }
          later[k] = {cell, line};
        });
    const EncounterStore::FixedCells fixed = encounters.Fixed(e);
    for (size_t i = 0; i < first; ++i) {
      record.Add(i == layout.record_id_column     ? fixed.record_id
                 : i == layout.visit_date_column  ? fixed.visit_date
                 : i == layout.patient_sex_column ? fixed.patient_sex
                                                  : std::string_view());
    }
    for (const std::string_view answer : answers) record.Add(answer);
    record.End();
  }
}

}  // namespace

std::vector<std::string> CreateHeadersForQuestionnaire(platform::Env& env,
                                                       const csv::Row& transformedHeaderRow,
                                                       csv::Reader& reader,
                                                       std::vector<bool>* valued) {
  const std::vector<size_t> question_cells =
      PositionsOf(FeedsOf(transformedHeaderRow, /*trim=*/true), Feeds::kQuestion);
  std::vector<std::string> questions;
  std::unordered_set<std::string, TextHash, std::equal_to<>> seen;
  size_t unvalued = valued->size();
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (unvalued > 0) MarkValued(row, valued, &unvalued);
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
  layout.header_width = headerRow.size();
  // The questions come after the header's names, and so stand for their
  // own columns whatever the header's names are.
  for (size_t k = 0; k < questions.size(); ++k) {
    layout.headerIndex[questions[k]] = layout.header_width + k;
  }
  layout.feeds = FeedsOf(names, /*trim=*/false);
  // A fixed cell fills the rightmost header column of its name.
  for (size_t i = 0; i < std::min(layout.header_width, layout.feeds.size()); ++i) {
    if (layout.feeds[i] == Feeds::kRecordId) layout.record_id_column = i;
    if (layout.feeds[i] == Feeds::kVisitDate) layout.visit_date_column = i;
    if (layout.feeds[i] == Feeds::kPatientSex) layout.patient_sex_column = i;
  }
  return layout;
}

PivotLosses PivotQuestionnaire(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
                               csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  std::vector<bool> valued(detection.headerRow.size());
  const std::vector<std::string> questions =
      CreateHeadersForQuestionnaire(env, names, reader, &valued);
  const PivotLayout layout = LayOutPivot(detection.headerRow, names, questions);
  PivotLosses lost;
  FindEmptiedColumns(layout, valued, detection.headerRow, &lost);
  valued = std::vector<bool>();
  OutputRecord header(env, writer);
  for (const std::string_view cell : detection.headerRow) header.Add(cell);
  for (const std::string& question : questions) header.Add(question);
  header.End();
  detection.ReleaseRows();  // the layout holds what they told

  // Skip the rows up to and including the header again. They were accepted
  // once already, so a width error is let through here; the end of input
  // comes only after a search that ran off the end, and leaves the header
  // as the whole output.
  Rewind(env, reader);
  const int64_t lines_before = reader.line_count();
  if (!SkipRows(env, reader, detection.rowWithHeader)) return lost;

  EncounterStore encounters;
  lost.rows_wider_than_header = ReadEncounters(env, reader, lines_before, layout, &encounters);
  WriteEncounters(env, writer, layout, encounters, &lost);
  return lost;
}

}  // namespace trellisk::convert
