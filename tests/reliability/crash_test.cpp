// Crashes a run of three exports after each change it makes to the disk,
// under two models of what a crash keeps, runs once more on what survived and
// checks that nothing is lost, doubled or cut short: each export has one
// whole finished output and is in the archive once, or still waits with no
// finished output anywhere, and no .partial is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "durable_state_env.h"
#include "run_driver.h"
#include "support/fake_env.h"

namespace trellisk::testing {
namespace {

using Names = std::map<std::string, std::string>;  // name to content

constexpr char kConfig[] = R"({"questionnaireColumnMaps": {
  "patient id": "record_id", "visit": "visit_date", "sex": "patient_sex",
  "question": "question_name", "answer": "option", "codes": "transaction_codes"}})";

// One export per mode.
const Names& Exports() {
  static const Names exports{
      {"1 copy.csv", "Clinic export\nPatient ID,Name\nP1,Ann\nP2,Bob\n"},
      {"2 fold.csv", "Patient ID,Codes\nP1,A1,A2\nP2,B1\n"},
      {"3 pivot.csv",
       "Answers\nPatient ID,Visit,Sex,Question,Answer\nP1,2021-01-04,F,q1,yes\n"
       "P2,2021-01-05,M,q1,no\n"},
  };
  return exports;
}

// The run after the crash, one second after the crashed one.
constexpr platform::LocalTime kLater{2021, 3, 9, 14, 3, 6};

const Names& In(const Files& files, std::string_view dir) {
  static const Names none;
  const auto it = files.find(std::string(dir));
  return it == files.end() ? none : it->second;
}

// The export that a finished output (NAME.T.csv) or an archived export
// (T.NAME) is of; empty for any other name.
std::string ExportOf(const std::string& name, const std::regex& form) {
  std::smatch match;
  return std::regex_match(name, match, form) ? match[1].str() : "";
}
std::string ExportOfOutput(const std::string& name) {
  static const std::regex kFinished(R"((.+)\.\d{14}\.csv)");
  return ExportOf(name, kFinished);
}
std::string ExportOfArchived(const std::string& name) {
  static const std::regex kArchived(R"(\d{14}\.(.+))");
  return ExportOf(name, kArchived);
}

// Takes every finished output out of `outgoing`, as an importer does.
Names TakeFinishedOutputs(Files* files) {
  Names taken;
  auto& outgoing = (*files)[std::string(FileWritename)];
  for (auto it = outgoing.begin(); it != outgoing.end();) {
    if (ExportOfOutput(it->first).empty()) {
      ++it;
      continue;
    }
    taken.insert(*it);
    it = outgoing.erase(it);
  }
  return taken;
}

// Where one export is after the second run.
struct Whereabouts {
  int finished = 0;  // outputs under a finished name, the taken ones included
  int archived = 0;
  bool waiting = false;
};

// Counts the finished outputs in `outputs` into `found` and tells each one
// that is not whole and each other entry.
std::string CountOutputs(const Names& outputs, const Names& whole,
                         std::map<std::string, Whereabouts>* found) {
  std::string wrong;
  for (const auto& [name, content] : outputs) {
    const std::string of = ExportOfOutput(name);
    if (!whole.count(of)) {
      wrong += "outgoing\\" + name + " is left\n";
      continue;
    }
    ++(*found)[of].finished;
    if (content != whole.at(of)) wrong += "outgoing\\" + name + " is not whole\n";
  }
  return wrong;
}

// What is wrong after the second run, given what the importer took and the
// outputs of a run without a crash; empty when nothing.
std::string Violations(const Files& after, const Names& taken, const Names& whole) {
  std::map<std::string, Whereabouts> found;
  std::string wrong =
      CountOutputs(In(after, FileWritename), whole, &found) + CountOutputs(taken, whole, &found);
  for (const auto& [name, content] : In(after, ArchiveDirname)) {
    const std::string of = ExportOfArchived(name);
    ++found[of].archived;
    if (!Exports().count(of) || content != Exports().at(of)) {
      wrong += "archive\\" + name + " is not an export as it was\n";
    }
  }
  for (const auto& [name, content] : In(after, FilesDirname)) found[name].waiting = true;
  for (const auto& [name, content] : Exports()) {
    const Whereabouts& at = found[name];
    const bool done = at.finished == 1 && at.archived == 1 && !at.waiting;
    const bool waits = at.waiting && at.finished == 0 && at.archived == 0;
    if (!done && !waits) {
      wrong += name + ": " + std::to_string(at.finished) + " finished, " +
               std::to_string(at.archived) + " archived, " + (at.waiting ? "" : "not ") +
               "waiting\n";
    }
  }
  return wrong;
}

// One model of what a crash keeps, with or without an importer that takes
// the finished outputs before the next run.
struct CrashCase {
  const char* name;
  CrashModel model;
  bool importer_takes;
};

constexpr CrashCase kCrashCases[] = {
    {"POSIX minimum", CrashModel::kPosixMinimum, false},
    {"POSIX minimum, outputs taken", CrashModel::kPosixMinimum, true},
    {"ordered journal", CrashModel::kOrderedJournal, false},
    {"ordered journal, outputs taken", CrashModel::kOrderedJournal, true},
};

class CrashRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeEnv base = FakeWorkspace(kConfig);
    for (const auto& [name, content] : Exports())
      base.AddFile(std::string(FilesDirname), name, content);
    start_ = base.files;
    DurableStateEnv env(&base);
    ASSERT_EQ(ExitOf([&] { trellisk::Run(env); }), std::nullopt) << base.err;
    changes_ = env.changes();
    for (const auto& [name, content] : In(base.files, FileWritename)) {
      ASSERT_TRUE(Exports().count(ExportOfOutput(name))) << name;
      whole_[ExportOfOutput(name)] = content;
    }
    ASSERT_EQ(whole_.size(), Exports().size()) << base.out;
  }

  // What is wrong after a run on `disk`, the importer first taking the
  // finished outputs when `importer_takes`.
  std::string RunAfterCrash(const Disk& disk, bool importer_takes) const {
    FakeEnv env = FakeWorkspace(kConfig);
    env.files = disk.FilesOf();
    // Names of one file on the disk are one file to the run too.
    for (const auto& [dir, names] : disk.entries) {
      for (const auto& [name, file] : names) {
        const auto id = static_cast<uint64_t>(file) + 1;
        env.file_ids[platform::Path{dir, name}.Display()] = id;
        env.last_file_id = std::max(env.last_file_id, id);
      }
    }
    env.now = kLater;
    const Names taken = importer_takes ? TakeFinishedOutputs(&env.files) : Names{};
    const std::optional<int> status = ExitOf([&] { trellisk::Run(env); });
    std::string wrong = Violations(env.files, taken, whole_);
    if (status) wrong += "the run ended with status " + std::to_string(*status) + ": " + env.err;
    return wrong;
  }

  Files start_;
  std::vector<DiskChange> changes_;
  Names whole_;  // each export's output from the run without a crash
};

TEST_F(CrashRecovery, EveryCrashLeavesEachExportDoneOnceOrWaiting) {
  for (const CrashCase& crash : kCrashCases) {
    int states = 0;
    int failed = 0;
    std::set<size_t> failed_points;
    for (size_t made = 0; made <= changes_.size(); ++made) {
      const std::vector<Disk> disks = CrashStates(start_, changes_, made, crash.model);
      for (size_t i = 0; i < disks.size(); ++i) {
        SCOPED_TRACE(std::string(crash.name) + ": crash after " + std::to_string(made) + " of " +
                     std::to_string(changes_.size()) + " changes" +
                     (made > 0 ? " (" + Describe(changes_[made - 1]) + ")" : "") + ", state " +
                     std::to_string(i + 1) + " of " + std::to_string(disks.size()));
        const std::string wrong = RunAfterCrash(disks[i], crash.importer_takes);
        EXPECT_EQ(wrong, "");
        ++states;
        if (!wrong.empty()) {
          ++failed;
          failed_points.insert(made);
        }
      }
    }
    std::printf("[ crashes  ] %-31s %3zu points, %3d states, %3d failed at %3zu points\n",
                crash.name, changes_.size() + 1, states, failed, failed_points.size());
  }
}

// The models themselves, on a move between two directories: each directory
// takes its half of the move at its own sync.
TEST(CrashStates, MoveBetweenDirectoriesReachesEachAtItsSync) {
  const Files start{{"q", {{"e", "data"}}}, {"a", {}}};
  const std::vector<DiskChange> changes{
      DiskChange::Of(DiskChange::Kind::kRename, {"q", "e"}, {"a", "e"}),
      DiskChange::DirSync("a"),
      DiskChange::DirSync("q"),
  };
  const Files before = start;
  const Files both{{"q", {{"e", "data"}}}, {"a", {{"e", "data"}}}};
  const Files after{{"q", {}}, {"a", {{"e", "data"}}}};
  const auto posix = [&](size_t made) {
    return CrashStates(start, changes, made, CrashModel::kPosixMinimum).at(0).FilesOf();
  };
  EXPECT_EQ(posix(1), before);
  EXPECT_EQ(posix(2), both);
  EXPECT_EQ(posix(3), after);
  const Disk under_both = CrashStates(start, changes, 2, CrashModel::kPosixMinimum).at(0);
  EXPECT_EQ(under_both.entries.at("q").at("e"), under_both.entries.at("a").at("e"));

  // The journal keeps the move whole: before it, or after it once synced.
  const std::vector<Disk> unsynced = CrashStates(start, changes, 1, CrashModel::kOrderedJournal);
  ASSERT_EQ(unsynced.size(), 2u);
  EXPECT_EQ(unsynced[0].FilesOf(), before);
  EXPECT_EQ(unsynced[1].FilesOf(), after);
  const std::vector<Disk> synced = CrashStates(start, changes, 2, CrashModel::kOrderedJournal);
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].FilesOf(), after);
}

// A file's bytes survive up to its last sync; its name only with its
// directory's.
TEST(CrashStates, OutputKeepsItsBytesUpToItsLastSync) {
  const std::vector<DiskChange> changes{
      DiskChange::Of(DiskChange::Kind::kCreate, {"o", "p"}),
      DiskChange::FileSync({"o", "p"}, 0, "ab"),
      DiskChange::DirSync("o"),
      DiskChange::FileSync({"o", "p"}, 0, "abcd"),
  };
  const Files start{{"o", {}}};
  const auto posix = [&](size_t made) {
    return CrashStates(start, changes, made, CrashModel::kPosixMinimum).at(0).FilesOf();
  };
  EXPECT_EQ(posix(2), start);
  EXPECT_EQ(posix(3), (Files{{"o", {{"p", "ab"}}}}));
  EXPECT_EQ(posix(4), (Files{{"o", {{"p", "abcd"}}}}));
  const std::vector<Disk> created = CrashStates(start, changes, 1, CrashModel::kOrderedJournal);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].FilesOf(), (Files{{"o", {{"p", ""}}}}));
}

}  // namespace
}  // namespace trellisk::testing
