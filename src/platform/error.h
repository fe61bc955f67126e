#ifndef TRELLISK_PLATFORM_ERROR_H_
#define TRELLISK_PLATFORM_ERROR_H_

#include <optional>
#include <string>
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

  bool present() const { return text_.has_value(); }
  // The description; empty for an absent error.
  const std::string& text() const {
    static const std::string kNone;
    return text_ ? *text_ : kNone;
  }

 private:
  explicit Error(std::string text) : text_(std::move(text)) {}

  std::optional<std::string> text_;
};

}  // namespace trellisk

#endif  // TRELLISK_PLATFORM_ERROR_H_
