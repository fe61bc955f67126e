#include "recovery.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console_lines.h"
#include "loghelper/fatal.h"
#include "run_paths.h"

namespace trellisk {
namespace {

using loghelper::FatalErr;
using loghelper::IsErr;

// Gives the whole partial output its finished name. A finished output of
// that name already there (a rename that reached the disk under both
// names) makes the partial a copy of it, which goes.
void CompletePartial(platform::Env& env, const platform::Path& partial,
                     const platform::Path& output) {
  const Error moved = env.Rename(partial, output);
  if (!IsErr(moved)) return;
  if (!IsErr(env.CheckNameFree(output))) FatalErr(env, moved);
  FatalErr(env, env.RemoveFile(partial));
}

// True when both paths name one file; false when either cannot be looked at.
bool SameFileAt(platform::Env& env, const platform::Path& a, const platform::Path& b) {
  platform::FileFacts facts[2];
  const platform::Path* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<platform::InputFile> file;
    if (IsErr(env.OpenInput(*paths[i], platform::DirectoryInput::kReadsEmpty, &file))) return false;
    const Error stat = file->Stat(&facts[i]);
    [[maybe_unused]] const Error ignored = file->Close();
    if (IsErr(stat)) return false;
  }
  return platform::SameFile(facts[0], facts[1]);
}

// A waiting export that is also in the archive as T.NAME, one file under
// both names, was moved by a rename that reached the disk under both: the
// move is finished, so that it is not converted again.
void FinishMoves(platform::Env& env, const std::vector<std::string>& archived_list) {
  std::vector<std::string> waiting;
  if (IsErr(env.ListDirectory(QueueDir(), &waiting))) return;
  const std::set<std::string> queue(waiting.begin(), waiting.end());
  bool moved = false;
  for (const std::string& file : archived_list) {
    std::string name;
    if (!ParseArchivedName(file, &name) || queue.count(name) == 0) continue;
    const platform::Path queued{std::string(FilesDirname), name};
    if (!SameFileAt(env, queued, platform::Path{std::string(ArchiveDirname), file})) continue;
    FatalErr(env, env.RemoveFile(queued));
    moved = true;
  }
  if (moved) FatalErr(env, env.SyncDirectory(QueueDir()));
}

}  // namespace

void RecoverEarlierRuns(platform::Env& env) {
  std::vector<std::string> outputs;
  std::vector<std::string> archived_list;
  if (IsErr(env.ListDirectory(OutputDir(), &outputs)) ||
      IsErr(env.ListDirectory(ArchiveDir(), &archived_list))) {
    return;
  }
  FinishMoves(env, archived_list);
  const std::set<std::string> archived(archived_list.begin(), archived_list.end());
  std::string lines;
  size_t removed = 0;
  for (const std::string& file : outputs) {
    std::string name;
    std::string stamp;
    if (!ParsePartialName(file, &name, &stamp)) continue;
    const platform::Path partial{std::string(FileWritename), file};
    if (archived.count(ArchivePath(name, stamp).name) > 0) {
      const platform::Path output = OutputPath(name, stamp);
      CompletePartial(env, partial, output);
      lines += CompletedOutputNotice(name, output.Display());
    } else {
      FatalErr(env, env.RemoveFile(partial));
      ++removed;
    }
  }
  if (lines.empty() && removed == 0) return;
  FatalErr(env, env.SyncDirectory(OutputDir()));
  if (removed > 0) lines += RemovedPartialsNotice(removed);
  env.WriteStdout(lines + "\n");
}

}  // namespace trellisk
