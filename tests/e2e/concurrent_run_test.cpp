// Runs that meet: a run in the same second as an earlier one, whose names
// it finds taken, and a run started while another converts in the same
// working directory. Neither may destroy or repeat the other's work.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../support/console_text.h"
#include "harness.h"

namespace trellisk::e2e {
namespace {

using testing::FatalText;
using testing::kPrompt;
using testing::NoticeLine;
using testing::SuccessLine;

// The stamps of this second and the next `n - 1`: the run's stamp is among
// them, however long the program takes to start (Wine may take seconds).
std::vector<std::string> ComingStamps(int n) {
  std::vector<std::string> stamps;
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < n; ++i) {
    const std::time_t t = now + i;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char digits[16];
    std::strftime(digits, sizeof digits, "%Y%m%d%H%M%S", &tm);
    stamps.push_back(digits);
  }
  return stamps;
}

constexpr int kStampsAhead = 60;
const char kInput[] = "a,b\n1,2\n";

// Files an earlier run left, one per stamp, each with its own content.
std::map<std::string, std::string> PutEarlierFiles(const Workspace& ws, const std::string& dir,
                                                   const std::string& before_stamp,
                                                   const std::string& after_stamp) {
  std::map<std::string, std::string> files;
  for (const std::string& stamp : ComingStamps(kStampsAhead)) {
    const std::string name = before_stamp + stamp + after_stamp;
    files[name] = "an earlier run's " + name + "\n";
    ws.Put(dir + "/" + name, files[name]);
  }
  return files;
}

std::map<std::string, std::string> ReadAll(const Workspace& ws, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ws.List(dir)) files[name] = ws.Read(dir + "/" + name);
  return files;
}

TEST(SameSecond, TakenOutputNameEndsTheRunAndLeavesBothFilesAlone) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/export.csv", kInput);
  const auto earlier = PutEarlierFiles(ws, "outgoing", "export.csv.", ".csv");

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string text = FatalText(run.err);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(text, m, std::regex(R"(create outgoing\\(export\.csv\.\d{14}\.csv): (.+))")))
      << text;
  EXPECT_EQ(earlier.count(m[1]), 1u) << text;
  // Windows says "The file exists." in its own words.
  if (!UnderWine()) {
    EXPECT_EQ(m[2], "file exists");
  }
  EXPECT_EQ(ReadAll(ws, "outgoing"), earlier);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/export.csv"), kInput);
  EXPECT_TRUE(ws.List("archive").empty());
}

TEST(SameSecond, TakenArchiveNameKeepsTheInputWithTheNotice) {
  Workspace ws("{}");
  ws.Put("outgoing_questionnaire/export.csv", kInput);
  const auto earlier = PutEarlierFiles(ws, "archive", "", ".export.csv");

  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, SuccessLine("export.csv") + NoticeLine("export.csv") + "\n" + kPrompt);
  EXPECT_EQ(ReadAll(ws, "archive"), earlier);
  EXPECT_EQ(ws.List("outgoing_questionnaire"), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(ws.Read("outgoing_questionnaire/export.csv"), kInput);
  const std::vector<std::string> outputs = ws.List("outgoing");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(earlier.count(outputs[0].substr(11, 14) + ".export.csv"), 1u) << outputs[0];
  EXPECT_EQ(ws.Read("outgoing/" + outputs[0]), std::string("\n") + kInput);
}

}  // namespace
}  // namespace trellisk::e2e
