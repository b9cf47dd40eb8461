#include "filters/filter_healthgate.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"

namespace tagwise {
namespace {

using testing::ConvertFields;
using testing::Lines;

struct FieldCase {
  const char* field;
  std::string lines;
  FilterResult result;
  std::uint8_t found;
  std::uint8_t error;
};

void ExpectFields(const FieldCase* begin, const FieldCase* end, const Settings& settings = {}) {
  for (const FieldCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->field);
    Reference ref;
    std::string field = c->field;
    EXPECT_EQ(c->result, FilterHealthGate(field, ref, settings));
    EXPECT_EQ(c->lines, ref.record);
    EXPECT_EQ(c->found, ref.foundMask);
    EXPECT_EQ(c->error, ref.errorMask);
  }
}

TEST(FilterHealthGateTest, SourceValues) {
  const std::uint8_t all = FOUND_YEAR | FOUND_JOURNAL | FOUND_VOLUME | FOUND_START_PAGE;
  const FieldCase cases[] = {
      {"SO  - Am J Med 1995 Mar;95(3):123-45",
       Lines({"PY  - 1995", "JO  - Am J Med", "VL  - 95", "IS  - 3", "SP  - 123", "EP  - 45"}),
       FILTER_OK, all, 0},
      {"SO  - Am J Med 1995 Mar; 95(3):123-45",
       Lines({"PY  - 1995", "JO  - Am J Med", "VL  - 95", "IS  - 3", "SP  - 123", "EP  - 45"}),
       FILTER_OK, all, 0},
      {"SO  - Gut 1990; 31:5", Lines({"PY  - 1990", "JO  - Gut", "VL  - 31", "SP  - 5"}), FILTER_OK,
       all, 0},
      {"SO  - Gut 1990;  31:5", Lines({"PY  - 1990", "JO  - Gut", "VL  -  31", "SP  - 5"}),
       FILTER_OK, all, 0},
      {"SO  - Gut 1990;\t31:5", Lines({"PY  - 1990", "JO  - Gut", "VL  - \t31", "SP  - 5"}),
       FILTER_OK, all, 0},
      {"SO  - Gut 1990 Jan", Lines({"PY  - 1990", "JO  - Gut"}), FILTER_ERROR,
       FOUND_YEAR | FOUND_JOURNAL, ERR_SOURCE},
  };
  ExpectFields(std::begin(cases), std::end(cases));
}

TEST(FilterHealthGateTest, HeadingKeywords) {
  const FieldCase cases[] = {
      {"MH  - *Heart Failure|DI/TH",
       Lines({"KW  - Heart Failure [Diagnosis]", "KW  - Heart Failure [Therapy]"}), FILTER_OK, 0,
       0},
      {"MJ  - Heart Failure|*DI", Lines({"KW  - Heart Failure [Diagnosis]"}), FILTER_OK, 0, 0},
      {"MN  - Aged", Lines({"KW  - Aged"}), FILTER_OK, 0, 0},
      {"RN  - *0 (Glucose)*", Lines({"KW  - 0 (Glucose)"}), FILTER_OK, 0, 0},
      // Codes not in the table: unknown, lower case, behind a blank.
      {"MH  - Heart|XX/di/ DI", Lines({"KW  - Heart", "KW  - Heart", "KW  - Heart"}), FILTER_OK, 0,
       0},
      {"MH  - Heart |DIAGNOSIS", Lines({"KW  - Heart  [Diagnosis]"}), FILTER_OK, 0, 0},
      {"MH  - Heart|", Lines({"KW  - Heart"}), FILTER_OK, 0, 0},
      {"MH  - Heart|//", "", FILTER_OK, 0, 0},
      // A "/" without "|" is part of the heading.
      {"MH  - Heart/DI", Lines({"KW  - Heart/DI"}), FILTER_OK, 0, 0},
  };
  ExpectFields(std::begin(cases), std::end(cases));
}

TEST(FilterHealthGateTest, FieldsOfTheirOwnRow) {
  const FieldCase cases[] = {
      {"PT  - REVIEW; CLINICAL TRIAL", Lines({"KW  - REVIEW", "KW  - CLINICAL TRIAL"}),
       FILTER_PUB_TYPE, FOUND_PUB_TYPE, 0},
      {"PT  - Review", "", FILTER_PUB_TYPE, FOUND_PUB_TYPE, 0},
      {"PT  - JOURNAL ARTICLE", "", FILTER_PUB_TYPE, FOUND_PUB_TYPE, 0},
      {"RF  - A REVIEW", "", FILTER_OK, 0, 0},
      {"PMID- 12345", "", FILTER_OK, 0, 0},
      {"AU  - Smith JA; Jones B", Lines({"AU  - Smith,J.A.", "AU  - Jones,B."}), FILTER_OK,
       FOUND_AUTHOR, 0},
      {"AU  - ", "", FILTER_ERROR, FOUND_AUTHOR, ERR_AUTHOR},
      {"AB  - Text.", Lines({"N2  - Text."}), FILTER_OK, 0, 0},
      {"CM  - Note.", Lines({"N1  - Note."}), FILTER_OK, 0, 0},
      {"AD  - Boston", Lines({"N1  - Boston"}), FILTER_OK, 0, 0},
  };
  ExpectFields(std::begin(cases), std::end(cases));
  Settings rm8;
  rm8.RMVersion = 2;
  const FieldCase address[] = {{"AD  - Boston", Lines({"AD  - Boston"}), FILTER_OK, 0, 0}};
  ExpectFields(std::begin(address), std::end(address), rm8);
}

TEST(FilterHealthGateTest, UnknownFieldsWithErrorTag) {
  Settings settings;
  settings.ErrorTag = 1;
  const FieldCase cases[] = {
      {"RF  - 12", "", FILTER_OK, 0, 0},
      {"PMID- 12345", "", FILTER_OK, 0, 0},
      {"TY  - JOUR", "", FILTER_ERROR, 0, ERR_UNKNOWN_TAG},
      {"ER  - ", "", FILTER_OK, 0, 0},
      {"Free text line", "", FILTER_ERROR, 0, 0},
  };
  ExpectFields(std::begin(cases), std::end(cases), settings);
}

TEST(FilterHealthGateTest, TwoTitleFields) {
  auto out = ConvertFields(SRC_HEALTHGATE, {"TI  - Heart failure.", "TI  - In the elderly."});
  EXPECT_EQ("TI  - Heart failure.; In the elderly.", out.ref.title);
  EXPECT_EQ(FOUND_TITLE, out.ref.foundMask);
  EXPECT_EQ("", out.ref.record);
}

}  // namespace
}  // namespace tagwise
