// Failures of the input or output file end the run through the fatal path
// with the failing operation's own text; rows flushed before stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "configparser/text_map.h"
#include "convert/convert_file.h"
#include "support/expect_fatal.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::convert {
namespace {

using configparser::TextMap;

constexpr const char kReadError[] = "read outgoing_questionnaire\\a.csv: input/output error";

// An input over bytes in memory whose reads fail from offset `fail_at` on
// once it has been rewound `fail_after_rewinds` times, and whose Rewind fails
// with `rewind_error` when one is given.
class FaultyInput : public testing::FactlessInputFile {
 public:
  FaultyInput(std::string data, size_t fail_at, int fail_after_rewinds, const char* rewind_error)
      : data_(std::move(data)),
        fail_at_(fail_at),
        fail_after_rewinds_(fail_after_rewinds),
        rewind_error_(rewind_error) {}

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    const size_t limit = rewinds_ >= fail_after_rewinds_ ? fail_at_ : SIZE_MAX;
    if (pos_ >= limit) return Error::Of(kReadError);
    n = std::min({n, data_.size() - pos_, limit - pos_});
    std::copy_n(data_.data() + pos_, n, dst);
    pos_ += n;
    *got = n;
    return Error();
  }
  Error Rewind() override {
    if (rewind_error_ != nullptr) return Error::Of(rewind_error_);
    pos_ = 0;
    ++rewinds_;
    return Error();
  }

 private:
  std::string data_;
  size_t fail_at_;
  int fail_after_rewinds_;
  const char* rewind_error_;
  size_t pos_ = 0;
  int rewinds_ = 0;
};

struct FailureCase {
  const char* name;
  const char* input;
  std::optional<TextMap> column_map;
  size_t fail_at;          // SIZE_MAX: reads never fail
  int fail_after_rewinds;  // reads fail only after this many rewinds
  const char* rewind_error;
  size_t capacity;     // bytes the output takes before it is full
  const char* output;  // everything the output file received
  const char* error;   // the text of the fatal log line
  int writes;          // write calls the output file saw
};

const TextMap kEmptyMap;
const TextMap kIdMap = {{"id", "record_id"}};
constexpr size_t kNever = SIZE_MAX;

void ExpectFatalEnds(const FailureCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const FailureCase& c = cases[i];
    SCOPED_TRACE(c.name);
    testing::FakeEnv env;
    FaultyInput input(c.input, c.fail_at, c.fail_after_rewinds, c.rewind_error);
    testing::MemoryOutputFile output(c.capacity);
    EXPECT_FATAL(env, ConvertFile(env, input, output, c.column_map), c.error);
    EXPECT_EQ(output.data(), c.output) << c.name;
    EXPECT_EQ(output.writes(), c.writes) << c.name;
  }
}

TEST(ConvertFileFailure, ReadFailureEndsTheRun) {
  const FailureCase cases[] = {
      {"during the header search", "title\nrecord_id\n1\n", kEmptyMap, 6, 0, nullptr, kNever, "",
       kReadError, 0},
      {"during the copy; rows before stay",
       "record_id,name,address\n1,Ann,12 Long Lane Little Hampton Somerset\n2,Bo,x\n", kEmptyMap,
       66, 0, nullptr, kNever,
       "record_id,name,address\n1,Ann,12 Long Lane Little Hampton Somerset\n", kReadError, 2},
      {"while the start is read, which may hold whole rows: nothing written",
       "record_id,name\n1,Ann\n2,Bo\n", kEmptyMap, 21, 0, nullptr, kNever, "", kReadError, 0},
      {"during the copy, column map absent",
       "a long first row that fills the whole start of the file on its own\nb\nc\n", std::nullopt,
       69, 0, nullptr, kNever,
       "\na long first row that fills the whole start of the file on its own\nb\n", kReadError, 3},
      {"while the start is looked at for the signature: nothing written",
       "\xEF\xBB\xBF"
       "a\nb\n",
       std::nullopt, 2, 0, nullptr, kNever, "", kReadError, 0},
      {"during the folding",
       "id,transaction_codes,\n1,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T\n2,C,D\n", kIdMap, 64, 0,
       nullptr, kNever, "id,transaction_codes\n1,\"\"\"A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T\"\n",
       kReadError, 2},
      {"during the pivot's first pass: nothing written",
       "record_id,question_name,option\nP1,Q1,a\nP2,Q2,b\n", kEmptyMap, 39, 0, nullptr, kNever, "",
       kReadError, 0},
      {"during the pivot's skip", "record_id,question_name,option\nP1,Q1,a\nP2,Q2,b\n", kEmptyMap,
       0, 1, nullptr, kNever, "record_id,question_name,option,Q1,Q2\n", kReadError, 1},
      {"during the pivot's second pass", "record_id,question_name,option\nP1,Q1,a\nP2,Q2,b\n",
       kEmptyMap, 39, 1, nullptr, kNever, "record_id,question_name,option,Q1,Q2\n", kReadError, 1},
  };
  ExpectFatalEnds(cases, std::size(cases));
}

// The skip's end of input is no failure: a search that ran off the end
// leaves the header as the whole output (ConvertFile's own tests).
TEST(ConvertFileFailure, PivotRewindIsChecked) {
  const FailureCase cases[] = {
      {"rewind fails", "record_id,question_name,option\nP1,Q1,a\n", kEmptyMap, kNever, 0,
       "seek outgoing_questionnaire\\a.csv: illegal seek", kNever,
       "record_id,question_name,option,Q1\n", "seek outgoing_questionnaire\\a.csv: illegal seek",
       1},
  };
  ExpectFatalEnds(cases, std::size(cases));
}

TEST(ConvertFileFailure, WriteFailureEndsTheRunAndWritesNothingMore) {
  const char* const full = "write memory: no space left on device";
  const FailureCase cases[] = {
      {"header of the copy", "record_id,name\n1,Ann\n", kEmptyMap, kNever, 0, nullptr, 4, "reco",
       full, 1},
      {"record of the copy", "record_id,name\n1,Ann\n2,Bo\n", kEmptyMap, kNever, 0, nullptr, 20,
       "record_id,name\n1,Ann", full, 2},
      {"record of the folding", "id,transaction_codes,\n1,A,B\n2,C,D\n", kIdMap, kNever, 0, nullptr,
       34, "id,transaction_codes\n1,\"\"\"A,B\"\n2,\"", full, 3},
      {"header of the pivot: no rewind, no second pass",
       "record_id,question_name,option\nP1,Q1,a\n", kEmptyMap, kNever, 0, "seek must not happen",
       10, "record_id,", full, 1},
      {"encounter record of the pivot",
       "record_id,visit_date,question_name,option\nP1,D1,Q1,a\nP2,D2,Q1,b\nP3,D3,Q1,c\n", kEmptyMap,
       kNever, 0, nullptr, 60, "record_id,visit_date,question_name,option,Q1\nP1,D1,,,a\nP2,D2",
       full, 3},
  };
  ExpectFatalEnds(cases, std::size(cases));
}

}  // namespace
}  // namespace trellisk::convert
