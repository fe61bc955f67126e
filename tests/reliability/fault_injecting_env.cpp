#include "fault_injecting_env.h"

#include <utility>

#include "platform/input_file_wrapper.h"

namespace trellisk::testing {
namespace {

// What the operating system would say, one plausible cause per kind.
std::string_view Description(CallKind kind) {
  switch (kind) {
    case CallKind::kList:
    case CallKind::kStat:
    case CallKind::kRead:
    case CallKind::kSync:
    case CallKind::kClose:
    case CallKind::kSyncDir:
      return "input/output error";
    case CallKind::kOpen:
    case CallKind::kCheck:
    case CallKind::kRename:
    case CallKind::kRemove:
      return "permission denied";
    case CallKind::kCreate:
    case CallKind::kWrite:
      return "no space left on device";
    case CallKind::kSeek:
      return "invalid argument";
  }
  return "unknown error";
}

// The operation as the platform's error text names it.
std::string_view Operation(CallKind kind) {
  // A failed name check reads as "create" and a directory sync as "sync", so these two kinds can't
  // be told apart from their namesakes by the operation word alone.
  switch (kind) {
    case CallKind::kCheck:
      return "create";
    case CallKind::kSyncDir:
      return "sync";
    default:
      return KindName(kind);
  }
}

class FaultInput : public platform::InputFileWrapper {
 public:
  FaultInput(FaultInjectingEnv* env, std::unique_ptr<platform::InputFile> base, platform::Path path)
      : InputFileWrapper(base.get()), env_(env), owned_(std::move(base)), path_(std::move(path)) {}

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    if (Error fault = env_->Fault(Call::Of(CallKind::kRead, path_)); fault.present()) return fault;
    return target()->Read(dst, n, got);
  }
  Error Rewind() override {
    if (Error fault = env_->Fault(Call::Of(CallKind::kSeek, path_)); fault.present()) return fault;
    return target()->Rewind();
  }
  Error Stat(platform::FileFacts* facts) override {
    if (Error fault = env_->Fault(Call::Of(CallKind::kStat, path_)); fault.present()) return fault;
    return target()->Stat(facts);
  }
  Error MoveTo(const platform::Path& to) override {
    if (Error fault = env_->Fault(Call::Of(CallKind::kRename, path_, to)); fault.present()) {
      return fault;
    }
    return target()->MoveTo(to);
  }
  Error Close() override {
    const Error fault = env_->Fault(Call::Of(CallKind::kClose, path_));
    // The file is released even when the close reports a failure.
    Error closed = target()->Close();
    return fault.present() ? fault : closed;
  }

 private:
  FaultInjectingEnv* env_;
  std::unique_ptr<platform::InputFile> owned_;  // the target
  platform::Path path_;
};

class FaultOutput : public platform::OutputFile {
 public:
  FaultOutput(FaultInjectingEnv* env, std::unique_ptr<platform::OutputFile> base,
              platform::Path path)
      : env_(env), base_(std::move(base)), path_(std::move(path)) {}

  Error Write(std::string_view data) override {
    Call& call = env_->Enter(Call::Of(CallKind::kWrite, path_, {}, data));
    if (call.failed) {
      call.passed = data.size() / 2;
      // The half that fits reaches the file; its own outcome does not matter.
      [[maybe_unused]] const Error ignored = base_->Write(data.substr(0, call.passed));
      return FaultInjectingEnv::FaultError(call);
    }
    call.passed = data.size();
    return base_->Write(data);
  }
  Error Sync() override {
    if (Error fault = env_->Fault(Call::Of(CallKind::kSync, path_)); fault.present()) return fault;
    return base_->Sync();
  }
  Error Close() override {
    const Error fault = env_->Fault(Call::Of(CallKind::kClose, path_));
    Error closed = base_->Close();
    return fault.present() ? fault : closed;
  }

 private:
  FaultInjectingEnv* env_;
  std::unique_ptr<platform::OutputFile> base_;
  platform::Path path_;
};

}  // namespace

