#ifndef TRELLISK_CONFIGPARSER_CONFIG_FILE_H_
#define TRELLISK_CONFIGPARSER_CONFIG_FILE_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configparser/text_map.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::configparser {

// A mistake in "config.json" that loading lets pass but that would otherwise
// leave a setting or a column map entry without effect and without a word.
// Texts are as the document spells them, escapes resolved.
struct ConfigNotice {
  enum class Kind {
    // A member key that names no setting, far from all of them.
    kUnknownSetting,
    // A member key that names no setting, within two edits of `meant`, the
    // setting's JSON key: the fewest letters inserted, deleted or replaced,
    // ignoring case (text::LowerCase), a swap of two neighbours counting as
    // two. Of settings equally near, the first declared. One that means
    // questionnaireColumnMaps in a document without that setting fails
    // decoding instead (see DecodeConfigFile).
    kNearSetting,
    // A key of questionnaireColumnMaps that no header cell can match, since
    // cells are looked up trimmed and lower-cased: the key has white space
    // at either end or a character that lower-casing changes. `meant` is
    // the key trimmed and lower-cased.
    kKeyNeverMatches,
    // A value of questionnaireColumnMaps that is not one of the column names
    // the conversion acts on but equals `meant`, one of them, once trimmed,
    // lower-cased and with each white-space character and "-" read as "_".
    // Names are compared exactly, so it acts on nothing.
    kValueNotAName,
    // A key given more than once in one questionnaireColumnMaps object with
    // values not all the same (a null value being the empty text): `value`
    // is the last, which replaces the others. One notice per key and
    // object, where the first value that differs stands.
    kKeyRepeated,
  };
  Kind kind;
  std::string key;    // the member key, or the map entry's key
  std::string value;  // the map entry's value (kValueNotAName, kKeyRepeated)
  std::string meant;  // what was probably meant (not for kUnknownSetting, kKeyRepeated)

  auto operator<=>(const ConfigNotice&) const = default;
};

// The settings of "config.json". JSON keys in the comments; a map that the
// file does not give, or gives as null, is absent. Every member has an
// initializer, so designated initializers may name only some of them.
struct ConfigFile {
  std::string Endpoint{};                            // "endpoint"
  std::string Token{};                               // "token"
  std::optional<TextMap> RequestHeaders{};           // "requestHeaders"
  int64_t DaysToKeepFiles = 0;                       // "daysToKeepFiles"
  std::optional<TextMap> Database{};                 // "database"
  std::optional<TextMap> Csv{};                      // "csv"
  std::optional<TextMap> MultiSelectSeparator{};     // "multiSelectSeparator"
  std::optional<TextMap> ColumnMaps{};               // "columnMaps"
  std::optional<TextMap> QuestionnaireColumnMaps{};  // "questionnaireColumnMaps"

  // Not a setting: what the document says that is valid but most likely not
  // what its writer meant (see ConfigNotice), in document order, each once.
  std::vector<ConfigNotice> notices{};
};

// Decodes `content` into `*config`, which should be fresh (empty texts, 0,
// absent maps). First the whole content's syntax is checked (see
// CheckJsonSyntax for those texts); only then are values stored.
//
// The document must be an object or null. A member is applied to the field
// whose JSON key equals its key, or else matches it ignoring case (see
// KeyMatchesIgnoringCase); other members are skipped with their values,
// and their keys noted in `notices`, as are the suspicious entries of
// questionnaireColumnMaps (a map entry with both a suspicious key and value
// gets the key's notice first). Notices change no value.
// Strings set text fields; a number written as an integer within 64 bits
// sets DaysToKeepFiles; an object's members are added to a map field (made
// present first), a later entry replacing an earlier one of the same key,
// and a null entry value gives the empty text. null leaves a text or integer
// field unchanged and makes a map absent.
//
// Any other value is a type mismatch. Decoding goes on to the end of the
// document and then the first mismatch in document order is returned as
//   "cannot load <found> into <place> (<expected type>)"
// where <found> is string, number, bool, array or object ("number" plus a
// blank and the number as written for daysToKeepFiles), <place> is
// "ConfigFile" for the document itself, "ConfigFile.<key>" for a field and
// "an entry of ConfigFile.<key>" for a map's value, <key> being the JSON key
// as declared above, and <expected type> is "an object", "a text", "a 64-bit
// integer" or "a map of text to text". For example:
//   cannot load number 7.5 into ConfigFile.daysToKeepFiles (a 64-bit integer)
//   cannot load bool into an entry of ConfigFile.csv (a text)
//   cannot load array into ConfigFile (an object)
// No message carries a value of a text field or map.
//
// A document without a questionnaireColumnMaps member (not even null) but
// with a member key within two edits of it (a kNearSetting notice meaning
// it) fails when it has no mismatch: every export would be copied whole.
// The first such key, as decoded, is named:
//   config.json has a setting "KEY" that Trellisk does not know (did you
//   mean "questionnaireColumnMaps"?); nothing was converted
//
// On success RequestHeaders is made present if absent, and its entries
// "Authorization" (set to "Bearer " + Token) and "Accept" (set to
// "application/json") are set; keys that differ from these only in case
// stay beside them. On failure `*config` holds part of the content.
Error DecodeConfigFile(std::string_view content, ConfigFile* config);

// Reads the file `name` in the working directory, decodes it and returns
// the record. Returns only on success: a read or decoding error goes to
// loghelper::FatalErr, which ends the process.
ConfigFile NewConfigFile(platform::Env& env, const std::string& name);

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_CONFIG_FILE_H_
