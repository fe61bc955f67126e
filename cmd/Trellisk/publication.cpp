#include "publication.h"

#include <memory>
#include <utility>

#include "console_lines.h"
#include "loghelper/fatal.h"
#include "run_paths.h"

namespace trellisk {

using loghelper::FatalErr;
using loghelper::IsErr;

bool Changed(const platform::FileFacts& opened, const platform::FileFacts& now) {
  return now.size != opened.size || now.write_time != opened.write_time ||
         now.change_time != opened.change_time || now.volume != opened.volume ||
         now.file_id != opened.file_id;
}

void Publication::Add(const std::string& file, const platform::FileFacts& opened,
                      std::string notices) {
  if (group_.empty()) started_ms_ = env_.Milliseconds();
  group_.push_back(Converted{file, opened, std::move(notices)});
  bytes_ += opened.size;
}

std::unique_ptr<platform::InputFile> OpenUnlessInUse(platform::Env& env, const platform::Path& path,
                                                     Error* error) {
  std::unique_ptr<platform::InputFile> file;
  *error = env.OpenInput(path, platform::DirectoryInput::kReadsEmpty, &file);
  if (error->in_use()) *error = Error();
  if (IsErr(*error) || file == nullptr) return nullptr;
  if (!file->OpenForWritingElsewhere()) return file;
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = file->Close();
  return nullptr;
}

Publication::State Publication::Archive(const Converted& c) {
  Error error;
  const std::unique_ptr<platform::InputFile> file =
      OpenUnlessInUse(env_, platform::Path{std::string(FilesDirname), c.file}, &error);
  // An export gone or not to be opened cannot be moved: it stays.
  if (file == nullptr) return IsErr(error) ? State::kStays : State::kInUse;
  platform::FileFacts now;
  FatalErr(env_, file->Stat(&now));
  State state = State::kChanged;
  // Through the file just looked at: on Windows no other can take its place.
  if (!Changed(c.opened, now)) {
    state = IsErr(file->MoveTo(ArchivePath(c.file, stamp_))) ? State::kStays : State::kArchived;
  }
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = file->Close();
  return state;
}

bool Publication::Due() const {
  return group_.size() >= kMostExports || bytes_ >= kMostBytes ||
         (!group_.empty() && env_.Milliseconds() - started_ms_ >= kMostWaitMs);
}

bool Publication::ArchiveAll() {
  bool moved = false;
  for (Converted& c : group_) {
    c.state = Archive(c);
    moved |= c.state == State::kArchived;
  }
  return moved;
}

std::string Publication::LinesOf(const Converted& c) const {
  switch (c.state) {
    case State::kInUse:
      return InUseNotice(c.file) + "\n";
    case State::kChanged:
      return ChangedNotice(c.file) + "\n";
    case State::kStays:
      return SuccessLine(c.file) + ArchiveNotice(c.file) + c.notices + "\n";
    case State::kWaiting:
    case State::kArchived:
      break;
  }
  return SuccessLine(c.file) + c.notices + "\n";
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
    // An export in use or changed is not converted: its output goes.
    if (c.state == State::kInUse || c.state == State::kChanged) {
      FatalErr(env_, env_.RemoveFile(PartialPath(output)));
    } else {
      FatalErr(env_, env_.Rename(PartialPath(output), output));
    }
  }
  FatalErr(env_, env_.SyncDirectory(OutputDir()));
  // Told only once converted for good: a run that ends before shows none.
  size_t noticed = 0;
  std::string lines;
  for (const Converted& c : group_) {
    lines += LinesOf(c);
    noticed += c.state != State::kArchived || !c.notices.empty();
  }
  env_.WriteStdout(lines);
  group_.clear();
  bytes_ = 0;
  return noticed;
}

}  // namespace trellisk
