// Writes the benchmark's input files, the same bytes for the same arguments
// on every machine: the generator is its own fixed-seed random source and
// uses no library distribution.
//
//   gen_data questionnaire ENCOUNTERS FILE  10 answers per encounter
//   gen_data plain ROWS FILE                8 columns a row
//   gen_data transactions ROWS FILE         1 to 5 codes spilling right
//
// The headers use the names that the benchmark's config.json maps, and each
// starts with "Patient ID", so the header is found in the first row.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// SplitMix64: small, fast and fully specified.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); the bias is far below anything measured here.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  // True with probability per_mille / 1000.
  bool PerMille(uint32_t per_mille) { return Below(1000) < per_mille; }

 private:
  uint64_t state_;
};

constexpr uint64_t kSeed = 20210309;

// Buffered output straight to the file.
class Out {
 public:
  explicit Out(const char* path) : file_(std::fopen(path, "wb")) {
    if (file_ == nullptr) {
      std::perror(path);
      std::exit(1);
    }
  }
  ~Out() {
    Flush();
    if (std::fclose(file_) != 0) {
      std::perror("close");
      std::exit(1);
    }
  }
  void Put(std::string_view s) {
    if (buffer_.size() + s.size() > kFlushAt) Flush();
    buffer_.append(s);
  }
  void Put(char c) { buffer_.push_back(c); }
  void PutNumber(uint64_t v, int min_digits = 1) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 || n < min_digits);
    while (n > 0) buffer_.push_back(digits[--n]);
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  void Flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("write");
      std::exit(1);
    }
    buffer_.clear();
  }
  std::FILE* file_;
  std::string buffer_;
};

void PutDate(Out& out, uint32_t day_number) {
  // Days from 2015-01-01 in a 12 x 28-day calendar: valid dates, cheap.
  out.PutNumber(2015 + day_number / 336);
  out.Put('-');
  out.PutNumber(day_number % 336 / 28 + 1, 2);
  out.Put('-');
  out.PutNumber(day_number % 28 + 1, 2);
}

void PutPatient(Out& out, uint32_t patient) {
  out.Put('P');
  out.PutNumber(1000000 + patient, 7);
}

// Answers by kind of question.
enum class Kind { kYesNo, kNumber, kScale, kChoice, kText };

struct Question {
  std::string_view text;  // as written in the file, quoted where needed
  Kind kind;
  uint32_t low;
  uint32_t high;
};

constexpr std::array<Question, 25> kQuestions = {{
    {"\"Current smoker, cigarettes or cigars\"", Kind::kYesNo, 0, 0},
    {"\"Height without shoes, in centimetres\"", Kind::kNumber, 140, 205},
    {"\"Weight in light clothing, in kilograms\"", Kind::kNumber, 40, 140},
    {"\"Blood pressure, systolic (mmHg), seated\"", Kind::kNumber, 90, 190},
    {"\"Blood pressure, diastolic (mmHg), seated\"", Kind::kNumber, 50, 120},
    {"Resting pulse rate in beats per minute", Kind::kNumber, 45, 120},
    {"Alcohol units in a typical week of the last month", Kind::kNumber, 0, 40},
    {"\"Physical activity, hours per week, any kind\"", Kind::kNumber, 0, 20},
    {"Diabetes of either type diagnosed by a doctor", Kind::kYesNo, 0, 0},
    {"Took all prescribed medication today as advised", Kind::kYesNo, 0, 0},
    {"Pain score at rest today (0 to 10)", Kind::kScale, 0, 10},
    {"Hours of sleep on an average night this month", Kind::kNumber, 3, 11},
    {"Shortness of breath when walking on the level", Kind::kYesNo, 0, 0},
    {"Chest pain or tightness on exertion", Kind::kYesNo, 0, 0},
    {"\"Heart disease in parents, brothers or sisters\"", Kind::kYesNo, 0, 0},
    {"\"Known allergies, of any kind, to any substance\"", Kind::kYesNo, 0, 0},
    {"Vaccinations up to date for the patient's age", Kind::kYesNo, 0, 0},
    {"Self-rated health over the last month", Kind::kChoice, 0, 0},
    {"Usual diet at home during the week", Kind::kChoice, 0, 0},
    {"Stress level over the last week (0 to 10)", Kind::kScale, 0, 10},
    {"Visits to a family doctor since January", Kind::kNumber, 0, 15},
    {"Falls in the last twelve months at home or outside", Kind::kNumber, 0, 4},
    {"Difficulty following a conversation in a group", Kind::kYesNo, 0, 0},
    {"Difficulty reading small print with glasses", Kind::kYesNo, 0, 0},
    {"\"Comments from the patient, in their own words\"", Kind::kText, 0, 0},
}};

constexpr std::array<std::string_view, 5> kChoices = {"excellent", "very good", "good", "fair",
                                                      "poor"};
constexpr std::array<std::string_view, 8> kComments = {
    "none",
    "feels well",
    "no complaints today",
    "back pain since spring",
    "asked about the new tablets",
    "will come back in three months",
    "\"said \"\"fine\"\", then asked for a sick note\"",
    "\"first line of a longer note\nsecond line, after a break\"",
};

