// The memory a run takes is bounded by its longest record, and running out
// of memory ends the run as any fatal failure does: one log line naming the
// operation and the file, status 1, the export left in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::FatalText;

// An address-space limit that the program's start-up fits in with room to
// spare (it needs about half), and a line that needs more than that to be
// read: the row that holds it is as long.
constexpr long long kAddressSpace = 32LL << 20;
constexpr size_t kLongLine = 64 << 20;

RunOutcome RunUnderLimit(const Workspace& ws) {
  const std::vector<std::string> command = {"prlimit", "--as=" + std::to_string(kAddressSpace),
                                            "--", ProgramUnderTest::Get().path};
  return RunProgram(command, ws.dir(), {});
}

TEST(MemoryLimit, ALineTooLongForMemoryEndsTheRunAndKeepsTheExport) {
  if (UnderWine()) GTEST_SKIP() << "the address-space limit is set the Linux way";
  if (ProgramUnderTest::Get().instrumented) GTEST_SKIP() << "the instrumentation needs the room";
  Workspace ws;
  const std::string input = "record_id,notes\nP1," + std::string(kLongLine, 'n') + "\nP2,x\n";
  ws.Put("outgoing_questionnaire/big.csv", input);
  const RunOutcome run = RunUnderLimit(ws);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(FatalText(run.err), "read outgoing_questionnaire\\big.csv: not enough memory");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"big.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/big.csv"), input);
  EXPECT_EQ(ws.List("archive"), std::vector<std::string>{});
}

// The same limit leaves room for an ordinary export, so the run above ran
// out while reading its long line, not before.
TEST(MemoryLimit, AnOrdinaryExportConvertsUnderTheSameLimit) {
  if (UnderWine()) GTEST_SKIP() << "the address-space limit is set the Linux way";
  if (ProgramUnderTest::Get().instrumented) GTEST_SKIP() << "the instrumentation needs the room";
  Workspace ws;
  ws.Put("outgoing_questionnaire/small.csv", "record_id,notes\nP1,x\n");
  const RunOutcome run = RunUnderLimit(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ws.List("archive").size(), 1u);
}

// Exports whose one long record is some 24 MiB of the smallest cells, in
// each mode, where the record is the header row (its lines end in CR alone,
// as an old Mac spreadsheet writes them) or a record after it. The record is
// held once, packed, and the header's rows are let go once used: a run stays
// within 3 times the record, plus the start-up and buffers.
TEST(PeakMemory, StaysWithinThreeTimesTheLongestRecordInEveryMode) {
  if (UnderWine()) GTEST_SKIP() << "the peak is the Linux program's";
  if (ProgramUnderTest::Get().instrumented) GTEST_SKIP() << "the instrumentation takes its own";
  constexpr size_t kRecord = 24 << 20;
  constexpr long long kStartUpKib = 16 << 10;
  struct Case {
    const char* name;
    const char* config;
    std::string head;  // the start of the export, before its long record
    std::string cell;  // the cells the long record is made of, each with its separator
  };
  const Case cases[] = {
      {"copy, a header of CR-only lines", R"({"questionnaireColumnMaps": {}})",
       "record_id,visit_date\r", "1,\r"},
      {"fold, a header of CR-only lines", R"({"questionnaireColumnMaps": {}})",
       "record_id,transaction_codes,\r", "A,\r"},
      {"pivot, a header of CR-only lines", R"({"questionnaireColumnMaps": {}})",
       "record_id,visit_date,patient_sex,question_name,option\r", "P,D,F,Q,3\r"},
      {"copy, a record of empty cells, no header search", "{}", "", ","},
      {"copy, a long record under the header", R"({"questionnaireColumnMaps": {}})",
       "record_id,x\n", "1,"},
      {"fold, a long record under the header", R"({"questionnaireColumnMaps": {}})",
       "record_id,transaction_codes\n", "A,"},
      {"pivot, a long record under the header", R"({"questionnaireColumnMaps": {}})",
       "record_id,question_name,option\n", "P,Q,3,"},
  };
  for (const Case& c : cases) {
    Workspace ws;
    ws.Put("config.json", c.config);
    {
      std::string input = c.head;
      input.reserve(c.head.size() + kRecord + 1);
      while (input.size() < c.head.size() + kRecord) input += c.cell;
      input += "\n";
      ws.Put("outgoing_questionnaire/long.csv", input);
    }
    const RunOutcome run = RunTrellisk(ws);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(ws.List("archive").size(), 1u) << c.name;
    EXPECT_LE(run.peak_kib, 3 * static_cast<long long>(kRecord >> 10) + kStartUpKib)
        << c.name << ": " << (run.peak_kib >> 10) << " MiB at most";
  }
}

}  // namespace
}  // namespace trellisk::e2e
