#include "csv/line_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/utf8.h"

namespace trellisk::csv {
namespace {

// `line` without the CR that belongs to its line break: the one before the
// LF, or the last byte of the input.
inline std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

LineSource::Status LineSource::Next(Line* line, Error* failure) {
  ++count_;
  if (at_start_) {
    if (Error error = ReadFirstBytes(); error.present()) {
      if (end_ == 0) {
        // No byte came before the failure: the first line is empty.
        *line = TakeRest(/*has_lf=*/false);
        *failure = std::move(error);
        return Status::kFailure;
      }
      // The lines before the failure come first; the read after them
      // meets it.
      first_bytes_failure_ = std::move(error);
    }
  }
  size_t scan = pos_;  // the bytes before it on the line hold no LF
  for (;;) {
    char* const buffer = buffer_.data();
    const void* const lf = std::memchr(buffer + scan, '\n', end_ - scan);
    if (lf != nullptr) {
      const char* const at = static_cast<const char*>(lf);
      *line = {WithoutCr(std::string_view(buffer + pos_, at - (buffer + pos_))), /*has_lf=*/true};
      pos_ = at + 1 - buffer;
      return Status::kLine;
    }
    // Keep the partial line at the front and read more behind it; a line
    // that fills the whole buffer grows it by half, which bounds both the
    // room it leaves unused and the old buffer held while it is copied.
    if (pos_ > 0) {
      std::memmove(buffer, buffer + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    } else if (end_ == buffer_.size()) {
      buffer_.resize(end_ + end_ / 2);
    }
    scan = end_;
    size_t got = 0;
    Error error = first_bytes_failure_.present()
                      ? std::exchange(first_bytes_failure_, Error())
                      : file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
    if (error.present() || got == 0) {
      // The end of input or a failure ends the line. The buffer is left
      // empty, so a file rewound after the end of input is read from byte 0.
      if (!error.present() && end_ == 0) return Status::kEnd;
      *line = TakeRest(/*has_lf=*/false);
      if (!error.present()) return Status::kLine;
      *failure = std::move(error);
      return Status::kFailure;
    }
    end_ += got;
  }
}

LineSource::Line LineSource::TakeRest(bool has_lf) {
  const Line line{WithoutCr(std::string_view(buffer_.data() + pos_, end_ - pos_)), has_lf};
  pos_ = end_ = 0;
  return line;
}

Error LineSource::ReadFirstBytes() {
  if (!at_start_) return Error();
  const size_t size = std::min(kFirstBytesSize, buffer_.size());
  Error error;
  while (end_ < size) {
    size_t got = 0;
    error = file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
    if (error.present() || got == 0) break;
    end_ += got;
  }
  if (error.present() && end_ == 0) return error;
  at_start_ = false;
  first_bytes_size_ = std::min(end_, kFirstBytesSize);
  std::memcpy(first_bytes_, buffer_.data(), first_bytes_size_);
  if (first_bytes().starts_with(text::kUtf8Signature)) pos_ = text::kUtf8Signature.size();
  return error;
}

Error LineSource::Rewind() {
  at_start_ = true;
  first_bytes_size_ = 0;
  first_bytes_failure_ = Error();
  pos_ = end_ = 0;
  return file_->Rewind();
}

}  // namespace trellisk::csv
