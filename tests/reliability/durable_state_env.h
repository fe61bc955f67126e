#ifndef TRELLISK_TESTS_RELIABILITY_DURABLE_STATE_ENV_H_
#define TRELLISK_TESTS_RELIABILITY_DURABLE_STATE_ENV_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace trellisk::testing {

// Files by directory and then name, as FakeEnv holds them.
using Files = std::map<std::string, std::map<std::string, std::string>>;

// One change a run made to the file system that a crash may undo.
struct DiskChange {
  enum class Kind { kCreate, kSyncFile, kRename, kRemove, kSyncDir };
  Kind kind = Kind::kCreate;
  platform::Path path;  // the file created, synced or removed; a rename's source
  platform::Path to;    // a rename's target
  std::string dir;      // the directory synced, as the Path::dir of its files names it
  size_t created = 0;   // a synced file: the index of the change that created it
  std::string bytes;    // a synced file: all it held at the sync

  // A creation, rename or removal.
  static DiskChange Of(Kind kind, platform::Path path, platform::Path to = {}) {
    DiskChange change;
    change.kind = kind;
    change.path = std::move(path);
    change.to = std::move(to);
    return change;
  }
  static DiskChange FileSync(platform::Path path, size_t created, std::string bytes) {
    DiskChange change = Of(Kind::kSyncFile, std::move(path));
    change.created = created;
    change.bytes = std::move(bytes);
    return change;
  }
  static DiskChange DirSync(std::string dir) {
    DiskChange change = Of(Kind::kSyncDir, {});
    change.dir = std::move(dir);
    return change;
  }
};

// "create P", "sync P", "rename P Q", "remove P" or "sync D", for a trace.
std::string Describe(const DiskChange& change);

// An Env that passes every call on to its target and records, in order, each
// change to the file system that succeeded: the creation of an output, its
// syncs with the bytes each made durable, renames (an input's move through
// its open file among them), removals and the syncs of
// directories. Reads, closes and the rest leave the disk as it is.
class DurableStateEnv : public platform::EnvWrapper {
 public:
  explicit DurableStateEnv(platform::Env* target) : EnvWrapper(target) {}

  const std::vector<DiskChange>& changes() const { return changes_; }
  void Record(DiskChange change) { changes_.push_back(std::move(change)); }

  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override;
  Error CreateOutput(const platform::Path& path, unsigned permissions,
                     std::unique_ptr<platform::OutputFile>* file) override;
  Error Rename(const platform::Path& from, const platform::Path& to) override;
  Error RemoveFile(const platform::Path& path) override;
  Error SyncDirectory(const platform::Path& dir) override;

 private:
  std::vector<DiskChange> changes_;
};

// What a disk holds after a crash. An entry names its file by number, so
// that two names may stand for one file: a move between two directories
// whose halves reached the disk apart leaves it under both.
struct Disk {
  std::map<std::string, std::map<std::string, int>> entries;  // by directory, then name
  std::map<int, std::string> bytes;                           // by file; none is empty

  // The files as FakeEnv holds them. FakeEnv keeps no links: one file under
  // two names becomes two copies, which only `entries` tells apart.
  Files FilesOf() const;
};

// What a crash keeps of the changes a run made to a disk that held `start`
// durably. Both keep a file's bytes up to its last sync and not one more.
// Neither lets one directory's unsynced changes reach the disk apart from
// the rest: a move's departure could then land without its arrival, and
// the file would be lost whatever order the run chose.
enum class CrashModel {
  // The least POSIX promises: each directory holds the entries it had at its
  // last sync (a creation, a removal, a rename into or out of it), and
  // nothing unsynced survives. A rename between two directories reaches each
  // with that one's sync: synced in one and not the other, the file is under
  // both names or under neither. One state per crash point.
  kPosixMinimum,
  // A journalling file system that orders its metadata (ext4 data=ordered):
  // creations, renames and removals reach the disk whole and in the order
  // made, so a crash keeps a prefix of them. The prefix holds at least every
  // change up to the last one that a later sync of one of its directories
  // made durable, and may hold any number of the changes after it: one
  // state for each length, the shortest first.
  kOrderedJournal,
};

// The disks a crash after the first `made` of `changes` may leave.
std::vector<Disk> CrashStates(const Files& start, const std::vector<DiskChange>& changes,
                              size_t made, CrashModel model);

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_RELIABILITY_DURABLE_STATE_ENV_H_
