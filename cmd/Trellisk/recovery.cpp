#include "recovery.h"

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

}  // namespace

void RecoverEarlierRuns(platform::Env& env) {
  std::vector<std::string> outputs;
  std::vector<std::string> archived_list;
  if (IsErr(env.ListDirectory(OutputDir(), &outputs)) ||
      IsErr(env.ListDirectory(ArchiveDir(), &archived_list))) {
    return;
  }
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