std::string_view KindName(CallKind kind) {
  switch (kind) {
    case CallKind::kList:
      return "list";
    case CallKind::kOpen:
      return "open";
    case CallKind::kStat:
      return "stat";
    case CallKind::kCheck:
      return "check";
    case CallKind::kCreate:
      return "create";
    case CallKind::kRead:
      return "read";
    case CallKind::kSeek:
      return "seek";
    case CallKind::kWrite:
      return "write";
    case CallKind::kSync:
      return "sync";
    case CallKind::kClose:
      return "close";
    case CallKind::kRename:
      return "rename";
    case CallKind::kRemove:
      return "remove";
    case CallKind::kSyncDir:
      return "sync-dir";
  }
  return "?";
}

Error FaultInjectingEnv::FaultError(const Call& call) {
  std::string shown = call.path.Display();
  if (call.kind == CallKind::kRename) shown.append(1, ' ').append(call.to.Display());
  return Error::OfOperation(Operation(call.kind), shown, Description(call.kind));
}

FaultInjectingEnv::FaultInjectingEnv(platform::Env* base, std::optional<FaultPlan> plan,
                                     size_t call_limit)
    : EnvWrapper(base), plan_(plan), call_limit_(call_limit) {}

Error FaultInjectingEnv::Fault(Call call) {
  const Call& entered = Enter(std::move(call));
  return entered.failed ? FaultError(entered) : Error();
}

Call& FaultInjectingEnv::Enter(Call call) {
  // With a limit of 100 the 101st call throws, before it is counted or recorded. An exception gets
  // out of a retry loop that would swallow an ordinary error.
  if (calls_.size() >= call_limit_) throw RunawayRun{};
  // A kind not seen before starts at zero, so its first call is number 1. Failed calls count as
  // well, which means a retry gets the next number.
  const int n = ++counts_[call.kind];
  // With nth 2 the second call of the kind fails and the third passes, unless the plan is
  // persistent. Without a plan nothing fails.
  call.failed = plan_ && plan_->kind == call.kind &&
                (n == plan_->nth || (plan_->persistent && n > plan_->nth));
  // Growing the vector can move its elements, which is why the returned reference holds only until
  // the next call is recorded.
  calls_.push_back(std::move(call));
  return calls_.back();
}

Error FaultInjectingEnv::ListDirectory(const platform::Path& dir, std::vector<std::string>* names) {
  names->clear();
  if (Error fault = Fault(Call::Of(CallKind::kList, dir)); fault.present()) return fault;
  return target()->ListDirectory(dir, names);
}

Error FaultInjectingEnv::OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                                   std::unique_ptr<platform::InputFile>* file) {
  if (Error fault = Fault(Call::Of(CallKind::kOpen, path)); fault.present()) return fault;
  std::unique_ptr<platform::InputFile> opened;
  Error error = target()->OpenInput(path, directory, &opened);
  if (!error.present()) *file = std::make_unique<FaultInput>(this, std::move(opened), path);
  return error;
}

Error FaultInjectingEnv::CreateOutput(const platform::Path& path, unsigned permissions,
                                      std::unique_ptr<platform::OutputFile>* file) {
  if (Error fault = Fault(Call::Of(CallKind::kCreate, path)); fault.present()) return fault;
  std::unique_ptr<platform::OutputFile> created;
  Error error = target()->CreateOutput(path, permissions, &created);
  if (!error.present()) *file = std::make_unique<FaultOutput>(this, std::move(created), path);
  return error;
}

Error FaultInjectingEnv::CheckNameFree(const platform::Path& path) {
  if (Error fault = Fault(Call::Of(CallKind::kCheck, path)); fault.present()) return fault;
  return target()->CheckNameFree(path);
}

Error FaultInjectingEnv::Rename(const platform::Path& from, const platform::Path& to) {
  if (Error fault = Fault(Call::Of(CallKind::kRename, from, to)); fault.present()) return fault;
  return target()->Rename(from, to);
}

Error FaultInjectingEnv::RemoveFile(const platform::Path& path) {
  if (Error fault = Fault(Call::Of(CallKind::kRemove, path)); fault.present()) return fault;
  return target()->RemoveFile(path);
}

Error FaultInjectingEnv::SyncDirectory(const platform::Path& dir) {
  if (Error fault = Fault(Call::Of(CallKind::kSyncDir, dir)); fault.present()) return fault;
  return target()->SyncDirectory(dir);
}

}  // namespace trellisk::testing
