#ifndef TRELLISK_CMD_TRELLISK_PUBLICATION_H_
#define TRELLISK_CMD_TRELLISK_PUBLICATION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace trellisk {

// The exports of a run that are converted and not yet published, each
// output whole under its partial name (synced and closed). An export is
// converted once through any crash: its output's partial name is on the
// disk before the export moves to the archive, and the move is on the disk
// before the output takes its finished name. A run that stops between the
// steps leaves what the next run's recovery (recovery.h) completes or
// undoes. The exports of a group take each step together, with one sync of
// each directory, so that many small exports do not pay four directory
// syncs each; each export's lines come out once it is published, in order.
// Whether the export is no longer what it was when opened: grown,
// shrunk, written (the change time, which no program sets back), or
// another file under its name.
bool Changed(const platform::FileFacts& opened, const platform::FileFacts& now);

// Opens the export at `path` unless another program holds it: its open is
// refused as in use, or it has the export open for writing (then closed
// again). Returns null then, with `*error` absent; null with `*error` for
// any other failure to open.
std::unique_ptr<platform::InputFile> OpenUnlessInUse(platform::Env& env, const platform::Path& path,
                                                     Error* error);

class Publication {
 public:
  // The group is published once it holds this many exports, this many
  // bytes of them, or has waited this long, so that lines keep coming.
  static constexpr size_t kMostExports = 64;
  static constexpr uint64_t kMostBytes = uint64_t{8} << 20;
  static constexpr int64_t kMostWaitMs = 1000;

  Publication(platform::Env& env, std::string stamp) : env_(env), stamp_(std::move(stamp)) {}

  // Adds the export `file`, as `opened`, converted into its partial output;
  // `notices` are the NOTICE lines that follow its success line, the
  // archive one aside.
  void Add(const std::string& file, const platform::FileFacts& opened, std::string notices);
  // Whether the group is to be published now.
  bool Due() const;
  // Archives and publishes every export added, then prints their lines,
  // and starts a new group. Just before its move each export is looked at
  // again: one that another program now holds for writing, or that changed
  // since it was opened, is not moved, and its output is removed, with its
  // NOTICE in place of a success line. A failed move keeps that export
  // waiting, with the archive NOTICE; its output is published all the same. A failed sync
  // or rename ends the run through FatalErr. Returns how many of them had
  // a NOTICE.
  size_t Publish();

 private:
  enum class State { kWaiting, kArchived, kStays, kInUse, kChanged };
  struct Converted {
    std::string file;
    platform::FileFacts opened;
    std::string notices;
    State state = State::kWaiting;
  };

  // Looks at the export of `c` again and, when it is as it was, moves it to
  // the archive through the file then opened: kArchived, or kStays when it
  // cannot be opened or moved, kInUse or kChanged when it is not as it was.
  State Archive(const Converted& c);
  // Moves each export that is as it was to the archive; true when any moved.
  bool ArchiveAll();
  // The lines of `c` once the group is published.
  std::string LinesOf(const Converted& c) const;

  platform::Env& env_;
  const std::string stamp_;
  std::vector<Converted> group_;
  uint64_t bytes_ = 0;
  int64_t started_ms_ = 0;  // when the group's first export was added
};

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_PUBLICATION_H_
