// The conversion of one file on any bytes, under one of a few column maps
// chosen by the first byte. It must end without a crash and without a fatal
// end, since the input never fails. In copy mode the output must be exactly
// the header row and every row after it, as an independent reading of the
// input gives them; a questionnaire whose header search ran into the end of
// input gives its (empty) header alone; in the other modes every output row
// must be as wide as the header. An input that begins with the UTF-8
// signature gives an output that does too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configparser/text_map.h"
#include "convert/convert_file.h"
#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "fuzz_support.h"
#include "support/fake_env.h"
#include "support/memory_files.h"
#include "text/lower_case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace trellisk::fuzz {
namespace {

using configparser::TextMap;

const std::optional<TextMap>& ColumnMap(uint8_t choice) {
  static const std::optional<TextMap> kMaps[] = {
      std::nullopt,
      TextMap{},
      TextMap{{"id", "record_id"},
              {"date", "visit_date"},
              {"sex", "patient_sex"},
              {"q", "question_name"},
              {"a", "option"}},
      TextMap{{"id", "record_id"}, {"c", "transaction_codes"}},
      // Values taken as written: blanks and capitals make other names, an
      // empty value keeps the tidied name.
      TextMap{{"record_id", ""},
              {"x", " record_id"},
              {"y", "QUESTION_NAME"},
              {"z", "question_name"},
              {"w", ""},
              {"c", "transaction_codes"},
              {"\xc3\xa9", "option"}},
      // Both kinds at once, and several cells of one name.
      TextMap{{"a", "record_id"},
              {"b", "record_id"},
              {"q", "question_name"},
              {"r", "question_name"},
              {"c", "transaction_codes"},
              {"o", "option"},
              {"d", "visit_date"}},
  };
  return kMaps[choice % std::size(kMaps)];
}

using convert::Mode;

// What the header search must find, worked out from the records alone.
struct Expectation {
  Mode mode = Mode::kCopy;
  bool search_hit_end = false;
  csv::Row header;        // cut after its last non-blank cell
  size_t first_data = 0;  // index of the first record after the header
};

std::vector<csv::Row> RowsOf(std::string_view data) {
  testing::MemoryInputFile file{std::string(data)};
  csv::Reader reader(&file);
  std::vector<csv::Row> rows;
  for (Record& record : ReadRecords(reader, data.size())) rows.push_back(std::move(record.row));
  return rows;
}

Expectation Expect(const std::vector<csv::Row>& records, const std::optional<TextMap>& map) {
  Expectation e;
  if (!map) return e;
  bool question = false;
  bool codes = false;
  std::string lower;
  for (size_t k = 0; k < records.size() && k < 11; ++k) {
    bool record_id = false;
    size_t named = 0;
    size_t i = 0;
    for (const std::string_view record_cell : records[k]) {
      const std::string_view cell = text::Trim(record_cell);
      ++i;
      if (!cell.empty()) named = i;
      text::LowerCase(cell, &lower);
      std::string name = lower;
      if (const auto it = map->find(lower); it != map->end() && !it->second.empty()) {
        name = it->second;
      }
      record_id |= name == "record_id";
      question |= name == "question_name";
      codes |= name == "transaction_codes";
    }
    if (record_id || k == 10) {
      e.header = records[k];
      e.header.Truncate(named);
      e.first_data = k + 1;
      e.mode = question ? Mode::kPivot : codes ? Mode::kFold : Mode::kCopy;
      return e;
    }
  }
  e.search_hit_end = true;
  e.first_data = records.size();
  e.mode = question ? Mode::kPivot : codes ? Mode::kFold : Mode::kCopy;
  return e;
}

void CheckConversion(uint8_t choice, std::string_view data) {
  const std::optional<TextMap>& map = ColumnMap(choice);
  const std::vector<csv::Row> records = RowsOf(data);
  const Expectation expect = Expect(records, map);

  testing::FakeEnv env;
  testing::MemoryInputFile input(std::string(data), ChunkSizes(SeedOf(data)));
  testing::MemoryOutputFile output;
  Check(!testing::ExitOf([&] { convert::ConvertFile(env, input, output, map); }),
        "an input that never fails ends no run");
  Check(env.err.empty() && env.out.empty(), "a conversion writes nothing to the console");
  Check(!data.starts_with(text::kUtf8Signature) || output.data().starts_with(text::kUtf8Signature),
        "the output of an input with the signature begins with it");

  const std::string_view signature =
      data.starts_with(text::kUtf8Signature) ? text::kUtf8Signature : std::string_view();
  if (expect.mode == Mode::kPivot && expect.search_hit_end) {
    Check(output.data() == std::string(signature) + "\n",
          "a questionnaire without a header gives its empty header alone");
    return;
  }

  if (expect.mode == Mode::kCopy) {
    testing::MemoryOutputFile expected;
    csv::Writer writer(&expected);
    if (!signature.empty()) writer.WriteSignature();
    Check(!writer.Write(expect.header).present(), "write");
    for (size_t k = expect.first_data; k < records.size(); ++k) {
      Check(!writer.Write(records[k]).present(), "write");
    }
    Check(!writer.Flush().present(), "flush");
    Check(output.data() == expected.data(), "a copy holds the header and every row after it");
    return;
  }

  // Pivot and fold write rows as wide as their header: read back, no row
  // comes with a width error.
  testing::MemoryInputFile written(output.data());
  csv::Reader reader(&written);
  for (const Record& record : ReadRecords(reader, output.data().size())) {
    Check(record.status == csv::ReadStatus::kRow, "every output row is as wide as the header");
  }
}

}  // namespace
}  // namespace trellisk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  trellisk::fuzz::CheckConversion(
      data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
