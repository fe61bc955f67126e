// Fails every file-system call of a whole run in turn, and checks that each
// run still ends as promised: one log line naming the failed operation and
// status 1 (or, for a failed move to the archive, the notice and status 0),
// inputs handled before converted and archived, the input in hand left where
// it is, its output holding exactly the bytes that reached it (under its
// .partial name until it was published), and nothing else touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fault_injecting_env.h"
#include "run_driver.h"
#include "support/console_text.h"
#include "support/fake_env.h"

namespace trellisk::testing {
namespace {

using Files = std::map<std::string, std::map<std::string, std::string>>;

constexpr char kConfig[] = R"({"questionnaireColumnMaps": {
  "patient id": "record_id", "visit": "visit_date", "sex": "patient_sex",
  "question": "question_name", "answer": "option", "codes": "transaction_codes"}})";

// Written to by another program while the run reads it: converted, its
// output then removed, it stays for the next run.
constexpr char kLive[] = "5 live.csv";
constexpr char kLiveBefore[] = "record_id\nP1\n";
constexpr char kLiveAfter[] = "record_id\nP1\nP2\n";

// What a run a minute before left when it stopped: a partial output whose
// export it had archived, which the recovery completes, and one whose
// export it had not, which the recovery removes.
constexpr char kDone[] = "old.csv.20210309140205.csv.partial";
constexpr char kUndone[] = "gone.csv.20210309140205.csv.partial";

// One entry per mode, a plain one behind them that a fault in an earlier
// entry must leave alone, and one still being written. The long cells make
// the reader fill its buffer more than once and the writer hand on a full
// buffer in mid-record. Before them, what an earlier run left.
FakeEnv Workspace() {
  FakeEnv env = FakeWorkspace(kConfig);
  env.AddFile("outgoing", kDone, "\nold\n");
  env.AddFile("archive", "20210309140205.old.csv", "old\n");
  env.AddFile("outgoing", kUndone, "\nha");
  env.AddFile("outgoing_questionnaire", "1 copy.csv",
              "Clinic export\nPatient ID,Name,Notes\nP1,Ann," + std::string(5000, 'n') +
                  "\nP2,Bob,\"a, b\"\n");
  env.AddFile("outgoing_questionnaire", "2 fold.csv", "Patient ID,Codes\nP1,A1,A2,A3\nP2,B1\nP3\n");
  env.AddFile("outgoing_questionnaire", "3 pivot.csv",
              "Answers\nPatient ID,Visit,Sex,Question,Answer\n"
              "P1,2021-01-04,F,q1,yes\nP1,2021-01-04,F,q2," +
                  std::string(5000, 'y') + "\nP2,2021-01-05,M,q1,no\n");
  env.AddFile("outgoing_questionnaire", "4 plain.txt", "Patient ID,x\nP9,1\n");
  env.AddFile("outgoing_questionnaire", kLive, kLiveBefore);
  return env;
}

struct Outcome {
  int status = 0;  // 0 when Run returned, else the status given to Exit
  bool runaway = false;
  std::string out;
  std::string err;
  int stdin_reads = 0;
  Files files;
  std::vector<Call> calls;
};

Outcome RunOnce(std::optional<FaultPlan> plan, size_t call_limit) {
  FakeEnv base = Workspace();
  base.written_while_read[platform::Path{"outgoing_questionnaire", kLive}.Display()] = kLiveAfter;
  FaultInjectingEnv env(&base, plan, call_limit);
  Outcome outcome;
  try {
    outcome.status = ExitOf([&] { Run(env); }).value_or(0);
  } catch (const RunawayRun&) {
    outcome.runaway = true;
  }
  outcome.out = base.out;
  outcome.err = base.err;
  outcome.stdin_reads = base.stdin_reads;
  outcome.files = base.files;
  outcome.calls = env.calls();
  return outcome;
}

bool Fails(const FaultPlan& plan, CallKind kind, int n) {
  return plan.kind == kind && (n == plan.nth || (plan.persistent && n > plan.nth));
}

