#include "configparser/json_syntax.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trellisk::configparser {
namespace {

// What went wrong, one value per message.
enum class Violation : uint8_t {
  kUnexpectedEnd,
  kBeginningOfValue,
  kBeginningOfObjectKey,
  kAfterObjectKey,
  kAfterObjectKeyValuePair,
  kAfterArrayElement,
  kAfterTopLevelValue,
  kInStringLiteral,
  kInStringEscapeCode,
  kInUnicodeEscape,
  kInNumericLiteral,
  kAfterDecimalPoint,
  kInExponent,
  kTrueExpectingR,
  kTrueExpectingU,
  kTrueExpectingE,
  kFalseExpectingA,
  kFalseExpectingL,
  kFalseExpectingS,
  kFalseExpectingE,
  kNullExpectingU,
  kNullExpectingL,
};

// Holds no position, so a message names the offending byte but not where it stands.
struct Failure {
  Violation violation;
  unsigned char byte;  // the offending byte; unused for kUnexpectedEnd
};

// The byte as the message shows it, without the surrounding quotes.
std::string ShowByte(unsigned char b) {
  static const char kHex[] = "0123456789abcdef";
  switch (b) {
    case '\'':
      return "\\'";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      break;
  }
  // Control bytes, the no-break space (0xA0) and the soft hyphen (0xAD) would be invisible in a
  // message, so they appear as hex: 0x1B gives \x1b.
  if (b < 0x20 || (b >= 0x7F && b <= 0xA0) || b == 0xAD) {
    return std::string{'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
  }
  if (b < 0x80) return std::string(1, static_cast<char>(b));
  // The byte is taken as the code point of the same number and written as two bytes of UTF-8,
  // which keeps the message valid: 0xE9 becomes 0xC3 0xA9. A multi-byte character in the content
  // is therefore not shown as itself, only its offending byte.
  return std::string{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

std::string Invalid(unsigned char b, std::string_view context) {
  std::string text = "invalid character '" + ShowByte(b) + "' ";
  text.append(context);
  return text;
}

// A switch of one label and one statement a case:
// NOLINTNEXTLINE(readability-function-size)
std::string FailureText(const Failure& f) {
  switch (f.violation) {
    case Violation::kUnexpectedEnd:
      return "unexpected end of JSON input";
    case Violation::kBeginningOfValue:
      return Invalid(f.byte, "looking for beginning of value");
    case Violation::kBeginningOfObjectKey:
      return Invalid(f.byte, "looking for beginning of object key string");
    case Violation::kAfterObjectKey:
      return Invalid(f.byte, "after object key");
    case Violation::kAfterObjectKeyValuePair:
      return Invalid(f.byte, "after object key:value pair");
    case Violation::kAfterArrayElement:
      return Invalid(f.byte, "after array element");
    case Violation::kAfterTopLevelValue:
      return Invalid(f.byte, "after top-level value");
    case Violation::kInStringLiteral:
      return Invalid(f.byte, "in string literal");
    case Violation::kInStringEscapeCode:
      return Invalid(f.byte, "in string escape code");
    case Violation::kInUnicodeEscape:
      return Invalid(f.byte, "in \\u hexadecimal character escape");
    case Violation::kInNumericLiteral:
      return Invalid(f.byte, "in numeric literal");
    case Violation::kAfterDecimalPoint:
      return Invalid(f.byte, "after decimal point in numeric literal");
    case Violation::kInExponent:
      return Invalid(f.byte, "in exponent of numeric literal");
    case Violation::kTrueExpectingR:
      return Invalid(f.byte, "in literal true (expecting 'r')");
    case Violation::kTrueExpectingU:
      return Invalid(f.byte, "in literal true (expecting 'u')");
    case Violation::kTrueExpectingE:
      return Invalid(f.byte, "in literal true (expecting 'e')");
    case Violation::kFalseExpectingA:
      return Invalid(f.byte, "in literal false (expecting 'a')");
    case Violation::kFalseExpectingL:
      return Invalid(f.byte, "in literal false (expecting 'l')");
    case Violation::kFalseExpectingS:
      return Invalid(f.byte, "in literal false (expecting 's')");
    case Violation::kFalseExpectingE:
      return Invalid(f.byte, "in literal false (expecting 'e')");
    case Violation::kNullExpectingU:
      return Invalid(f.byte, "in literal null (expecting 'u')");
    case Violation::kNullExpectingL:
      return Invalid(f.byte, "in literal null (expecting 'l')");
  }
  return "";
}

bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }

bool IsHexDigit(unsigned char b) {
  return IsDigit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

// A state machine over the content: the position moves forward only, and
// open containers are remembered on `open_`, so any depth costs one byte per
// level and no native stack.
class Checker {
 public:
  explicit Checker(std::string_view in)
      : p_(reinterpret_cast<const unsigned char*>(in.data())), end_(p_ + in.size()) {}

  std::optional<Failure> Run() {
    for (;;) {
      // A value must begin here.
      SkipWhiteSpace();
      if (p_ == end_) return End();
      bool opened = false;
      if (std::optional<Failure> failure = BeginValue(&opened)) return failure;
      if (opened) continue;
      // A value ended here: close containers until the next value is due.
      if (std::optional<Failure> failure = AfterValue()) return failure;
      if (open_.empty()) return std::nullopt;
    }
  }

 private:
  enum class Container : uint8_t { kObject, kArray };

  static constexpr Violation kTrueViolations[] = {
      Violation::kTrueExpectingR, Violation::kTrueExpectingU, Violation::kTrueExpectingE};
  static constexpr Violation kFalseViolations[] = {
      Violation::kFalseExpectingA, Violation::kFalseExpectingL, Violation::kFalseExpectingS,
      Violation::kFalseExpectingE};
  // One entry for each letter after the first, so the context for "l" stands twice; with fewer,
  // Literal would index past the end.
  static constexpr Violation kNullViolations[] = {
      Violation::kNullExpectingU, Violation::kNullExpectingL, Violation::kNullExpectingL};

  // Reads the value that begins at the position, not the end: a scalar
  // whole, or the opening of a container and, in an object, its first key.
  // `*opened` tells that a container was left open; an empty one is a whole
  // value.
  std::optional<Failure> BeginValue(bool* opened) {
    const unsigned char b = *p_;
    switch (b) {
      case '{':
        return Open(Container::kObject, '}', opened);
      case '[':
        return Open(Container::kArray, ']', opened);
      case '"':
        return String();
      case 't':
        return Literal("true", kTrueViolations);
      case 'f':
        return Literal("false", kFalseViolations);
      case 'n':
        return Literal("null", kNullViolations);
      default:
        break;
    }
    if (b == '-' || IsDigit(b)) return Number();
    return Fail(Violation::kBeginningOfValue);
  }

  // Past the opening byte of a container, which `close` closes.
  std::optional<Failure> Open(Container container, unsigned char close, bool* opened) {
    ++p_;
    SkipWhiteSpace();
    if (p_ == end_) return End();
    if (*p_ == close) {
      ++p_;
      return std::nullopt;
    }
    open_.push_back(container);
    *opened = true;
    return container == Container::kObject ? Key() : std::nullopt;
  }

  static Failure End() { return Failure{Violation::kUnexpectedEnd, 0}; }
  // Reads *p_, so the caller must have ruled out the end and p_ must still stand at the offending
  // byte.
  Failure Fail(Violation v) const { return Failure{v, *p_}; }

  void SkipWhiteSpace() {
    while (p_ != end_ && IsJsonWhiteSpace(*p_)) ++p_;
  }

  // After a value: takes the comma that leads to the next value (and the key
  // and colon in an object), or the closing brackets. Leaves `open_` empty
  // once the top-level value is complete, and the content was then checked
  // to its end.
  std::optional<Failure> AfterValue() {
    // Each round closes one container. After the 1 in {"a":[1]} the first round pops the array,
    // the second the object, and the third finds nothing open.
    for (;;) {
      SkipWhiteSpace();
      // Must precede the test for the end below: with no container open the end means success, and
      // open_.back() needs an element.
      if (open_.empty()) {
        if (p_ == end_) return std::nullopt;
        return Fail(Violation::kAfterTopLevelValue);
      }
      if (p_ == end_) return End();
      const unsigned char b = *p_;
      if (open_.back() == Container::kObject) {
        if (b == ',') {
          ++p_;
          return Key();
        }
        if (b != '}') return Fail(Violation::kAfterObjectKeyValuePair);
      } else {
        if (b == ',') {
          ++p_;
          return std::nullopt;
        }
        if (b != ']') return Fail(Violation::kAfterArrayElement);
      }
      // The closing bracket matches the innermost container here; "[1}" has already failed as
      // kAfterArrayElement.
      ++p_;
      open_.pop_back();
    }
  }

  // A member's key and its colon.
  std::optional<Failure> Key() {
    SkipWhiteSpace();
    if (p_ == end_) return End();
    if (*p_ != '"') return Fail(Violation::kBeginningOfObjectKey);
    if (auto failure = String()) return failure;
    SkipWhiteSpace();
    if (p_ == end_) return End();
    if (*p_ != ':') return Fail(Violation::kAfterObjectKey);
    ++p_;
    return std::nullopt;
  }

  // A string from its opening quote past its closing quote.
  std::optional<Failure> String() {
    ++p_;
    // Bytes from 0x80 up pass without a UTF-8 check; DecodeJsonString replaces the invalid ones
    // later.
    for (;;) {
      while (p_ != end_ && *p_ >= 0x20 && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ == end_) return End();
      const unsigned char b = *p_;
      if (b == '"') {
        ++p_;
        return std::nullopt;
      }
      // Neither a quote nor a backslash stopped the run, so this is a control byte below 0x20,
      // such as a raw line break.
      if (b != '\\') return Fail(Violation::kInStringLiteral);
      ++p_;
      if (p_ == end_) return End();
      switch (*p_) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          ++p_;
          break;
        case 'u':
          ++p_;
          // Only the digits matter here: an unpaired surrogate passes and becomes U+FFFD when
          // decoded.
          for (int i = 0; i < 4; ++i, ++p_) {
            if (p_ == end_) return End();
            if (!IsHexDigit(*p_)) return Fail(Violation::kInUnicodeEscape);
          }
          break;
        default:
          return Fail(Violation::kInStringEscapeCode);
      }
    }
  }

  // The rest of a literal whose first letter matched; violations[i] is the
  // context when the letter after the i-th one is wrong.
  std::optional<Failure> Literal(std::string_view word, const Violation* violations) {
    ++p_;
    for (size_t i = 1; i < word.size(); ++i, ++p_) {
      if (p_ == end_) return End();
      // For "trux" the loop stops at i = 3 and violations[2] names the expected "e".
      if (*p_ != static_cast<unsigned char>(word[i])) return Fail(violations[i - 1]);
    }
    // What follows is left to AfterValue, so "truex" fails there at its "x".
    return std::nullopt;
  }

  // A number: the first byte that cannot continue it ends it and is judged
  // by what follows a value, so "01" fails at its "1".
  std::optional<Failure> Number() {
    if (*p_ == '-') {
      ++p_;
      if (p_ == end_) return End();
      if (!IsDigit(*p_)) return Fail(Violation::kInNumericLiteral);
    }
    if (*p_ == '0') {
      ++p_;
    } else {
      SkipDigits();
    }
    // Running out of bytes is no error here, as the number is already complete. After a minus
    // sign, a point or an exponent mark it is, since a digit must follow: "1." gives
    // kUnexpectedEnd, "1.x" kAfterDecimalPoint.
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_) return End();
      if (!IsDigit(*p_)) return Fail(Violation::kAfterDecimalPoint);
      SkipDigits();
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ == end_) return End();
      if (*p_ == '+' || *p_ == '-') {
        ++p_;
        if (p_ == end_) return End();
      }
      if (!IsDigit(*p_)) return Fail(Violation::kInExponent);
      SkipDigits();
    }
    return std::nullopt;
  }

  void SkipDigits() {
    while (p_ != end_ && IsDigit(*p_)) ++p_;
  }

  // Unsigned, so that UTF-8 bytes compare as 0x80 and above; as negative values they would be
  // taken for control bytes in String. Points into the caller's text, which must outlive the
  // checker.
  const unsigned char* p_;
  const unsigned char* const end_;
  // Innermost container last. Neither this nor p_ is reset, so a Checker serves for one Run.
  std::vector<Container> open_;
};

}  // namespace

Error CheckJsonSyntax(std::string_view content) {
  // The failure holds its byte by value, so its text can be built after the temporary Checker is
  // gone.
  if (const auto failure = Checker(content).Run()) return Error::Of(FailureText(*failure));
  return Error();
}

}  // namespace trellisk::configparser
