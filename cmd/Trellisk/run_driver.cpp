#include "run_driver.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configparser/config_file.h"
#include "console_lines.h"
#include "convert/convert_file.h"
#include "convert/entry_kind.h"
#include "loghelper/close_prompt.h"
#include "loghelper/fatal.h"
#include "loghelper/time_stamp.h"
#include "partial_output.h"
#include "progress_title.h"
#include "publication.h"
#include "recovery.h"

namespace trellisk {

using loghelper::FatalErr;
using loghelper::IsErr;

namespace {

// Opens the export, a sub-directory among the entries as an empty table,
// and stores what it is as opened in `*opened`. Null when another program
// holds it: its open is refused, or it has it open for writing.
std::unique_ptr<platform::InputFile> OpenExport(platform::Env& env, const platform::Path& path,
                                                platform::FileFacts* opened) {
  Error error;
  std::unique_ptr<platform::InputFile> csvFile = OpenUnlessInUse(env, path, &error);
  FatalErr(env, error);
  if (csvFile != nullptr) FatalErr(env, csvFile->Stat(opened));
  return csvFile;
}

// Creates the output under its partial name, no more readable than the
// export (`permissions`). A finished output of the same name still stops
// the run before anything is written. Returns null when the name is too
// long for the platform, by its limit or by the system's answer: the
// export then waits for a shorter name.
std::unique_ptr<platform::OutputFile> CreatePartialOutput(platform::Env& env,
                                                          const platform::Path& output,
                                                          unsigned permissions) {
  const platform::Path partial = PartialPath(output);
  if (!env.NameFits(partial.name)) return nullptr;
  if (const Error taken = env.CheckNameFree(output); !taken.name_too_long()) FatalErr(env, taken);
  std::unique_ptr<platform::OutputFile> outgoingFile;
  const Error created = env.CreateOutput(partial, permissions, &outgoingFile);
  if (created.name_too_long()) return nullptr;
  FatalErr(env, created);
  return std::make_unique<PartialOutput>(env, partial, std::move(outgoingFile));
}

// Closes the export once read; true when it is not what it was when
// `opened`: another program is still writing it.
bool CloseExportChanged(platform::Env& env, platform::InputFile& csvFile,
                        const platform::FileFacts& opened) {
  platform::FileFacts converted;
  FatalErr(env, csvFile.Stat(&converted));
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = csvFile.Close();
  return Changed(opened, converted);
}

// Makes the output whole on the disk, before its export may move
// (publication.h). A failed sync or close may mean lost rows: the run ends,
// and the export stays where it is.
void SecureOutput(platform::Env& env, platform::OutputFile& outgoingFile) {
  FatalErr(env, outgoingFile.Sync());
  FatalErr(env, outgoingFile.Close());
}

// Moves an entry to the archive, never replacing, and makes the move
// durable in both directories. False when it cannot move: it stays.
bool ArchiveEntry(platform::Env& env, const platform::Path& entryPath,
                  const platform::Path& archived) {
  if (IsErr(env.Rename(entryPath, archived))) return false;
  FatalErr(env, env.SyncDirectory(ArchiveDir()));
  FatalErr(env, env.SyncDirectory(QueueDir()));
  return true;
}

// Throws the output away: it lacks what came after the open, and the
// export keeps every row for the next run.
void DiscardOutput(platform::Env& env, platform::OutputFile& outgoingFile,
                   const platform::Path& output) {
  // A failed close has removed the file already (PartialOutput).
  if (IsErr(outgoingFile.Close())) return;
  FatalErr(env, env.RemoveFile(PartialPath(output)));
}

// Moves an entry that is no export to the archive untouched, as a converted
// one goes, so that it is taken once. Returns its lines: what it is,
// instead of a success line.
std::string SetAside(platform::Env& env, platform::InputFile& entry, const std::string& file,
                     const std::string& timestamp, convert::EntryKind kind) {
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = entry.Close();
  std::string lines;
  const platform::Path fileLocation{std::string(FilesDirname), file};
  if (!ArchiveEntry(env, fileLocation, ArchivePath(file, timestamp))) lines += ArchiveNotice(file);
  return lines + KindNotice(file, kind) + "\n";
}

// Converts entry `index` of the `count` listed into its partial output,
// whole on the disk, and adds it to `publication`, which archives and
// publishes it. An entry that is no export, whose name is too long or that
// changed while read gets no output and is told at once: its lines are
// returned, empty when it went to `publication`.
std::string ConvertEntry(platform::Env& env, const std::string& file, size_t index, size_t count,
                         const std::string& timestamp,
                         const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                         Publication* publication) {
  const platform::Path fileLocation{std::string(FilesDirname), file};
  platform::FileFacts opened;
  const std::unique_ptr<platform::InputFile> csvFile = OpenExport(env, fileLocation, &opened);
  if (csvFile == nullptr) return InUseNotice(file) + "\n";
  if (const convert::EntryKind kind = convert::InspectEntry(env, *csvFile);
      kind != convert::EntryKind::kExport) {
    return SetAside(env, *csvFile, file, timestamp, kind);
  }
  const platform::Path output = OutputPath(file, timestamp);
  const std::unique_ptr<platform::OutputFile> outgoingFile =
      CreatePartialOutput(env, output, opened.permissions);
  if (outgoingFile == nullptr) return NameTooLongNotice(file) + "\n";

  ProgressTitle title(env, *csvFile, opened.size, file, index, count);
  const convert::ConvertReport report =
      convert::ConvertFile(env, title, *outgoingFile, questionnaireColumnMaps, &title);

  if (CloseExportChanged(env, *csvFile, opened)) {
    DiscardOutput(env, *outgoingFile, output);
    return ChangedNotice(file) + "\n";
  }
  SecureOutput(env, *outgoingFile);
  const std::string device = env.NameIsDevice(file) ? DeviceNameNotice(file) : "";
  publication->Add(file, opened, device + ConversionNotices(file, report));
  return "";
}

// Prints the notices of config.json and one empty line after them: a
// misspelt setting or a column map entry that cannot act would otherwise go
// unseen.
void PrintConfigNotices(platform::Env& env,
                        const std::vector<configparser::ConfigNotice>& notices) {
  for (const configparser::ConfigNotice& notice : notices) {
    env.WriteStdout(ConfigNoticeLine(notice));
  }
  if (!notices.empty()) env.WriteStdout("\n");
}

// Takes the run lock, held until the last entry is done: a run started
// meanwhile (a second double-click) would convert the same entries again.
// Ends the run when another run holds it.
// Returns whether this run holds it (false where no lock can be had).
bool TakeRunLock(platform::Env& env) {
  const platform::WorkingDirectoryLock lock =
      env.LockWorkingDirectory(platform::Path{"", std::string(ConfigFilename)});
  if (lock == platform::WorkingDirectoryLock::kHeldByAnotherRun) {
    FatalErr(env, Error::Of("another Trellisk run is converting in this folder; wait until its "
                            "window shows \"" +
                            std::string(loghelper::kClosePrompt) + "\" and run again"));
  }
  return lock == platform::WorkingDirectoryLock::kTaken;
}

}  // namespace

void EndForLackOfMemory(platform::Env& env, std::string_view what) {
  FatalErr(env, Error::Of(std::string(what) + ": not enough memory"));
}

void Run(platform::Env& env) {
  const std::string timestamp = loghelper::NameStamp(env.Now());
  const configparser::ConfigFile configFile =
      configparser::NewConfigFile(env, std::string(ConfigFilename));
  const std::optional<configparser::TextMap>& questionnaireColumnMaps =
      configFile.QuestionnaireColumnMaps;
  PrintConfigNotices(env, configFile.notices);
  // What a run that stopped early left is another run's only while no
  // other converts here.
  if (TakeRunLock(env)) RecoverEarlierRuns(env);

  std::vector<std::string> dirs;
  FatalErr(env, env.ListDirectory(QueueDir(), &dirs));
  size_t noticed = 0;  // entries a NOTICE told something of
  Publication publication(env, timestamp);
  for (size_t i = 0; i < dirs.size(); ++i) {
    std::string lines;
    try {
      lines = ConvertEntry(env, dirs[i], i + 1, dirs.size(), timestamp, questionnaireColumnMaps,
                           &publication);
    } catch (const std::bad_alloc&) {
      // Memory grows with an entry's longest line; the entry stays where it is.
      EndForLackOfMemory(env,
                         "read " + platform::Path{std::string(FilesDirname), dirs[i]}.Display());
    }
    // Each entry's lines in turn: those published before are told first.
    if (lines.empty() && !publication.Due()) continue;
    noticed += publication.Publish();
    env.WriteStdout(lines);
    noticed += !lines.empty();
  }
  noticed += publication.Publish();
  env.RestoreConsoleTitle();
  // NOTICEs scroll away in a long run: the last lines say that there are some.
  if (noticed > 0) env.WriteStdout(NoticesAboveLine(noticed, dirs.size()) + "\n");

  // A window left open at the prompt must not refuse the next run.
  env.UnlockWorkingDirectory();
  loghelper::PromptToClose(env);
}

}  // namespace trellisk
