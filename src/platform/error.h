#ifndef TRELLISK_PLATFORM_ERROR_H_
#define TRELLISK_PLATFORM_ERROR_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace trellisk {

// The outcome of an operation that can fail: absent on success, or present
// with the failing operation's own description ("open config.json: no such
// file or directory"). Callers add nothing to the text.
class [[nodiscard]] Error {
 public:
  // An absent error: success.
  Error() = default;

  static Error Of(std::string text) { return Error(std::move(text)); }
  // The failure of a call on a path: "<operation> <path>: <description>",
  // `path` as the message shows it (a rename's "<from> <to>") and
  // `description` worded as the platform words it.
  static Error OfOperation(std::string_view operation, std::string_view path,
                           std::string_view description) {
    std::string text;
    text.reserve(operation.size() + 1 + path.size() + 2 + description.size());
    text.append(operation).append(1, ' ').append(path).append(": ").append(description);
    return Error(std::move(text));
  }
  // OfOperation's error for a call that failed because a name in `path` is
  // longer than the file system holds; name_too_long() tells it apart, so
  // that a caller can act on the cause. The text is OfOperation's.
  static Error OfNameTooLong(std::string_view operation, std::string_view path,
                             std::string_view description) {
    Error error = OfOperation(operation, path, description);
    error.name_too_long_ = true;
    return error;
  }

  // OfOperation's error for an open that another program's hold on the file
  // refused (a sharing violation); in_use() tells it apart.
  static Error OfInUse(std::string_view operation, std::string_view path,
                       std::string_view description) {
    Error error = OfOperation(operation, path, description);
    error.in_use_ = true;
    return error;
  }

  bool present() const { return text_.has_value(); }
  // The description; empty for an absent error.
  const std::string& text() const {
    static const std::string kNone;
    return text_ ? *text_ : kNone;
  }
  // True for an error made by OfNameTooLong.
  bool name_too_long() const { return name_too_long_; }
  // True for an error made by OfInUse.
  bool in_use() const { return in_use_; }

 private:
  explicit Error(std::string text) : text_(std::move(text)) {}

  std::optional<std::string> text_;
  bool name_too_long_ = false;
  bool in_use_ = false;
};

}  // namespace trellisk

#endif  // TRELLISK_PLATFORM_ERROR_H_
