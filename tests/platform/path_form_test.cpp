/*
 * Feeds SystemPath a table of directory paths and entry names and compares the result with the
 * path expected in the extended form. The entry must arrive letter for letter, because the `\\?\`
 * prefix switches off the classic rules for devices, trailing dots and length. What goes in front
 * depends on the directory: a drive path gains `\\?\`, a share `\\?\UNC\`, an already extended
 * path nothing, and `\\.\` is swapped for `\\?\`.
 */
#include "platform/path_form.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

namespace trellisk::platform {
namespace {

TEST(SystemPath, EveryNameGoesUntouchedAfterTheDirectorysFullPathInTheExtendedForm) {
  struct Case {
    const char* name;
    std::u16string directory;  // as GetFullPathNameW gave it
    std::u16string entry;
    // The fallback: empty in every row but the last, where the directory is empty and this text
    // must come back as it is, without a prefix.
    std::u16string composed;
    std::u16string path;
  };
  const std::u16string dir = u"C:\\Trellisk\\outgoing_questionnaire";
  // Ends in the separator, so a row only appends its entry. With 300 letters after these 39 units
  // the path has 339, well over MAX_PATH's 260.
  const std::u16string in_dir = u"\\\\?\\" + dir + u"\\";
  const Case cases[] = {
      {"an ordinary name", dir, u"survey.csv", u"", in_dir + u"survey.csv"},
      // Names the classic rules take for devices, with or without an
      // extension, in any letter case, with a blank before the dot.
      {"NUL", dir, u"NUL", u"", in_dir + u"NUL"},
      {"nul.csv", dir, u"nul.csv", u"", in_dir + u"nul.csv"},
      {"nul .csv", dir, u"nul .csv", u"", in_dir + u"nul .csv"},
      {"aux.csv", dir, u"aux.csv", u"", in_dir + u"aux.csv"},
      {"COM1.csv", dir, u"COM1.csv", u"", in_dir + u"COM1.csv"},
      {"CON", dir, u"CON", u"", in_dir + u"CON"},
      {"CONIN$", dir, u"CONIN$", u"", in_dir + u"CONIN$"},
      {"LPT1", dir, u"LPT1", u"", in_dir + u"LPT1"},
      {"an output of NUL", dir, u"NUL.20210309140305.csv", u"", in_dir + u"NUL.20210309140305.csv"},
      // Names the classic rules would shorten.
      {"a trailing dot", dir, u"trail.", u"", in_dir + u"trail."},
      {"a trailing space", dir, u"space ", u"", in_dir + u"space "},
      {"dots and blanks", dir, u"both. .", u"", in_dir + u"both. ."},
      {"far beyond MAX_PATH", dir, std::u16string(300, u'n'), u"",
       in_dir + std::u16string(300, u'n')},
      {"a drive's root", u"C:\\", u"COM1.csv", u"", u"\\\\?\\C:\\COM1.csv"},
      {"a share", u"\\\\server\\share\\Trellisk\\archive", u"aux.csv", u"",
       u"\\\\?\\UNC\\server\\share\\Trellisk\\archive\\aux.csv"},
      {"already extended", u"\\\\?\\C:\\deep", u"NUL", u"", u"\\\\?\\C:\\deep\\NUL"},
      {"an extended share", u"\\\\?\\UNC\\server\\share", u"x", u"",
       u"\\\\?\\UNC\\server\\share\\x"},
      {"the device namespace", u"\\\\.\\C:\\Trellisk", u"CON", u"", u"\\\\?\\C:\\Trellisk\\CON"},
      {"the directory itself", dir, u"", u"", u"\\\\?\\" + dir},
      {"no full path to be had", u"", u"NUL", u"outgoing_questionnaire\\NUL",
       u"outgoing_questionnaire\\NUL"},
  };
  for (const Case& c : cases) {
    // Compared as UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(Utf16ToUtf8(SystemPath(c.directory, c.entry, c.composed)), Utf16ToUtf8(c.path))
        << c.name;
  }
}

}  // namespace
}  // namespace trellisk::platform
