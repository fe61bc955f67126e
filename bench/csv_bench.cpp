// Throughput of the CSV reader and writer on data sets held in memory, so
// that only the CSV code is measured:
//
//   csv_bench [--benchmark_...] FILE...
//
// For each FILE (bench/run passes the data sets of bench/harness/gen_data),
// Read/NAME reads every record, and Write/NAME writes them all again, once
// flushing after every record as the conversion does and once only at the
// end. The GB counter is the bytes of the file per second, 10^9 bytes a GB.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "support/memory_files.h"

namespace trellisk::csv {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;

void SetRate(benchmark::State& state, size_t bytes) {
  state.counters["GB"] = benchmark::Counter(static_cast<double>(bytes) / 1e9,
                                            benchmark::Counter::kIsIterationInvariantRate);
}

void ReadAll(benchmark::State& state, const std::string& data) {
  Row row;
  MemoryInputFile input(data);  // copied once, outside the timing
  int64_t rows = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(input.Rewind());
    Reader reader(&input);
    rows = 0;
    while (reader.Read(&row).status != ReadStatus::kEndOfInput) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  SetRate(state, data.size());
}

std::vector<Row> RowsOf(const std::string& data) {
  std::vector<Row> rows;
  MemoryInputFile input(data);
  Reader reader(&input);
  Row row;
  while (reader.Read(&row).status != ReadStatus::kEndOfInput) rows.push_back(row);
  return rows;
}

void WriteRows(const std::vector<Row>& rows, bool flush_each, MemoryOutputFile* output) {
  output->Clear();
  Writer writer(output);
  for (const Row& row : rows) {
    benchmark::DoNotOptimize(writer.Write(row));
    if (flush_each) benchmark::DoNotOptimize(writer.Flush());
  }
  benchmark::DoNotOptimize(writer.Flush());
}

void WriteAll(benchmark::State& state, const std::vector<Row>& rows, bool flush_each) {
  MemoryOutputFile output;
  // An untimed first pass grows the output buffer to its full size.
  WriteRows(rows, flush_each, &output);
  for (auto _ : state) WriteRows(rows, flush_each, &output);
  SetRate(state, output.data().size());
}

}  // namespace
}  // namespace trellisk::csv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: csv_bench [--benchmark_...] FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::perror(argv[i]);
      return 1;
    }
    // Held for the whole run: the benchmarks refer to them.
    const auto* data = new std::string(std::istreambuf_iterator<char>(in), {});
    const auto* rows = new std::vector<trellisk::csv::Row>(trellisk::csv::RowsOf(*data));
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    benchmark::RegisterBenchmark(("Read/" + name).c_str(), [data](benchmark::State& state) {
      trellisk::csv::ReadAll(state, *data);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("WriteFlushEach/" + name).c_str(), [rows](
                                                                         benchmark::State& state) {
      trellisk::csv::WriteAll(state, *rows, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("WriteFlushAtEnd/" + name).c_str(), [rows](
                                                                          benchmark::State& state) {
      trellisk::csv::WriteAll(state, *rows, false);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
