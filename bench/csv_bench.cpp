// Throughput of the CSV reader and writer over about 100 MB of generated
// data held in memory, so that only the CSV code is measured.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "support/memory_files.h"

namespace trellisk::csv {
namespace {

using testing::MemoryInputFile;
using testing::MemoryOutputFile;

constexpr size_t kTargetBytes = 100 << 20;

std::string Word(std::mt19937& rng, int min, int max) {
  std::string word;
  const int n = std::uniform_int_distribution<int>(min, max)(rng);
  for (int i = 0; i < n; ++i) word += static_cast<char>('a' + rng() % 26);
  return word;
}

std::string Number(std::mt19937& rng, int digits) {
  std::string number;
  for (int i = 0; i < digits; ++i) number += static_cast<char>('0' + rng() % 10);
  return number;
}

// Export-like records of ten unquoted cells: ids, codes, dates, amounts and
// short texts, about 90 bytes a line.
std::string PlainData() {
  std::mt19937 rng(1);
  std::string data;
  data.reserve(kTargetBytes + 256);
  data += "record_id,visit_date,question_name,answer,site,amount,code,status,note,flag\r\n";
  while (data.size() < kTargetBytes) {
    data += Number(rng, 7) + ",2023-" + Number(rng, 2) + "-" + Number(rng, 2) + "," +
            Word(rng, 4, 12) + "_" + Number(rng, 2) + "," + Word(rng, 2, 10) + "," +
            Word(rng, 3, 6) + "," + Number(rng, 4) + "." + Number(rng, 2) + "," + "C" +
            Number(rng, 5) + "," + (rng() % 2 ? "open" : "closed") + "," + Word(rng, 5, 9) + " " +
            Word(rng, 3, 9) + "," + (rng() % 2 ? "Y" : "N") + "\r\n";
  }
  return data;
}

// Free-text answers: most cells quoted, with doubled quotes, commas and
// CR LF line breaks inside.
std::string QuotedData() {
  std::mt19937 rng(2);
  std::string data;
  data.reserve(kTargetBytes + 512);
  data += "\"record_id\",\"question_name\",\"answer\",\"comment\",\"site\",\"flag\"\r\n";
  while (data.size() < kTargetBytes) {
    data += Number(rng, 7) + ",\"" + Word(rng, 4, 12) + " " + Word(rng, 2, 8) + "\",\"" +
            Word(rng, 3, 10) + " \"\"" + Word(rng, 2, 8) + "\"\", " + Word(rng, 3, 10) + "\r\n" +
            Word(rng, 5, 15) + "\",\"" + Word(rng, 10, 30) + "\r\n" + Word(rng, 3, 12) + ", " +
            Word(rng, 3, 12) + " \"\"" + Word(rng, 1, 5) + "\"\"\",\"" + Word(rng, 3, 8) + "\"," +
            (rng() % 2 ? "\"Y\"" : "N") + "\r\n";
  }
  return data;
}

const std::string& Plain() {
  static const std::string* data = new std::string(PlainData());
  return *data;
}

const std::string& Quoted() {
  static const std::string* data = new std::string(QuotedData());
  return *data;
}

void ReadAll(benchmark::State& state, const std::string& data) {
  Row row;
  MemoryInputFile input(data);  // copied once, outside the timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(input.Rewind());
    Reader reader(&input);
    int64_t rows = 0;
    while (reader.Read(&row).status != ReadStatus::kEndOfInput) ++rows;
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(rows);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ReadPlain(benchmark::State& state) { ReadAll(state, Plain()); }
void BM_ReadQuoted(benchmark::State& state) { ReadAll(state, Quoted()); }

std::vector<Row> RowsOf(const std::string& data) {
  std::vector<Row> rows;
  MemoryInputFile input(data);
  Reader reader(&input);
  Row row;
  while (reader.Read(&row).status != ReadStatus::kEndOfInput) rows.push_back(row);
  return rows;
}

// Writes every row, flushing after each as the conversion does, or only at
// the end to show the writer's own cost apart from one file write per record.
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output.data().size()));
}

void BM_WritePlain(benchmark::State& state) {
  static const std::vector<Row> rows = RowsOf(Plain());
  WriteAll(state, rows, true);
}
void BM_WriteQuoted(benchmark::State& state) {
  static const std::vector<Row> rows = RowsOf(Quoted());
  WriteAll(state, rows, true);
}
void BM_WritePlainFlushAtEnd(benchmark::State& state) {
  static const std::vector<Row> rows = RowsOf(Plain());
  WriteAll(state, rows, false);
}

BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQuoted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteQuoted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlainFlushAtEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trellisk::csv
