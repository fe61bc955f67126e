#ifndef TRELLISK_CONFIGPARSER_COLUMN_NAMES_H_
#define TRELLISK_CONFIGPARSER_COLUMN_NAMES_H_

#include <string_view>

namespace trellisk::configparser {

// The column names the conversion acts on, compared exactly (case and all):
// a header's names after trimming, lower-casing and the column map. The
// column map's values are checked against them, so they are spelt here only.
inline constexpr std::string_view kRecordId = "record_id";
inline constexpr std::string_view kVisitDate = "visit_date";
inline constexpr std::string_view kPatientSex = "patient_sex";
inline constexpr std::string_view kQuestionName = "question_name";
inline constexpr std::string_view kOption = "option";
inline constexpr std::string_view kTransactionCodes = "transaction_codes";

// All of them, for a check that a name is one.
inline constexpr std::string_view kColumnNames[] = {kRecordId,     kVisitDate, kPatientSex,
                                                    kQuestionName, kOption,    kTransactionCodes};

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_COLUMN_NAMES_H_
