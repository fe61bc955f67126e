#include "csv/byte_buffer.h"

#include <algorithm>
#include <new>

namespace trellisk::csv {

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this == &other) return *this;
  size_ = 0;
  Resize(other.size_);
  if (size_ > 0) std::memcpy(data_, other.data_, size_);
  return *this;
}

void ByteBuffer::Grow(size_t n) {
  const size_t capacity = std::max(n, capacity_ + capacity_ / 2 + 64);
  // Nothing held need be moved: the old block goes first, so that it is
  // never held beside the new one.
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
  }
  void* const grown = std::realloc(data_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

}  // namespace trellisk::csv
