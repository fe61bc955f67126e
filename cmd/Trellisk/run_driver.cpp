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
#include "progress_title.h"

namespace trellisk {

using loghelper::FatalErr;
using loghelper::IsErr;

namespace {

// outgoing\<name>.<timestamp>.csv
platform::Path OutputPath(std::string_view name, std::string_view timestamp) {
  std::string file(name);
  file.append(1, '.').append(timestamp).append(".csv");
  return platform::Path{std::string(FileWritename), std::move(file)};
}

// archive\<timestamp>.<name>
platform::Path ArchivePath(std::string_view name, std::string_view timestamp) {
  std::string file(timestamp);
  file.append(1, '.').append(name);
  return platform::Path{std::string(ArchiveDirname), std::move(file)};
}

// outgoing\<name>.<timestamp>.csv.partial: the output as it is written,
// until it is whole and on the disk, so that whatever reads `outgoing`
// never takes a part for the whole. A run that ends early leaves it there.
platform::Path PartialPath(const platform::Path& output) {
  return platform::Path{output.dir, output.name + ".partial"};
}

// Opens the export, a sub-directory among the entries as an empty table,
// and stores what it is as opened in `*opened`.
std::unique_ptr<platform::InputFile> OpenExport(platform::Env& env, const platform::Path& path,
                                                platform::FileFacts* opened) {
  std::unique_ptr<platform::InputFile> csvFile;
  FatalErr(env, env.OpenInput(path, platform::DirectoryInput::kReadsEmpty, &csvFile));
  FatalErr(env, csvFile->Stat(opened));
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
  return outgoingFile;
}

// Closes the export once read; true when it is not what it was when
// `opened`: another program is still writing it.
bool CloseExportChanged(platform::Env& env, platform::InputFile& csvFile,
                        const platform::FileFacts& opened) {
  platform::FileFacts converted;
  FatalErr(env, csvFile.Stat(&converted));
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = csvFile.Close();
  return converted.size != opened.size || converted.write_time != opened.write_time;
}

// Makes the output durable and gives it its finished name. A failed sync or
// close may mean lost rows: the run ends and the export stays where it is.
void PublishOutput(platform::Env& env, platform::OutputFile& outgoingFile,
                   const platform::Path& output) {
  FatalErr(env, outgoingFile.Sync());
  FatalErr(env, outgoingFile.Close());
  FatalErr(env, env.Rename(PartialPath(output), output));
  FatalErr(env, env.SyncDirectory(platform::Path{"", std::string(FileWritename)}));
}

// Throws the output away: it lacks what came after the open, and the
// export keeps every row for the next run.
void DiscardOutput(platform::Env& env, platform::OutputFile& outgoingFile,
                   const platform::Path& output) {
  [[maybe_unused]] const Error ignored = outgoingFile.Close();
  FatalErr(env, env.RemoveFile(PartialPath(output)));
}

// Moves an entry that is no export to the archive untouched, as a converted
// one goes, so that it is taken once, and tells what it is instead of a
// success line.
void SetAside(platform::Env& env, platform::InputFile& entry, const std::string& file,
              const std::string& timestamp, convert::EntryKind kind) {
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = entry.Close();
  std::string lines;
  const platform::Path fileLocation{std::string(FilesDirname), file};
  if (IsErr(env.Rename(fileLocation, ArchivePath(file, timestamp)))) lines += ArchiveNotice(file);
  lines += KindNotice(file, kind);
  env.WriteStdout(lines + "\n");
}

// Converts entry `index` of the `count` listed; only an output that is
// published lets the export go to the archive. An entry that is no export
// gets no output. Returns whether a NOTICE told something of this entry.
bool ConvertEntry(platform::Env& env, const std::string& file, size_t index, size_t count,
                  const std::string& timestamp,
                  const std::optional<configparser::TextMap>& questionnaireColumnMaps) {
  const platform::Path fileLocation{std::string(FilesDirname), file};
  platform::FileFacts opened;
  const std::unique_ptr<platform::InputFile> csvFile = OpenExport(env, fileLocation, &opened);
  if (const convert::EntryKind kind = convert::InspectEntry(env, *csvFile);
      kind != convert::EntryKind::kExport) {
    SetAside(env, *csvFile, file, timestamp, kind);
    return true;
  }
  const platform::Path output = OutputPath(file, timestamp);
  const std::unique_ptr<platform::OutputFile> outgoingFile =
      CreatePartialOutput(env, output, opened.permissions);
  if (outgoingFile == nullptr) {
    env.WriteStdout(NameTooLongNotice(file) + "\n");
    return true;
  }

  ProgressTitle title(env, *csvFile, opened.size, file, index, count);
  const convert::ConvertReport report =
      convert::ConvertFile(env, title, *outgoingFile, questionnaireColumnMaps, &title);

  if (CloseExportChanged(env, *csvFile, opened)) {
    DiscardOutput(env, *outgoingFile, output);
    env.WriteStdout(ChangedNotice(file) + "\n");
    return true;
  }
  PublishOutput(env, *outgoingFile, output);
  env.WriteStdout(SuccessLine(file));
  std::string notices;
  if (IsErr(env.Rename(fileLocation, ArchivePath(file, timestamp)))) notices += ArchiveNotice(file);
  if (env.NameIsDevice(file)) notices += DeviceNameNotice(file);
  notices += ConversionNotices(file, report);
  env.WriteStdout(notices + "\n");
  return !notices.empty();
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
void TakeRunLock(platform::Env& env) {
  if (env.LockWorkingDirectory(platform::Path{"", std::string(ConfigFilename)}) ==
      platform::WorkingDirectoryLock::kHeldByAnotherRun) {
    FatalErr(env, Error::Of("another Trellisk run is converting in this folder; wait until its "
                            "window shows \"" +
                            std::string(loghelper::kClosePrompt) + "\" and run again"));
  }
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
  TakeRunLock(env);

  std::vector<std::string> dirs;
  FatalErr(env, env.ListDirectory(platform::Path{"", std::string(FilesDirname)}, &dirs));
  size_t noticed = 0;  // entries a NOTICE told something of
  for (size_t i = 0; i < dirs.size(); ++i) {
    try {
      noticed += ConvertEntry(env, dirs[i], i + 1, dirs.size(), timestamp, questionnaireColumnMaps);
    } catch (const std::bad_alloc&) {
      // Memory grows with an entry's longest line; the entry stays where it is.
      EndForLackOfMemory(env,
                         "read " + platform::Path{std::string(FilesDirname), dirs[i]}.Display());
    }
  }
  env.RestoreConsoleTitle();
  // NOTICEs scroll away in a long run: the last lines say that there are some.
  if (noticed > 0) env.WriteStdout(NoticesAboveLine(noticed, dirs.size()) + "\n");

  // A window left open at the prompt must not refuse the next run.
  env.UnlockWorkingDirectory();
  loghelper::PromptToClose(env);
}

}  // namespace trellisk
