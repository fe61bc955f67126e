#ifndef TRELLISK_CONVERT_PIVOT_QUESTIONNAIRE_H_
#define TRELLISK_CONVERT_PIVOT_QUESTIONNAIRE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/header_detection.h"
#include "convert/no_position.h"
#include "convert/pivot_losses.h"
#include "convert/text_hash.h"
#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "platform/env.h"

namespace trellisk::convert {

// The first pass of the pivot: reads `reader` to the end of input and
// returns the distinct trimmed texts of the records' "question_name" cells,
// in order of first appearance. Blank records (every cell empty after
// trimming) are skipped. Cells are named by the trimmed name at their
// position in `transformedHeaderRow`; of several cells with that name the
// rightmost the record has wins, and a record without one contributes the
// empty text. Sets the columns of `*valued` (the first `valued->size()`)
// where some record has a non-blank cell. A width error is ignored; a
// failure of the input file ends the process through FatalErr.
std::vector<std::string> CreateHeadersForQuestionnaire(platform::Env& env,
                                                       const csv::Row& transformedHeaderRow,
                                                       csv::Reader& reader,
                                                       std::vector<bool>* valued);

// The pivot's columns, laid out once between the two passes. It views the
// question names it is made from, which must outlive it.
struct PivotLayout {
  // The output header is the header row's cells, then the question names;
  // every output record is as wide.
  size_t header_width = 0;  // the header row's cells
  // A name's output position. The names of the header row's columns are
  // followed by the question names, and a name stands for its last
  // position in that list: so each question stands for its own column
  // after the header's, whatever the header's names are. Only questions
  // are looked up, so they alone are kept, one per question.
  std::unordered_map<std::string_view, size_t, TextHash> headerIndex;
  // The output columns an encounter's fixed cells fill: the rightmost
  // header column of that exact name, also where a question bears the same
  // name; kNoPosition for a name the header lacks.
  size_t record_id_column = kNoPosition;
  size_t visit_date_column = kNoPosition;
  size_t patient_sex_column = kNoPosition;
  // What each named input cell feeds, by position, named by the exact
  // names "record_id", "visit_date", "patient_sex", "question_name" and
  // "option"; a record's cells past the named ones reach no output. Of
  // several cells of one name, the rightmost the record reaches feeds it.
  enum class Feeds : unsigned char {
    kNothing,
    kRecordId,
    kVisitDate,
    kPatientSex,
    kQuestion,
    kOption,
  };
  std::vector<Feeds> feeds;  // one byte a cell, as a long header may have millions

  // The output position of `name`; kNoPosition when it has none.
  size_t ColumnOf(std::string_view name) const {
    const auto it = headerIndex.find(name);
    return it == headerIndex.end() ? kNoPosition : it->second;
  }
};

// The layout for `headerRow`, whose columns are named by `names` (at least
// as wide), and the questions of the first pass.
PivotLayout LayOutPivot(const csv::Row& headerRow, const csv::Row& names,
                        const std::vector<std::string>& questions);

// The questionnaire pivot: one output record per encounter, one column per
// question, laid out by LayOutPivot from the header row, the
// transformedHeaderRow and the first pass.
//
// After the first pass and the output header, `reader` is rewound and
// `rowWithHeader` records are read again and discarded; a width error there
// is ignored, and the end of input (after a search that ran off the end)
// leaves the output header as the whole output. The second pass names a
// record's cells exactly by `transformedHeaderRow` (a cell beyond it has
// no name and stores nothing; of several equal names the rightmost cell the
// record has wins) and groups records by the pair (trimmed record_id,
// trimmed visit_date). An encounter's record_id, visit_date and patient_sex
// cells come from its first record, as read; each record stores its option
// cell, as read, at the position of its trimmed question_name cell, the
// later record winning. A name the layout lacks stores nothing. Both passes
// skip blank records.
//
// Encounters are written in order of first appearance, each flushed on its
// own. Read failures, a failed rewind and failed writes or flushes end the
// process through FatalErr. Returns what the rules left out (PivotLosses):
// the header columns other than those the layout takes (the rightmost of
// each fixed name) that hold a value in a record of the first pass, which
// reads the same records as the second; the answers that a later one
// replaced; and the records of the second pass with a non-blank cell beyond
// the width of the header record, cells that reach no output.
//
// bench/count finds the mode's own instructions by this function's name: a
// rename renames it there too.
PivotLosses PivotQuestionnaire(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
                               csv::Writer& writer);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_PIVOT_QUESTIONNAIRE_H_
