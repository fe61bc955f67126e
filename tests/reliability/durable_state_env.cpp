#include "durable_state_env.h"

#include <string_view>
#include <utility>

#include "platform/input_file_wrapper.h"

namespace trellisk::testing {
namespace {

using Kind = DiskChange::Kind;

// Passes an output on and keeps what was written to it, so that each sync
// can tell which bytes it made durable.
class RecordingOutput : public platform::OutputFile {
 public:
  RecordingOutput(DurableStateEnv* env, std::unique_ptr<platform::OutputFile> base,
                  platform::Path path, size_t created)
      : env_(env), base_(std::move(base)), path_(std::move(path)), created_(created) {}

  Error Write(std::string_view data) override {
    Error error = base_->Write(data);
    if (!error.present()) written_.append(data);
    return error;
  }
  Error Sync() override {
    Error error = base_->Sync();
    if (!error.present()) {
      env_->Record(DiskChange::FileSync(path_, created_, written_));
    }
    return error;
  }
  Error Close() override { return base_->Close(); }

 private:
  DurableStateEnv* env_;
  std::unique_ptr<platform::OutputFile> base_;
  platform::Path path_;
  size_t created_;
  std::string written_;
};

// Passes an input on, and records its move to the archive as a rename.
class RecordingInput : public platform::InputFileWrapper {
 public:
  RecordingInput(DurableStateEnv* env, std::unique_ptr<platform::InputFile> base,
                 platform::Path path)
      : InputFileWrapper(base.get()), env_(env), owned_(std::move(base)), path_(std::move(path)) {}

  Error MoveTo(const platform::Path& to) override {
    Error error = target()->MoveTo(to);
    if (!error.present()) env_->Record(DiskChange::Of(Kind::kRename, path_, to));
    return error;
  }

 private:
  DurableStateEnv* env_;
  std::unique_ptr<platform::InputFile> owned_;  // the target
  platform::Path path_;
};

bool ChangesEntries(const DiskChange& change) {
  return change.kind == Kind::kCreate || change.kind == Kind::kRename ||
         change.kind == Kind::kRemove;
}

bool Touches(const DiskChange& change, const std::string& dir) {
  return change.path.dir == dir || (change.kind == Kind::kRename && change.to.dir == dir);
}

// The disk before the run: every file on it, numbered from -1 down so that
// the files the run creates can take the index of their creation.
Disk StartDisk(const Files& start) {
  Disk disk;
  int file = 0;
  for (const auto& [dir, files] : start) {
    auto& entries = disk.entries[dir];
    for (const auto& [name, content] : files) {
      entries[name] = --file;
      disk.bytes[file] = content;
    }
  }
  return disk;
}

// Applies change `index` to `disk`.
void Apply(const DiskChange& change, size_t index, Disk* disk) {
  auto& from = disk->entries[change.path.dir];
  switch (change.kind) {
    case Kind::kCreate:
      from[change.path.name] = static_cast<int>(index);
      break;
    case Kind::kSyncFile:
      disk->bytes[static_cast<int>(change.created)] = change.bytes;
      break;
    case Kind::kRename:
      disk->entries[change.to.dir][change.to.name] = from.at(change.path.name);
      from.erase(change.path.name);
      break;
    case Kind::kRemove:
      from.erase(change.path.name);
      break;
    case Kind::kSyncDir:
      break;
  }
}

Disk PosixMinimum(const Files& start, const std::vector<DiskChange>& changes, size_t made) {
  Disk now = StartDisk(start);
  Disk durable = now;
  for (size_t i = 0; i < made; ++i) {
    Apply(changes[i], i, &now);
    if (changes[i].kind == Kind::kSyncDir)
      durable.entries[changes[i].dir] = now.entries[changes[i].dir];
  }
  durable.bytes = now.bytes;
  return durable;
}

// The count of the first `made` changes that a crash keeps in every case:
// up to the last entry change that a later sync of its directory covers.
size_t JournalCommitted(const std::vector<DiskChange>& changes, size_t made) {
  size_t committed = 0;
  for (size_t sync = 0; sync < made; ++sync) {
    if (changes[sync].kind != Kind::kSyncDir) continue;
    for (size_t i = committed; i < sync; ++i) {
      if (ChangesEntries(changes[i]) && Touches(changes[i], changes[sync].dir)) committed = i + 1;
    }
  }
  return committed;
}

std::vector<Disk> OrderedJournal(const Files& start, const std::vector<DiskChange>& changes,
                                 size_t made) {
  Disk disk = StartDisk(start);
  for (size_t i = 0; i < made; ++i) {
    if (changes[i].kind == Kind::kSyncFile) Apply(changes[i], i, &disk);
  }
  const size_t committed = JournalCommitted(changes, made);
  for (size_t i = 0; i < committed; ++i) {
    if (ChangesEntries(changes[i])) Apply(changes[i], i, &disk);
  }
  std::vector<Disk> disks{disk};
  for (size_t i = committed; i < made; ++i) {
    if (!ChangesEntries(changes[i])) continue;
    Apply(changes[i], i, &disk);
    disks.push_back(disk);
  }
  return disks;
}

}  // namespace

std::string Describe(const DiskChange& change) {
  switch (change.kind) {
    case Kind::kCreate:
      return "create " + change.path.Display();
    case Kind::kSyncFile:
      return "sync " + change.path.Display();
    case Kind::kRename:
      return "rename " + change.path.Display() + " " + change.to.Display();
    case Kind::kRemove:
      return "remove " + change.path.Display();
    case Kind::kSyncDir:
      return "sync " + change.dir;
  }
  return "?";
}

Error DurableStateEnv::OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                                 std::unique_ptr<platform::InputFile>* file) {
  std::unique_ptr<platform::InputFile> opened;
  Error error = target()->OpenInput(path, directory, &opened);
  if (!error.present()) *file = std::make_unique<RecordingInput>(this, std::move(opened), path);
  return error;
}

