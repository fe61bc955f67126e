// Running out of memory ends the run as any fatal failure does: one log line
// naming the operation and the file, status 1, the export left in place.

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

}  // namespace
}  // namespace trellisk::e2e
