#include "convert/encounter_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace trellisk::convert {
namespace {

TEST(EncounterStore, KeyIsTheTrimmedPairNeverTheJoinedText) {
  EncounterStore store;
  EXPECT_EQ(store.FindOrAdd("A-B", "C", "F"), 0u);
  EXPECT_EQ(store.FindOrAdd("A", "B-C", "M"), 1u);
  EXPECT_EQ(store.FindOrAdd(" A-B\t", "C ", "X"), 0u);
  EXPECT_EQ(store.FindOrAdd("A-B", "", ""), 2u);
  EXPECT_EQ(store.FindOrAdd("", "A-B", ""), 3u);
  EXPECT_EQ(store.FindOrAdd("A", "B-C", ""), 1u);
  ASSERT_EQ(store.size(), 4u);
  const EncounterStore::FixedCells first = store.Fixed(0);
  EXPECT_EQ(first.record_id, "A-B");
  EXPECT_EQ(first.visit_date, "C");
  EXPECT_EQ(first.patient_sex, "F");
}

// Position, cell and line of each answer.
using Answers = std::vector<std::tuple<size_t, std::string, int64_t>>;

Answers LatestFirst(const EncounterStore& store, size_t index) {
  Answers answers;
  store.ForEachAnswerLatestFirst(index, [&](size_t position, std::string_view cell, int64_t line) {
    answers.emplace_back(position, cell, line);
  });
  return answers;
}

// Many encounters whose answers interleave, with cells of every size (some
// larger than a chunk) and records of any number of lines, keep every fixed
// cell and every answer with its line exactly.
TEST(EncounterStore, KeepsManyInterleavedEncountersExactly) {
  std::mt19937 random(20210309);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const auto cell = [&](size_t length) {
    std::string s(length, '\0');
    for (char& c : s) c = static_cast<char>('a' + pick(26));
    return s;
  };

  struct Expected {
    std::string record_id, visit_date, patient_sex;
    Answers latest_first;
  };
  std::vector<Expected> expected;
  std::vector<size_t> key_of;  // expected index -> key number
  std::vector<size_t> index_of_key(30000, SIZE_MAX);
  EncounterStore store;
  int64_t line = 1;
  for (int i = 0; i < 200000; ++i) {
    line += pick(1000) == 0 ? 5000000000 : pick(3);
    const size_t key = pick(index_of_key.size());
    const std::string id = std::string("P").append(std::to_string(key));
    const std::string date = std::string("D").append(std::to_string(key % 7));
    const char* const pad = pick(4) == 0 ? " " : "";
    const std::string sex = cell(pick(3));
    const size_t index = store.FindOrAdd(pad + id, date + pad, sex);
    if (index_of_key[key] == SIZE_MAX) {
      ASSERT_EQ(index, expected.size());
      index_of_key[key] = index;
      expected.push_back({pad + id, date + pad, sex, {}});
    }
    ASSERT_EQ(index, index_of_key[key]);
    const size_t length = pick(5000) == 0 ? 300000 : pick(20);
    const size_t position = pick(3) == 0 ? pick(100000) : pick(30);
    const std::string answer = cell(length);
    store.AddAnswer(index, position, answer, line);
    auto& answers = expected[index].latest_first;
    answers.insert(answers.begin(), {position, answer, line});
  }
  ASSERT_EQ(store.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const EncounterStore::FixedCells fixed = store.Fixed(i);
    ASSERT_EQ(fixed.record_id, expected[i].record_id) << i;
    ASSERT_EQ(fixed.visit_date, expected[i].visit_date) << i;
    ASSERT_EQ(fixed.patient_sex, expected[i].patient_sex) << i;
    ASSERT_EQ(LatestFirst(store, i), expected[i].latest_first) << i;
  }
}

TEST(EncounterStore, EncounterWithoutAnswersHasNone) {
  EncounterStore store;
  store.FindOrAdd("P1", "D1", "F");
  store.AddAnswer(store.FindOrAdd("P2", "D1", "M"), 3, "x", 7);
  EXPECT_EQ(LatestFirst(store, 0), Answers());
  EXPECT_EQ(LatestFirst(store, 1), (Answers{{3, "x", 7}}));
}

}  // namespace
}  // namespace trellisk::convert