// What a run with `plan` must leave behind, worked out from the fault-free
// run's calls: a failed move to the archive prints the notice and keeps the
// input; a failed close of an input, or of an output that is then removed,
// loses nothing and is let pass; any other failure ends the run at once,
// keeping the bytes that reached the output in hand.
struct Prediction {
  int status = 0;
  std::string out;
  std::string err;
  Files files;
  size_t calls = 0;  // the calls the run makes, a fatal one included
  // Of the fault-free run's calls, the ones this run makes, in order: a
  // failure that the run lets pass may leave some out.
  std::vector<size_t> made;
};

Prediction Predict(const Outcome& clean, const FaultPlan& plan) {
  Prediction p;
  p.files = Workspace().files;
  std::map<CallKind, int> counts;
  std::string entry;                     // the entry in hand
  std::optional<platform::Path> output;  // where its output is now, once created
  size_t noticed = 0;                    // entries with a NOTICE so far
  int recovery_lists = 0;                // listings made so far, from the run's first
  bool recovering = true;                // before the first entry's open
  std::string recovered;                 // the recovery's NOTICEs so far
  size_t removed = 0;                    // partial outputs it removed
  // The exports converted and not yet published, in order, and how far
  // their publication has got; the lines told after them.
  struct Grouped {
    std::string entry;
    bool archived = false;
  };
  std::vector<Grouped> group;
  size_t moves = 0;
  size_t publishes = 0;
  // Records whether the next export of the group moved; true once the last
  // has been decided with none of them moved: the archive and the queue
  // then go unsynced.
  const auto decide_move = [&](bool archived) {
    group[moves++].archived = archived;
    return moves == group.size() &&
           std::none_of(group.begin(), group.end(), [](const Grouped& g) { return g.archived; });
  };
  bool unsynced = false;  // those two syncs follow the close of the last look
  std::string deferred;
  size_t skip = 0;  // the fault-free run's calls that a failure let pass leaves out
  for (size_t i = 0; i < clean.calls.size(); ++i) {
    if (skip > 0) {
      --skip;
      continue;
    }
    p.made.push_back(i);
    const Call& call = clean.calls[i];
    const bool fails = Fails(plan, call.kind, ++counts[call.kind]);
    const bool input = call.path.dir == FilesDirname;
    bool let_pass = false;
    switch (call.kind) {
      case CallKind::kOpen:
        if (input && std::any_of(group.begin(), group.end(),
                                 [&](const Grouped& g) { return g.entry == call.path.name; })) {
          // The look at an export again just before its move: one that
          // cannot be opened stays, without the look's stat, move and close.
          let_pass = true;
          if (fails) skip = decide_move(false) ? 3 + 2 : 3;
          break;
        }
        if (input) {
          entry = call.path.name;
          output.reset();
          recovering = false;
        }
        break;
      case CallKind::kRead:
        // The writer's text reaches the file at the run's first read.
        if (input && entry == kLive && !fails)
          p.files[std::string(FilesDirname)][entry] = kLiveAfter;
        break;
      case CallKind::kCreate:
        if (!fails) {
          output = call.path;
          p.files[output->dir][output->name] = "";
          group.push_back(Grouped{entry});
        }
        break;
      case CallKind::kWrite:
        p.files[output->dir][output->name] +=
            fails ? call.data.substr(0, call.data.size() / 2) : call.data;
        break;
      case CallKind::kClose:
        let_pass =
            input || (i + 1 < clean.calls.size() && clean.calls[i + 1].kind == CallKind::kRemove);
        if (input && unsynced) {
          skip = 2;
          unsynced = false;
        }
        break;
      case CallKind::kList:
        // The look for what earlier runs left (outgoing, archive, then the
        // queue) gives up quietly, leaving out the listings after it.
        if (++recovery_lists <= 3) {
          let_pass = true;
          // Without outgoing's or the archive's listing the recovery does
          // nothing more: its listings, removals, renames and sync up to the
          // queue's own listing are left out. Without the queue's, only the
          // look for moves left half done is.
          if (fails && recovery_lists <= 2) {
            size_t lists = 0;
            size_t next = 0;
            while (next < clean.calls.size() &&
                   (clean.calls[next].kind != CallKind::kList || ++lists <= 3)) {
              ++next;
            }
            skip = next - i - 1;
            recovery_lists = 3;
          }
        }
        break;
      case CallKind::kRename:
        if (recovering) {  // an earlier run's whole partial output takes its finished name
          if (!fails) {
            auto& outputs = p.files[call.path.dir];
            outputs[call.to.name] = outputs.at(call.path.name);
            outputs.erase(call.path.name);
            recovered += CompletedOutputLine("old.csv", call.to.Display());
          }
          break;
        }
        if (input) {  // an export of the group moves to the archive, which may fail
          let_pass = true;
          unsynced = decide_move(!fails);
          if (!fails) {
            auto& inputs = p.files[call.path.dir];
            p.files[call.to.dir][call.to.name] = inputs.at(call.path.name);
            inputs.erase(call.path.name);
          }
          break;
        }
        // An output's move to its finished name.
        if (!fails) {
          auto& outputs = p.files[call.path.dir];
          outputs[call.to.name] = outputs.at(call.path.name);
          outputs.erase(call.path.name);
          ++publishes;
        }
        break;
      case CallKind::kSyncDir:
        if (recovering && !fails) {  // the recovery's work is on the disk, and told
          if (removed > 0) recovered += RemovedPartialsLine(removed);
          p.out += recovered + "\n";
          continue;
        }
        if (publishes > 0 && !fails) {
          // The group is done: its names are on the disk, and its lines
          // come out, then those of an entry told after it.
          for (const Grouped& g : group) {
            p.out += SuccessLine(g.entry) + (g.archived ? "" : ArchiveNoticeLine(g.entry)) + "\n";
            noticed += !g.archived;
          }
          p.out += deferred;
          deferred.clear();
          group.clear();
          moves = publishes = 0;
          continue;
        }
        break;
      case CallKind::kRemove:
        if (recovering) {  // a partial output whose export still waits goes
          if (!fails) {
            p.files[call.path.dir].erase(call.path.name);
            ++removed;
          }
          break;
        }
        if (!fails) {
          // The entry that changed while read: told once the group before
          // it is published.
          p.files[output->dir].erase(output->name);
          group.pop_back();
          (group.empty() ? p.out : deferred) += ChangedLine(entry) + "\n";
          ++noticed;
        }
        break;
      default:
        break;
    }
    if (fails && !let_pass) {
      // A failed write, sync or close of an output removes it first: a full
      // disk stays no fuller than before the run.
      const bool of_output = output && call.path.Display() == output->Display() &&
                             (call.kind == CallKind::kWrite || call.kind == CallKind::kSync ||
                              call.kind == CallKind::kClose);
      if (of_output) p.files[output->dir].erase(output->name);
      p.status = 1;
      p.err = kLogStamp + FaultInjectingEnv::FaultError(call).text() + "\n";
      p.calls = p.made.size();
      return p;
    }
  }
  if (noticed > 0)
    p.out +=
        NoticesAboveLine(noticed, Workspace().files.at(std::string(FilesDirname)).size()) + "\n";
  p.out += kPrompt;
  p.calls = p.made.size();
  return p;
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    clean_ = RunOnce(std::nullopt, SIZE_MAX);
    ASSERT_EQ(clean_.status, 0) << clean_.err;
    ASSERT_EQ(clean_.out, CompletedOutputLine("old.csv", "outgoing\\old.csv.20210309140205.csv") +
                              RemovedPartialsLine(1) + "\n" + SuccessLine("1 copy.csv") + "\n" +
                              SuccessLine("2 fold.csv") + "\n" + SuccessLine("3 pivot.csv") + "\n" +
                              SuccessLine("4 plain.txt") + "\n" + ChangedLine(kLive) + "\n" +
                              NoticesAboveLine(1, 5) + "\n" + kPrompt);
    // Every mode ran: the pivot turned the questions into columns, the fold
    // gathered the codes, the copy dropped the title line.
    const auto& outputs = clean_.files.at("outgoing");
    ASSERT_EQ(outputs.at("3 pivot.csv.20210309140305.csv").substr(0, 40),
              "Patient ID,Visit,Sex,Question,Answer,q1,");
    ASSERT_EQ(outputs.at("2 fold.csv.20210309140305.csv").substr(0, 17), "Patient ID,Codes\n");
    ASSERT_NE(outputs.at("2 fold.csv.20210309140305.csv").find("A1"), std::string::npos);
    ASSERT_EQ(outputs.at("1 copy.csv.20210309140305.csv").substr(0, 26),
              "Patient ID,Name,Notes\nP1,A");
    for (const CallKind kind : kAllCallKinds) {
      ASSERT_GT(CountOf(kind), 0) << KindName(kind) << " never called: the loop would miss it";
    }
  }

  int CountOf(CallKind kind) const {
    int n = 0;
    for (const Call& call : clean_.calls) n += call.kind == kind;
    return n;
  }

  // Fails each call of each kind in turn; prints the tally.
  void FailEveryCall(bool persistent) {
    for (const CallKind kind : kAllCallKinds) {
      const int total = CountOf(kind);
      int survived = 0;
      for (int nth = 1; nth <= total; ++nth) {
        const FaultPlan plan{kind, nth, persistent};
        SCOPED_TRACE(std::string(KindName(kind)) + " call " + std::to_string(nth) + " of " +
                     std::to_string(total) + (persistent ? " and later" : ""));
        const int failures_before = Failures();
        CheckRun(plan);
        survived += Failures() == failures_before;
      }
      std::printf("[ faults   ] %-8s %3d tried, %3d survived (%s)\n",
                  std::string(KindName(kind)).c_str(), total, survived,
                  persistent ? "from that call on" : "that call only");
    }
  }

  void CheckRun(const FaultPlan& plan) {
    const Prediction expected = Predict(clean_, plan);
    // A run that makes many more calls than the fault-free one never ends.
    const Outcome run = RunOnce(plan, clean_.calls.size() * 4 + 100);
    ASSERT_FALSE(run.runaway) << "the run did not come to an end";
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.stdin_reads, expected.status == 0 ? 1 : 0);
    EXPECT_EQ(run.files, expected.files);
    // The same calls as the fault-free run, up to where the run ended; after
    // a fatal failure only closes of files still open, the removal of a
    // failed output, and the recovery's look for a finished copy after its
    // rename failed may follow.
    ASSERT_GE(run.calls.size(), expected.calls);
    for (size_t i = expected.calls; i < run.calls.size(); ++i) {
      EXPECT_TRUE(run.calls[i].kind == CallKind::kClose || run.calls[i].kind == CallKind::kRemove ||
                  run.calls[i].kind == CallKind::kCheck)
          << "call " << i << " after the end: " << KindName(run.calls[i].kind) << " "
          << run.calls[i].path.Display();
    }
    for (size_t i = 0; i < expected.calls; ++i) {
      const Call& got = run.calls[i];
      const Call& want = clean_.calls[expected.made[i]];
      EXPECT_TRUE(got.kind == want.kind && got.path.Display() == want.path.Display() &&
                  got.to.Display() == want.to.Display() && got.data == want.data)
          << "call " << i << ": " << KindName(got.kind) << " " << got.path.Display()
          << ", expected " << KindName(want.kind) << " " << want.path.Display();
    }
  }

  static int Failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  Outcome clean_;
};

TEST_F(FaultInjection, EveryCallFailingOnceEndsTheRunCleanly) { FailEveryCall(false); }

TEST_F(FaultInjection, EveryCallFailingFromThenOnEndsTheRunCleanly) { FailEveryCall(true); }

}  // namespace
}  // namespace trellisk::testing
