#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/fold_transaction_codes.h"
#include "convert/no_position.h"
#include "convert/row_io.h"
#include "csv/byte_buffer.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::convert {
namespace {

using ColumnClass = FoldLayout::ColumnClass;

csv::Row RowOf(const std::vector<std::string_view>& cells) {
  csv::Row row;
  for (const std::string_view cell : cells) row.push_back(cell);
  return row;
}

// Names are classed after trimming and compared exactly; the width is the
// header row's, whatever the width of the names.
TEST(FoldLayoutTest, ClassesEachColumnByItsTrimmedName) {
  const FoldLayout layout = LayOutFold(
      RowOf({"a", "b", "c", "d"}),
      RowOf({" transaction_codes ", "", " ", "x", "transaction_codes", "Transaction_codes"}));
  EXPECT_EQ(layout.classes,
            (std::vector<ColumnClass>{ColumnClass::kCode, ColumnClass::kSpillOver,
                                      ColumnClass::kSpillOver, ColumnClass::kOrdinary,
                                      ColumnClass::kCode, ColumnClass::kOrdinary}));
  EXPECT_EQ(layout.last_code_column, 4u);
  EXPECT_EQ(layout.width, 4u);

  EXPECT_EQ(LayOutFold(RowOf({"a", "b"}), RowOf({"a", "", "b"})).last_code_column, kNoPosition);
}

// Records folded one after another through one buffer: a short record after
// a long one carries none of its bytes, and one that reaches no code cell
// still has its folded text, in the header's last code column.
TEST(FoldLayoutTest, FoldsRecordsInTurnThroughOneBuffer) {
  const FoldLayout layout = LayOutFold(RowOf({"id", "", "transaction_codes", "name"}),
                                       RowOf({"id", "", "transaction_codes", "name"}));
  const std::vector<std::vector<std::string_view>> records = {
      {"1", "s", "LONG-CODE", " Ann ", "beyond the names"},
      {"2", "t"},
      {"3", "", "A"},
      {" 4 "},
  };
  testing::FakeEnv env;
  testing::MemoryOutputFile file;
  csv::Writer writer(&file);
  OutputRecord record(env, writer);
  csv::ByteBuffer folded;
  for (const std::vector<std::string_view>& cells : records) {
    FoldRecord(layout, RowOf(cells), &folded, record);
  }
  EXPECT_EQ(file.data(),
            "1,,\",s\"\"LONG-CODE,beyond the names\",Ann\n"
            "2,,\",t\",\n"
            "3,,\",\"\"A\",\n"
            "4,,,\n");
}

}  // namespace
}  // namespace trellisk::convert
