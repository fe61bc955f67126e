// Entry names that a careless path or text handling would break: each is
// listed, converted, reported and archived as the one file it names, and
// nothing is written outside the working directory's three directories. A
// name too long for its output is told and waits for a shorter one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "support/console_text.h"

namespace trellisk::e2e {
namespace {

using testing::kPrompt;
using testing::NoticeLine;
using testing::NoticesAboveLine;
using testing::SuccessLine;
namespace notice = testing::notice;

// Runs the program over one input per name and checks every name's way
// through: success line, output name and bytes, archive name and bytes.
// With `devices`, every name is a Windows device's, which the Windows
// program tells after the success line.
void ExpectEachNameConvertedAsOneFile(const std::vector<std::string>& names, bool devices = false) {
  Workspace ws;
  for (const std::string& name : names) {
    ws.Put("outgoing_questionnaire/" + name, "record_id\n" + name + "\n");
  }
  const RunOutcome run = RunTrellisk(ws);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // One success line and one empty line per entry, in listing order.
  const bool told = devices && UnderWine();
  std::multiset<std::string> lines;
  for (const std::string& name : names) {
    lines.insert(SuccessLine(name) + (told ? NoticeLine(name, notice::kDeviceName) : ""));
  }
  size_t pos = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t end = run.out.find("\n\n", pos);
    ASSERT_NE(end, std::string::npos) << run.out;
    const std::string line = run.out.substr(pos, end + 1 - pos);
    EXPECT_EQ(lines.count(line), 1u) << line;
    lines.erase(line);
    pos = end + 2;
  }
  EXPECT_EQ(run.out.substr(pos),
            (told ? NoticesAboveLine(names.size(), names.size()) + "\n" : "") + kPrompt);

  // Nothing beside the three directories and config.json, nothing above.
  EXPECT_EQ(ws.List(""), (std::vector<std::string>{"archive", "config.json", "outgoing",
                                                   "outgoing_questionnaire"}));
  EXPECT_TRUE(ws.List("outgoing_questionnaire").empty());
  const std::vector<std::string> archived = ws.List("archive");
  ASSERT_EQ(archived.size(), names.size());
  const std::string stamp = archived[0].substr(0, 14);
  std::vector<std::string> expected_outputs;
  std::vector<std::string> expected_archived;
  for (const std::string& name : names) {
    expected_outputs.push_back(name + "." + stamp + ".csv");
    expected_archived.push_back(stamp + "." + name);
    EXPECT_EQ(ws.Read("outgoing/" + name + "." + stamp + ".csv"), "record_id\n" + name + "\n")
        << name;
    EXPECT_EQ(ws.Read("archive/" + stamp + "." + name), "record_id\n" + name + "\n") << name;
  }
  std::sort(expected_outputs.begin(), expected_outputs.end());
  std::sort(expected_archived.begin(), expected_archived.end());
  EXPECT_EQ(ws.List("outgoing"), expected_outputs);
  EXPECT_EQ(archived, expected_archived);
}

TEST(FileNames, BackslashAndDotDotStayPartOfOneName) {
  // On Linux a backslash is an ordinary byte of a file name; the program's
  // own separator must not turn it into a way out of the directories.
  if (UnderWine()) GTEST_SKIP() << "Windows file names cannot hold a backslash";
  const std::string above = "trellisk-escaped-" + std::to_string(::getpid()) + ".csv";
  ExpectEachNameConvertedAsOneFile(
      {"..\\escape.csv", "sub\\dir\\in.csv", "..\\..\\" + above, "\\", "..\\"});
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    EXPECT_EQ(entry.path().filename().string().find(above), std::string::npos) << entry.path();
  }
}

TEST(FileNames, InvalidUtf8IsKeptByteForByte) {
  if (UnderWine()) GTEST_SKIP() << "Wine shows names that are not UTF-8 under other names";
  ExpectEachNameConvertedAsOneFile(
      {"caf\xE9.csv", "\xFF\xFE.csv", "a\x80z.csv", "\xC3.csv", "\xED\xA0\x80 surrogate.csv"});
}

TEST(FileNames, CharactersBeyondTheBasicPlaneAndCombiningMarks) {
  // Four-byte UTF-8 (two UTF-16 units on Windows), a decomposed e-acute
  // beside a precomposed one, and right-to-left script.
  ExpectEachNameConvertedAsOneFile({"\xF0\x9F\x98\x80 smile.csv", "e\xCC\x81t\xC3\xA9.csv",
                                    "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA.csv",
                                    "\xF0\x90\x90\xB7 deseret.txt"});
}

TEST(FileNames, TrailingDotsAndSpacesStayPartOfTheName) {
  // Windows' classic path rules drop them, which would reach the sibling
  // without them, or no file at all; such names come from other systems.
  ExpectEachNameConvertedAsOneFile({"trail.", "trail", "space ", "space", "dots..", "both. "});
}

TEST(FileNames, WindowsDeviceNamesAreFilesLikeAnyOther) {
  // The classic rules take these for devices, with or without an extension
  // (and an output such as "NUL.<stamp>.csv" too): input, output and archive
  // would go to the null device, a serial port or the console. Such files
  // come from other systems or through the "\\?\" form.
  // Most Windows programs still open them as devices: the Windows program
  // says so for each.
  ExpectEachNameConvertedAsOneFile({"NUL", "nul.csv", "nul .csv", "NUL.", "aux.csv", "COM1.csv",
                                    "com9", "CON", "con.txt", "CONIN$", "PRN", "LPT1.csv"},
                                   /*devices=*/true);
}

TEST(FileNames, NameTooLongForItsOutputIsToldAndTheExportWaits) {
  // A name holds 255 bytes (Linux, and the Linux files Wine keeps) or 255
  // UTF-16 units (Windows); the output's partial name adds 27 bytes, its
  // stamp and ".csv.partial". At the boundary, in ASCII and in two-byte
  // characters.
  std::string e_acute;
  for (int i = 0; i < 114; ++i) e_acute += "\xC3\xA9";
  const std::vector<std::string> fitting = {std::string(224, 'n') + ".csv", e_acute};
  const std::vector<std::string> too_long = {std::string(225, 'n') + ".csv", e_acute + "e"};
  Workspace ws;
  for (const auto* names : {&fitting, &too_long}) {
    for (const std::string& name : *names)
      ws.Put("outgoing_questionnaire/" + name, "record_id\nP1\n");
  }
  const RunOutcome run = RunTrellisk(ws);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& name : fitting) {
    EXPECT_NE(run.out.find(SuccessLine(name) + "\n"), std::string::npos) << name;
  }
  for (const std::string& name : too_long) {
    EXPECT_NE(run.out.find(NoticeLine(name, notice::kNameTooLong) + "\n"), std::string::npos)
        << name;
  }
  EXPECT_TRUE(run.out.ends_with(NoticesAboveLine(2, 4) + "\n" + kPrompt)) << run.out;
  std::vector<std::string> waiting = too_long;
  std::sort(waiting.begin(), waiting.end());
  EXPECT_EQ(ws.List("outgoing_questionnaire"), waiting);
  EXPECT_EQ(ws.List("outgoing").size(), 2u);
  EXPECT_EQ(ws.List("archive").size(), 2u);
}

}  // namespace
}  // namespace trellisk::e2e
