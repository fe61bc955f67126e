#include "configparser/config_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "configparser/column_names.h"
#include "configparser/json_reader.h"
#include "configparser/json_syntax.h"
#include "configparser/key_match.h"
#include "loghelper/fatal.h"
#include "text/lower_case.h"
#include "text/trim.h"
#include "text/white_space.h"

namespace trellisk::configparser {
namespace {

enum class FieldType { kText, kInteger, kMap };

constexpr std::string_view kColumnMapsKey = "questionnaireColumnMaps";

struct Field {
  std::string_view key;
  FieldType type;
  std::string ConfigFile::*text;
  std::optional<TextMap> ConfigFile::*map;
};

constexpr Field kFields[] = {
    {"endpoint", FieldType::kText, &ConfigFile::Endpoint, nullptr},
    {"token", FieldType::kText, &ConfigFile::Token, nullptr},
    {"requestHeaders", FieldType::kMap, nullptr, &ConfigFile::RequestHeaders},
    {"daysToKeepFiles", FieldType::kInteger, nullptr, nullptr},
    {"database", FieldType::kMap, nullptr, &ConfigFile::Database},
    {"csv", FieldType::kMap, nullptr, &ConfigFile::Csv},
    {"multiSelectSeparator", FieldType::kMap, nullptr, &ConfigFile::MultiSelectSeparator},
    {"columnMaps", FieldType::kMap, nullptr, &ConfigFile::ColumnMaps},
    {kColumnMapsKey, FieldType::kMap, nullptr, &ConfigFile::QuestionnaireColumnMaps},
};

// The field a member key sets, or null: an exact match first, then one that
// ignores case.
const Field* FindField(std::string_view key) {
  for (const Field& field : kFields) {
    if (field.key == key) return &field;
  }
  for (const Field& field : kFields) {
    if (KeyMatchesIgnoringCase(field.key, key)) return &field;
  }
  return nullptr;
}

// The notice for a member key that names no setting: the nearest setting
// within two edits is named.
ConfigNotice UnknownSetting(const std::string& key) {
  constexpr size_t kNear = 2;
  const Field* nearest = nullptr;
  size_t nearest_distance = kNear + 1;
  for (const Field& field : kFields) {
    const size_t distance = KeyDistanceIgnoringCase(field.key, key, kNear);
    if (distance < nearest_distance) {
      nearest = &field;
      nearest_distance = distance;
    }
  }
  if (nearest == nullptr) return {ConfigNotice::Kind::kUnknownSetting, key, "", ""};
  return {ConfigNotice::Kind::kNearSetting, key, "", std::string(nearest->key)};
}

// Without questionnaireColumnMaps every export is copied whole, so a
// misspelt one ends the run rather than pass as a NOTICE among others.
Error MisspeltColumnMaps(const std::vector<ConfigNotice>& notices) {
  for (const ConfigNotice& notice : notices) {
    if (notice.kind == ConfigNotice::Kind::kNearSetting && notice.meant == kColumnMapsKey) {
      return Error::Of("config.json has a setting \"" + notice.key +
                       "\" that Trellisk does not know (did you mean \"" + notice.meant +
                       "\"?); nothing was converted");
    }
  }
  return Error();
}

// Keeps the first of equal notices, in their order.
void KeepFirstOfEach(std::vector<ConfigNotice>* notices) {
  std::set<ConfigNotice> seen;
  std::vector<ConfigNotice> kept;
  for (ConfigNotice& notice : *notices) {
    if (seen.insert(notice).second) kept.push_back(std::move(notice));
  }
  *notices = std::move(kept);
}

// Where a mismatched value stood.
enum class Target { kDocument, kText, kInteger, kMap, kMapEntry };

std::string MismatchText(std::string_view found, Target target, std::string_view key) {
  std::string text = "cannot load ";
  text.append(found);
  switch (target) {
    case Target::kDocument:
      return text + " into ConfigFile (an object)";
    case Target::kText:
      return text + " into ConfigFile." + std::string(key) + " (a text)";
    case Target::kInteger:
      return text + " into ConfigFile." + std::string(key) + " (a 64-bit integer)";
    case Target::kMap:
      return text + " into ConfigFile." + std::string(key) + " (a map of text to text)";
    case Target::kMapEntry:
      return text + " into an entry of ConfigFile." + std::string(key) + " (a text)";
  }
  return text;
}

// A number written as an integer within 64 bits: an optional minus sign and
// digits only, so "1.0" and "1e2" do not qualify.
bool ParseInt64(std::string_view number, int64_t* value) {
  const bool negative = !number.empty() && number.front() == '-';
  if (negative) number.remove_prefix(1);
  if (number.empty()) return false;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Phase two: walks the checked document and stores what the fields accept.
// Only the fixed shape of the record is walked; everything else is skipped
// by the reader without recursion.
class Decoder {
 public:
  Decoder(std::string_view checked, ConfigFile* config) : reader_(checked), config_(config) {}

  Error Run() {
    const JsonKind kind = reader_.Peek();
    if (kind == JsonKind::kObject) {
      Members();
    } else if (kind != JsonKind::kNull) {
      Mismatch(JsonKindName(kind), Target::kDocument, "");
    }
    KeepFirstOfEach(&config_->notices);
    if (!first_mismatch_.empty()) return Error::Of(std::move(first_mismatch_));
    if (column_maps_given_) return Error();
    return MisspeltColumnMaps(config_->notices);
  }

 private:
  void Members() {
    reader_.BeginObject();
    while (reader_.NextMember(&key_)) {
      const Field* field = FindField(key_);
      if (field == nullptr) {
        Note(UnknownSetting(key_));
        reader_.SkipValue();
        continue;
      }
      if (field->map == &ConfigFile::QuestionnaireColumnMaps) column_maps_given_ = true;
      switch (field->type) {
        case FieldType::kText:
          Text(*field);
          break;
        case FieldType::kInteger:
          Integer(*field);
          break;
        case FieldType::kMap:
          Map(*field);
          break;
      }
    }
  }

  void Text(const Field& field) {
    const JsonKind kind = reader_.Peek();
    if (kind == JsonKind::kString) {
      reader_.ReadString(&(config_->*field.text));
      return;
    }
    if (kind != JsonKind::kNull) Mismatch(JsonKindName(kind), Target::kText, field.key);
    reader_.SkipValue();
  }

  void Integer(const Field& field) {
    const JsonKind kind = reader_.Peek();
    if (kind == JsonKind::kNumber) {
      const std::string_view number = reader_.ReadNumber();
      if (!ParseInt64(number, &config_->DaysToKeepFiles) && first_mismatch_.empty()) {
        Mismatch("number " + std::string(number), Target::kInteger, field.key);
      }
      return;
    }
    if (kind != JsonKind::kNull) Mismatch(JsonKindName(kind), Target::kInteger, field.key);
    reader_.SkipValue();
  }

  void Map(const Field& field) {
    std::optional<TextMap>& map = config_->*field.map;
    const JsonKind kind = reader_.Peek();
    if (kind == JsonKind::kNull) {
      map.reset();
      reader_.SkipValue();
      return;
    }
    if (kind != JsonKind::kObject) {
      Mismatch(JsonKindName(kind), Target::kMap, field.key);
      reader_.SkipValue();
      return;
    }
    if (!map) map.emplace();
    const bool column_map = field.map == &ConfigFile::QuestionnaireColumnMaps;
    seen_.clear();
    reader_.BeginObject();
    while (reader_.NextMember(&entry_key_)) {
      const JsonKind entry_kind = reader_.Peek();
      if (entry_kind != JsonKind::kString && entry_kind != JsonKind::kNull) {
        Mismatch(JsonKindName(entry_kind), Target::kMapEntry, field.key);
        reader_.SkipValue();
        continue;
      }
      if (entry_kind == JsonKind::kString) {
        reader_.ReadString(&value_);
      } else {
        value_.clear();
        reader_.SkipValue();
      }
      if (column_map) CheckColumnMapEntry();
      map->insert_or_assign(entry_key_, std::move(value_));
    }
  }

  void CheckColumnMapEntry() {
    CheckColumnMapKey();
    CheckColumnMapValue();
    CheckRepeatedKey();
  }

  // Header cells are looked up trimmed and lower-cased, so a key that
  // changes under both never matches.
  void CheckColumnMapKey() {
    text::LowerCase(text::Trim(entry_key_), &clean_);
    if (clean_ != entry_key_) Note({ConfigNotice::Kind::kKeyNeverMatches, entry_key_, "", clean_});
  }

  void CheckColumnMapValue() {
    AsColumnName(value_, &clean_);
    for (const std::string_view name : kColumnNames) {
      if (clean_ == name && value_ != name) {
        Note({ConfigNotice::Kind::kValueNotAName, entry_key_, value_, std::string(name)});
      }
    }
  }

  // `value` as the column name it was most likely meant to be: trimmed,
  // lower-cased, each white-space character and "-" read as "_".
  void AsColumnName(std::string_view value, std::string* name) {
    spelt_.clear();
    for (std::string_view rest = text::Trim(value); !rest.empty();) {
      const size_t blank = text::WhiteSpaceLengthAtStart(rest);
      spelt_.push_back(blank > 0 || rest.front() == '-' ? '_' : rest.front());
      rest.remove_prefix(blank > 0 ? blank : 1);
    }
    text::LowerCase(spelt_, name);
  }

  // A later entry of the same key replaces the earlier silently; one that
  // changes the value is most often a pasted line left unedited.
  void CheckRepeatedKey() {
    const auto [seen, first] = seen_.try_emplace(entry_key_);
    SeenKey& key = seen->second;
    if (first) {
      key.value = value_;
    } else if (key.notice != kNoNotice) {
      config_->notices[key.notice].value = value_;
    } else if (key.value != value_) {
      key.notice = config_->notices.size();
      Note({ConfigNotice::Kind::kKeyRepeated, entry_key_, value_, ""});
    }
  }

  // Equal notices are left for KeepFirstOfEach, so that one can still be
  // changed in place.
  void Note(ConfigNotice notice) { config_->notices.push_back(std::move(notice)); }

  // Keeps the first mismatch only; decoding goes on regardless.
  void Mismatch(std::string_view found, Target target, std::string_view key) {
    if (first_mismatch_.empty()) first_mismatch_ = MismatchText(found, target, key);
  }

  static constexpr size_t kNoNotice = SIZE_MAX;
  // A key met before in the column map object being read.
  struct SeenKey {
    std::string value;          // its first value
    size_t notice = kNoNotice;  // its kKeyRepeated notice in config_->notices
  };

  JsonReader reader_;
  ConfigFile* config_;
  std::string first_mismatch_;  // empty while there is none
  bool column_maps_given_ = false;
  std::map<std::string, SeenKey> seen_;
  // Reused for every member, so that a large document allocates little.
  std::string key_;
  std::string entry_key_;
  std::string value_;
  std::string clean_;  // a key or value as it would match
  std::string spelt_;  // a value on its way to clean_
};

void CompleteRequestHeaders(ConfigFile* config) {
  if (!config->RequestHeaders) config->RequestHeaders.emplace();
  config->RequestHeaders->insert_or_assign("Authorization", "Bearer " + config->Token);
  config->RequestHeaders->insert_or_assign("Accept", "application/json");
}

// Reads the whole file: open, read to the end, close. The first error met
// is returned; the file is closed in any case once open.
Error ReadWholeFile(platform::Env& env, const platform::Path& path, std::string* content) {
  std::unique_ptr<platform::InputFile> file;
  Error result = env.OpenInput(path, platform::DirectoryInput::kFailsToRead, &file);
  if (result.present()) return result;
  constexpr size_t kChunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    size_t got = 0;
    result = file->Read(buffer.get(), kChunk, &got);
    content->append(buffer.get(), got);
    if (result.present() || got == 0) break;
  }
  Error closed = file->Close();
  return result.present() ? result : closed;
}

}  // namespace

Error DecodeConfigFile(std::string_view content, ConfigFile* config) {
  Error err = CheckJsonSyntax(content);
  if (err.present()) return err;
  err = Decoder(content, config).Run();
  if (err.present()) return err;
  CompleteRequestHeaders(config);
  return Error();
}

ConfigFile NewConfigFile(platform::Env& env, const std::string& name) {
  std::string content;
  loghelper::FatalErr(env, ReadWholeFile(env, platform::Path{"", name}, &content));
  ConfigFile config;
  loghelper::FatalErr(env, DecodeConfigFile(content, &config));
  return config;
}

}  // namespace trellisk::configparser
