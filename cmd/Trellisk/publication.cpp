#include "publication.h"

#include <utility>

#include "console_lines.h"
#include "loghelper/fatal.h"
#include "run_paths.h"

namespace trellisk {

using loghelper::FatalErr;
using loghelper::IsErr;

void Publication::Add(const std::string& file, uint64_t size, std::string notices) {
  if (group_.empty()) started_ms_ = env_.Milliseconds();
  group_.push_back(Converted{file, std::move(notices)});
  bytes_ += size;
}

bool Publication::Due() const {
  return group_.size() >= kMostExports || bytes_ >= kMostBytes ||
         (!group_.empty() && env_.Milliseconds() - started_ms_ >= kMostWaitMs);
}

bool Publication::ArchiveAll() {
  bool moved = false;
  for (Converted& c : group_) {
    const platform::Path queued{std::string(FilesDirname), c.file};
    c.archived = !IsErr(env_.Rename(queued, ArchivePath(c.file, stamp_)));
    moved |= c.archived;
  }
  return moved;
}

size_t Publication::Publish() {
  if (group_.empty()) return 0;
  FatalErr(env_, env_.SyncDirectory(OutputDir()));  // the partial names
  if (ArchiveAll()) {
    FatalErr(env_, env_.SyncDirectory(ArchiveDir()));
    FatalErr(env_, env_.SyncDirectory(QueueDir()));
  }
  for (const Converted& c : group_) {
    const platform::Path output = OutputPath(c.file, stamp_);
    FatalErr(env_, env_.Rename(PartialPath(output), output));
  }
  FatalErr(env_, env_.SyncDirectory(OutputDir()));
  // Told only once converted for good: a run that ends before shows none.
  size_t noticed = 0;
  std::string lines;
  for (const Converted& c : group_) {
    const std::string notices = (c.archived ? "" : ArchiveNotice(c.file)) + c.notices;
    lines += SuccessLine(c.file) + notices + "\n";
    noticed += !notices.empty();
  }
  env_.WriteStdout(lines);
  group_.clear();
  bytes_ = 0;
  return noticed;
}

}  // namespace trellisk
