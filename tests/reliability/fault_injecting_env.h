#ifndef TRELLISK_TESTS_RELIABILITY_FAULT_INJECTING_ENV_H_
#define TRELLISK_TESTS_RELIABILITY_FAULT_INJECTING_ENV_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace trellisk::testing {

// The kinds of file-system call a fault can hit. A write is every hand-over
// of bytes to an output (OutputFile::Write), which the writer makes at the
// end of every record. Close covers inputs and outputs alike; open
// covers config.json and the inputs; stat the inputs (InputFile::Stat);
// check a name's absence (Env::CheckNameFree); create the outputs; sync an
// output's bytes (OutputFile::Sync); rename the move of an output to its
// finished name and of an input to the archive; remove the removal of an
// output; sync-dir the sync of a directory.
enum class CallKind {
  kList,
  kOpen,
  kStat,
  kCheck,
  kCreate,
  kRead,
  kSeek,
  kWrite,
  kSync,
  kClose,
  kRename,
  kRemove,
  kSyncDir,
};

inline constexpr CallKind kAllCallKinds[] = {
    CallKind::kList,   CallKind::kOpen,   CallKind::kStat,    CallKind::kCheck, CallKind::kCreate,
    CallKind::kRead,   CallKind::kSeek,   CallKind::kWrite,   CallKind::kSync,  CallKind::kClose,
    CallKind::kRename, CallKind::kRemove, CallKind::kSyncDir,
};

// "list", "open", ..., "sync-dir", as a test names the kind.
std::string_view KindName(CallKind kind);

// One file-system call as the wrapper saw it.
struct Call {
  CallKind kind = CallKind::kList;
  platform::Path path;  // the directory or file; a rename's source
  platform::Path to;    // a rename's target
  std::string data;     // the bytes a write was given
  size_t passed = 0;    // of those, the bytes that reached the file
  bool failed = false;  // the wrapper failed this call

  static Call Of(CallKind kind, platform::Path path, platform::Path to = {},
                 std::string_view data = {}) {
    Call call;
    call.kind = kind;
    call.path = std::move(path);
    call.to = std::move(to);
    call.data = data;
    return call;
  }
};

// Which calls fail: the `nth` call of `kind`, counted from 1 over the whole
// run, and with `persistent` every later call of that kind as well.
struct FaultPlan {
  CallKind kind = CallKind::kList;
  int nth = 1;
  bool persistent = false;
};

// Thrown from a call once a run has made more calls than its limit allows:
// the run would not have come to an end.
struct RunawayRun {};

// An Env that passes every file-system call on to `base` and records it,
// except the calls its plan names: these fail without reaching `base`, with
// the text the platform would give ("<operation> <path>: <description>"). A
// failing write first hands the first half of its bytes on, as a disk that
// fills up in the middle of a write does. The run lock, console, clocks and
// Exit pass on through EnvWrapper untouched.
class FaultInjectingEnv : public platform::EnvWrapper {
 public:
  FaultInjectingEnv(platform::Env* base, std::optional<FaultPlan> plan, size_t call_limit);

  const std::vector<Call>& calls() const { return calls_; }

  // The error a failed `call` gives.
  static Error FaultError(const Call& call);

  Error ListDirectory(const platform::Path& dir, std::vector<std::string>* names) override;
  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override;
  Error CreateOutput(const platform::Path& path, unsigned permissions,
                     std::unique_ptr<platform::OutputFile>* file) override;
  Error CheckNameFree(const platform::Path& path) override;
  Error Rename(const platform::Path& from, const platform::Path& to) override;
  Error RemoveFile(const platform::Path& path) override;
  Error SyncDirectory(const platform::Path& dir) override;

  // Records `call` and decides whether it fails; the returned reference
  // stays valid until the next call is recorded. Used by the file wrappers.
  Call& Enter(Call call);
  // Enter, returning the failure it decided on, if any.
  Error Fault(Call call);

 private:
  std::optional<FaultPlan> plan_;
  size_t call_limit_;
  std::map<CallKind, int> counts_;
  std::vector<Call> calls_;
};

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_RELIABILITY_FAULT_INJECTING_ENV_H_