void PutAnswer(Out& out, Random& rng, const Question& q) {
  switch (q.kind) {
    case Kind::kYesNo:
      out.Put(rng.Below(3) == 0 ? "yes" : "no");
      return;
    case Kind::kNumber:
    case Kind::kScale:
      out.PutNumber(q.low + rng.Below(q.high - q.low + 1));
      return;
    case Kind::kChoice:
      out.Put(kChoices[rng.Below(kChoices.size())]);
      return;
    case Kind::kText:
      // About one comment in a hundred holds quotes or a line break.
      const uint32_t r = rng.Below(1000);
      out.Put(kComments[r < 5 ? 6 : r < 10 ? 7 : r % 6]);
      return;
  }
}

// One record per answer, 10 answers of 25 questions per encounter, the
// encounter's answers together. About 2% of encounters answer one question
// twice (9 distinct questions, the last answer repeating an earlier one),
// so every encounter has exactly 10 records.
void Questionnaire(uint64_t encounters, const char* path) {
  Random rng(kSeed);
  Out out(path);
  out.Put("Patient ID,Visit,Sex,Question,Answer\n");
  uint32_t patient = 0;
  uint32_t visits_left = 0;
  uint32_t day = 0;
  bool female = false;
  std::array<uint32_t, 25> order;
  for (uint64_t e = 0; e < encounters; ++e) {
    if (visits_left == 0) {  // the next patient, with 1 to 4 visits
      ++patient;
      visits_left = 1 + rng.Below(4);
      day = rng.Below(1500);
      female = rng.Below(2) == 0;
    }
    --visits_left;
    day += 1 + rng.Below(200);
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    const bool repeats = rng.PerMille(20);
    const uint32_t distinct = repeats ? 9 : 10;
    for (uint32_t i = 0; i < distinct; ++i) {
      std::swap(order[i], order[i + rng.Below(order.size() - i)]);
    }
    if (repeats) order[9] = order[rng.Below(9)];
    for (uint32_t i = 0; i < 10; ++i) {
      PutPatient(out, patient);
      out.Put(',');
      PutDate(out, day);
      out.Put(female ? ",F," : ",M,");
      const Question& q = kQuestions[order[i]];
      out.Put(q.text);
      out.Put(',');
      PutAnswer(out, rng, q);
      out.Put('\n');
    }
  }
}

constexpr std::array<std::string_view, 6> kSites = {"North", "South",   "East",
                                                    "West",  "Central", "Harbour"};
constexpr std::array<std::string_view, 6> kWards = {"Cardiology",  "General medicine", "Oncology",
                                                    "Paediatrics", "Orthopaedics",     "Neurology"};
constexpr std::array<std::string_view, 8> kNotes = {
    "routine check",
    "follow-up booked",
    "referred to the dietitian",
    "no change since the last visit",
    "\"weight down, keep the plan\"",
    "results sent to the family doctor",
    "\"new prescription, two weeks\"",
    "asked to bring the old records next time",
};

// A plain export: 8 columns, a few cells quoted because of a comma.
void Plain(uint64_t rows, const char* path) {
  Random rng(kSeed + 1);
  Out out(path);
  out.Put("Patient ID,Visit,Site,Ward,Clinician,Weight kg,Height cm,Note\n");
  for (uint64_t r = 0; r < rows; ++r) {
    PutPatient(out, rng.Below(2000000));
    out.Put(',');
    PutDate(out, rng.Below(3000));
    out.Put(',');
    out.Put(kSites[rng.Below(kSites.size())]);
    out.Put(',');
    out.Put(kWards[rng.Below(kWards.size())]);
    out.Put(",Dr. ");
    out.Put(static_cast<char>('A' + rng.Below(26)));
    out.Put(". Clinician-");
    out.PutNumber(rng.Below(400), 3);
    out.Put(',');
    out.PutNumber(40 + rng.Below(100));
    out.Put('.');
    out.PutNumber(rng.Below(10));
    out.Put(',');
    out.PutNumber(140 + rng.Below(66));
    out.Put(',');
    out.Put(kNotes[rng.Below(kNotes.size())]);
    out.Put('\n');
  }
}

// A transaction list: the first code under "Codes", up to four more in the
// four blank-named columns to its right, unused ones left empty.
void Transactions(uint64_t rows, const char* path) {
  Random rng(kSeed + 2);
  Out out(path);
  out.Put("Patient ID,Date,Amount,Codes,,,,\n");
  for (uint64_t r = 0; r < rows; ++r) {
    PutPatient(out, rng.Below(2000000));
    out.Put(',');
    PutDate(out, rng.Below(3000));
    out.Put(',');
    out.PutNumber(1 + rng.Below(400));
    out.Put('.');
    out.PutNumber(rng.Below(100), 2);
    const uint32_t codes = 1 + rng.Below(5);
    for (uint32_t c = 0; c < 5; ++c) {
      out.Put(',');
      if (c < codes) {
        out.Put(static_cast<char>('A' + rng.Below(26)));
        out.PutNumber(rng.Below(100), 2);
      }
    }
    out.Put('\n');
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_data questionnaire|plain|transactions COUNT FILE\n");
    return 2;
  }
  const std::string_view kind = argv[1];
  const uint64_t count = std::strtoull(argv[2], nullptr, 10);
  if (kind == "questionnaire") {
    Questionnaire(count, argv[3]);
  } else if (kind == "plain") {
    Plain(count, argv[3]);
  } else if (kind == "transactions") {
    Transactions(count, argv[3]);
  } else {
    std::fprintf(stderr, "unknown data set: %s\n", argv[1]);
    return 2;
  }
  return 0;
}
