#ifndef TRELLISK_CSV_BYTE_BUFFER_H_
#define TRELLISK_CSV_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace trellisk::csv {

// A growable array of bytes, the store of a record's text. Unlike a vector
// it leaves the room it makes uninitialised, and it grows by realloc, which
// for a large block moves pages rather than bytes where the system can
// (Linux): so a long record takes the memory its bytes fill, neither the
// room rounded up nor an old copy beside the new one. Growing past what the
// allocator can give throws std::bad_alloc, as the standard containers do.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other) { *this = other; }
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept { Take(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      Take(other);
    }
    return *this;
  }
  ~ByteBuffer() { std::free(data_); }

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

  // Makes the size `n`: bytes beyond the old size are uninitialised.
  void Resize(size_t n) {
    if (n > capacity_) Grow(n);
    size_ = n;
  }
  void Append(const char* bytes, size_t n) {
    if (n > capacity_ - size_) Grow(size_ + n);
    if (n > 0) std::memcpy(data_ + size_, bytes, n);
    size_ += n;
  }

 private:
  // Room for at least `n` bytes, growing by half at least; the bytes held
  // are kept.
  void Grow(size_t n);
  void Take(ByteBuffer& other) {
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_BYTE_BUFFER_H_
