#include "csv/line_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/utf8.h"

namespace trellisk::csv {

LineSource::Status LineSource::Next(ByteBuffer* line, bool* has_lf, Error* failure) {
  ++count_;
  *has_lf = false;
  if (at_start_ && !StartInput(failure)) return Status::kFailure;
  const size_t appended_before = line->size();
  for (;;) {
    if (TakeLine(line)) {
      *has_lf = true;
      return Status::kLine;
    }
    size_t got = 0;
    Error error = Refill(line, &got);
    if (error.present() || got == 0) {
      // The end of input or a failure ends the line, and a CR held back
      // with it. The buffer is left empty, so a file rewound after the end
      // of input is read from byte 0.
      const bool nothing = line->size() == appended_before && end_ == 0;
      pos_ = end_ = 0;
      if (error.present()) {
        *failure = std::move(error);
        return Status::kFailure;
      }
      return nothing ? Status::kEnd : Status::kLine;
    }
  }
}

bool LineSource::StartInput(Error* failure) {
  Error error = ReadFirstBytes();
  if (!error.present()) return true;
  if (end_ == 0) {
    // No byte came before the failure: the first line is empty.
    *failure = std::move(error);
    return false;
  }
  // The lines before the failure come first; the read after them meets it.
  first_bytes_failure_ = std::move(error);
  return true;
}

bool LineSource::TakeLine(ByteBuffer* line) {
  const char* const buffer = buffer_.data();
  const void* const lf = std::memchr(buffer + pos_, '\n', end_ - pos_);
  if (lf == nullptr) return false;
  const char* const at = static_cast<const char*>(lf);
  size_t n = static_cast<size_t>(at - (buffer + pos_));
  if (n > 0 && at[-1] == '\r') --n;
  line->Append(buffer + pos_, n);
  pos_ = static_cast<size_t>(at + 1 - buffer);
  return true;
}

Error LineSource::Refill(ByteBuffer* line, size_t* got) {
  char* const buffer = buffer_.data();
  size_t n = end_ - pos_;
  if (n > 0 && buffer[end_ - 1] == '\r') --n;
  line->Append(buffer + pos_, n);
  pos_ += n;
  // What is held back moves to the front, so the buffer never grows.
  if (pos_ > 0) {
    std::memmove(buffer, buffer + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (first_bytes_failure_.present()) return std::exchange(first_bytes_failure_, Error());
  // Once met, the end stays: bytes another program adds later are no part
  // of this reading, and would split a row in two.
  if (at_end_) return Error();
  Error error = file_->Read(buffer + end_, buffer_.size() - end_, got);
  if (!error.present()) end_ += *got;
  at_end_ = !error.present() && *got == 0;
  return error;
}

Error LineSource::ReadFirstBytes() {
  if (!at_start_) return Error();
  const size_t size = std::min(kFirstBytesSize, buffer_.size());
  Error error;
  while (end_ < size) {
    size_t got = 0;
    error = file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
    at_end_ = !error.present() && got == 0;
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
  at_end_ = false;
  first_bytes_size_ = 0;
  first_bytes_failure_ = Error();
  pos_ = end_ = 0;
  return file_->Rewind();
}

}  // namespace trellisk::csv
