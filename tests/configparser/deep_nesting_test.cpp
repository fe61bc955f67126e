// Documents nested ten million levels deep: the reader must reach the
// proper outcome without recursing per level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "configparser/config_file.h"

namespace trellisk::configparser {
namespace {

constexpr size_t kDepth = 10'000'000;
// Far beyond what recursion on a native stack would survive, and cheaper
// for the cases that only look at where an error is found.
constexpr size_t kMillion = 1'000'000;

// The document is `before`, `open` `depth` times, `middle`, `close`
// `closes` times and `after`.
struct DeepCase {
  const char* name;
  size_t depth;
  std::string_view before;
  std::string_view open;
  std::string_view middle;
  std::string_view close;
  size_t closes;
  std::string_view after;
  std::string want_error;  // empty when the document loads
  std::string want_endpoint;
};

// `piece` `times` times, built by doubling.
void AppendRepeated(std::string_view piece, size_t times, std::string* out) {
  const size_t start = out->size();
  const size_t total = piece.size() * times;
  if (total == 0) return;
  out->append(piece);
  while (out->size() - start < total) {
    out->append(*out, start, std::min(out->size() - start, total - (out->size() - start)));
  }
}

std::string Document(const DeepCase& c) {
  std::string out;
  out.reserve(c.before.size() + c.open.size() * c.depth + c.middle.size() +
              c.close.size() * c.closes + c.after.size());
  out.append(c.before);
  AppendRepeated(c.open, c.depth, &out);
  out.append(c.middle);
  AppendRepeated(c.close, c.closes, &out);
  out.append(c.after);
  return out;
}

const DeepCase kDeepCases[] = {
    {"arrays as the document", kDepth, "", "[", "", "]", kDepth, "",
     "cannot load array into ConfigFile (an object)", ""},
    {"arrays as a skipped value", kDepth, R"({"x": )", "[", "", "]", kDepth,
     R"(, "endpoint": "e"})", "", "e"},
    {"objects as a skipped value", kDepth, R"({"x": )", R"({"a":)", "null", "}", kDepth,
     R"(, "endpoint": "e"})", "", "e"},
    {"arrays as a map entry", kMillion, R"({"csv": {"a": )", "[", "", "]", kMillion,
     R"(}, "endpoint": 1})", "cannot load array into an entry of ConfigFile.csv (a text)", ""},
    {"unterminated document", kDepth, "", "[", "", "]", 0, "", "unexpected end of JSON input", ""},
    {"unterminated skipped value", kDepth, R"({"x": )", "[", "", "]", kDepth - 1, "",
     "unexpected end of JSON input", ""},
    {"bad value at the bottom", kMillion, "", "[", "x", "]", kMillion, "",
     "invalid character 'x' looking for beginning of value", ""},
    {"wrong closing bracket at the bottom", kMillion, "", "[", "{]", "]", kMillion, "",
     "invalid character ']' looking for beginning of object key string", ""},
    {"brace closing an array", kMillion, "", "[", "}", "]", kMillion, "",
     "invalid character '}' looking for beginning of value", ""},
    {"one bracket too many", kMillion, "", "[", "", "]", kMillion + 1, "",
     "invalid character ']' after top-level value", ""},
};

TEST(DecodeConfigFile, EndsProperlyAtAnyDepth) {
  for (const DeepCase& c : kDeepCases) {
    ConfigFile got;
    const Error err = DecodeConfigFile(Document(c), &got);
    EXPECT_EQ(err.text(), c.want_error) << c.name;
    if (!err.present()) {
      EXPECT_EQ(got.Endpoint, c.want_endpoint) << c.name;
    }
  }
}

}  // namespace
}  // namespace trellisk::configparser