Error DurableStateEnv::CreateOutput(const platform::Path& path, unsigned permissions,
                                    std::unique_ptr<platform::OutputFile>* file) {
  std::unique_ptr<platform::OutputFile> created;
  Error error = target()->CreateOutput(path, permissions, &created);
  if (error.present()) return error;
  *file = std::make_unique<RecordingOutput>(this, std::move(created), path, changes_.size());
  Record(DiskChange::Of(Kind::kCreate, path));
  return error;
}

Error DurableStateEnv::Rename(const platform::Path& from, const platform::Path& to) {
  Error error = target()->Rename(from, to);
  if (!error.present()) Record(DiskChange::Of(Kind::kRename, from, to));
  return error;
}

Error DurableStateEnv::RemoveFile(const platform::Path& path) {
  Error error = target()->RemoveFile(path);
  if (!error.present()) Record(DiskChange::Of(Kind::kRemove, path));
  return error;
}

Error DurableStateEnv::SyncDirectory(const platform::Path& dir) {
  Error error = target()->SyncDirectory(dir);
  if (!error.present()) Record(DiskChange::DirSync(dir.Display()));
  return error;
}

Files Disk::FilesOf() const {
  Files files;
  for (const auto& [dir, names] : entries) {
    auto& in = files[dir];
    for (const auto& [name, file] : names) {
      const auto held = bytes.find(file);
      in[name] = held == bytes.end() ? "" : held->second;
    }
  }
  return files;
}

std::vector<Disk> CrashStates(const Files& start, const std::vector<DiskChange>& changes,
                              size_t made, CrashModel model) {
  if (model == CrashModel::kPosixMinimum) return {PosixMinimum(start, changes, made)};
  return OrderedJournal(start, changes, made);
}

}  // namespace trellisk::testing
