#ifndef TRELLISK_TESTS_SUPPORT_MEMORY_FILES_H_
#define TRELLISK_TESTS_SUPPORT_MEMORY_FILES_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::testing {

// The part of an input file in memory besides its bytes: it closes at
// once, keeps no facts (so it never looks changed), is held by no one and
// has no name to move. A test's own input derives from it and reads.
class FactlessInputFile : public platform::InputFile {
 public:
  Error Close() override { return Error(); }
  Error Stat(platform::FileFacts* facts) override {
    *facts = platform::FileFacts();
    return Error();
  }
  bool IsDirectory() const override { return false; }
  bool OpenForWritingElsewhere() override { return false; }
  Error MoveTo(const platform::Path& to) override {
    return Error::OfOperation("rename", "memory " + to.Display(), "operation not supported");
  }
};

// An input file over bytes in memory. Each Read returns at most the next
// of `chunk_sizes`, taken in turn, so a test can feed a reader one byte at a
// time (`max_chunk` 1) or in pieces of varying sizes. `fail_at`, when set,
// makes every Read fail once that offset is reached.
class MemoryInputFile : public FactlessInputFile {
 public:
  explicit MemoryInputFile(std::string data, size_t max_chunk = SIZE_MAX, size_t fail_at = SIZE_MAX)
      : MemoryInputFile(std::move(data), std::vector<size_t>{max_chunk}, fail_at) {}
  MemoryInputFile(std::string data, std::vector<size_t> chunk_sizes, size_t fail_at = SIZE_MAX)
      : data_(std::move(data)), chunk_sizes_(std::move(chunk_sizes)), fail_at_(fail_at) {}

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    if (pos_ >= fail_at_) return Error::OfOperation("read", "memory", "input/output error");
    const size_t chunk = chunk_sizes_[reads_++ % chunk_sizes_.size()];
    n = std::min({n, chunk, data_.size() - pos_, fail_at_ - pos_});
    std::copy_n(data_.data() + pos_, n, dst);
    pos_ += n;
    *got = n;
    return Error();
  }
  Error Rewind() override {
    pos_ = 0;
    ++rewinds_;
    return Error();
  }

  int rewinds() const { return rewinds_; }
  // More bytes at the end, as another program's write adds them.
  void Append(const std::string& more) { data_ += more; }

 private:
  std::string data_;
  std::vector<size_t> chunk_sizes_;
  size_t fail_at_;
  size_t pos_ = 0;
  size_t reads_ = 0;
  int rewinds_ = 0;
};

// An output file that collects its bytes in memory and counts its writes. Writes fail once
// `capacity` bytes would be exceeded (a full disk), like a real disk: the bytes that fit are kept.
class MemoryOutputFile : public platform::OutputFile {
 public:
  explicit MemoryOutputFile(size_t capacity = SIZE_MAX) : capacity_(capacity) {}

  Error Write(std::string_view data) override {
    ++writes_;
    if (data.size() > capacity_ - data_.size()) {
      data_.append(data.substr(0, capacity_ - data_.size()));
      return Error::OfOperation("write", "memory", "no space left on device");
    }
    data_.append(data);
    return Error();
  }
  // Nothing to make durable.
  Error Sync() override { return Error(); }
  Error Close() override { return Error(); }

  const std::string& data() const { return data_; }
  int writes() const { return writes_; }
  // Forgets the bytes, keeping the capacity.
  void Clear() { data_.clear(); }

 private:
  size_t capacity_;
  std::string data_;
  int writes_ = 0;
};

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_MEMORY_FILES_H_
