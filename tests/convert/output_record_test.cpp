#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/row_io.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::convert {
namespace {

// A record made a cell at a time comes out as the same cells written whole,
// flushed once; the next record starts afresh.
TEST(OutputRecord, WritesARecordOfAnyWidthAsWriteRowDoes) {
  for (const size_t width : {0, 1, 63, 64, 65, 128, 200}) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < width; ++i) cells.push_back(i % 3 == 0 ? "" : std::to_string(i) + "c");
    csv::Row row;
    for (const std::string& cell : cells) row.push_back(cell);

    testing::FakeEnv env;
    testing::MemoryOutputFile whole_file;
    csv::Writer whole(&whole_file);
    WriteRow(env, whole, row);
    WriteRow(env, whole, row);

    testing::MemoryOutputFile parts_file;
    csv::Writer parts(&parts_file);
    OutputRecord record(env, parts);
    for (int k = 0; k < 2; ++k) {
      for (const std::string& cell : cells) record.Add(cell);
      record.End();
    }
    EXPECT_EQ(parts_file.data(), whole_file.data()) << "width " << width;
    EXPECT_EQ(parts_file.writes(), 2) << "width " << width;  // each record flushed once
  }
}

}  // namespace
}  // namespace trellisk::convert
