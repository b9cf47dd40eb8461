#include "filters/filter_knowfinder.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"

namespace tagwise {
namespace {

using testing::ConvertFields;
using testing::Lines;

TEST(FilterKnowFinderTest, KeywordLists) {
  const struct {
    const char* field;
    std::string lines;
  } cases[] = {
      {"MJ  - Heart Diseases [diagnosis] [therapy]; Hypertension",
       Lines({"KW  - Heart Diseases [diagnosis]", "KW  - Heart Diseases [therapy]",
              "KW  - Hypertension"})},
      {"RN  - 0 (Receptors, Adrenergic); 50-99-7 (Glucose)",
       Lines({"KW  - 0 (Receptors, Adrenergic)", "KW  - 50-99-7 (Glucose)"})},
      {"MT  - Methods", Lines({"KW  - Methods"})},
      {"MN  - Aged; Human;", Lines({"KW  - Aged", "KW  - Human"})},
      // Stars stay in this filter.
      {"MJ  - *Aged", Lines({"KW  - *Aged"})},
      // The character in front of a "[" goes, whatever it is.
      {"MJ  - Heart[diagnosis]", Lines({"KW  - Hear [diagnosis]"})},
      {"MJ  - Heart [a][b]", Lines({"KW  - Heart [a", "KW  - Heart [b]"})},
      {"MJ  - Heart [a] after", Lines({"KW  - Heart [a] after"})},
      // An entry that begins with "[" has an empty heading.
      {"MJ  - [a]", Lines({"KW  -  [a]"})},
      {"MJ  - ", Lines({"KW  - "})},
      {"MJ  - ;;", Lines({"KW  - "})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(FILTER_OK, FilterKnowFinder(field, ref, Settings{}));
    EXPECT_EQ(c.lines, ref.record);
    EXPECT_EQ(0, ref.foundMask);
    EXPECT_EQ(0, ref.errorMask);
  }
}

TEST(FilterKnowFinderTest, WorkedExample) {
  auto out = ConvertFields(SRC_KNOWLEDGE_FINDER, {
                                                     "TI  - Heart failure in the elderly.",
                                                     "AU  - Smith JA; Jones B",
                                                     "SO  - Am J Med 1995 Mar;98(3):201-9",
                                                     "MJ  - Heart Failure [diagnosis] [therapy]",
                                                     "MN  - Aged; Human",
                                                     "PT  - REVIEW, TUTORIAL",
                                                     "LA  - English",
                                                 });
  EXPECT_EQ(Lines({"AU  - Smith,J.A.", "AU  - Jones,B.", "PY  - 1995", "JO  - Am J Med", "VL  - 98",
                   "IS  - 3", "SP  - 201", "EP  - 9", "KW  - Heart Failure [diagnosis]",
                   "KW  - Heart Failure [therapy]", "KW  - Aged", "KW  - Human", "KW  - REVIEW",
                   "KW  - TUTORIAL"}),
            out.ref.record);
  EXPECT_EQ("TI  - Heart failure in the elderly.", out.ref.title);
  EXPECT_EQ(FOUND_COMPLETE, out.ref.foundMask);
  EXPECT_EQ(0, out.ref.errorMask);
  const std::vector<FilterResult> results = {FILTER_OK, FILTER_OK,       FILTER_OK, FILTER_OK,
                                             FILTER_OK, FILTER_PUB_TYPE, FILTER_OK};
  EXPECT_EQ(results, out.results);
}

TEST(FilterKnowFinderTest, FieldsOfTheirOwnRow) {
  const struct {
    const char* field;
    int rmVersion;
    std::string lines;
    FilterResult result;
    std::uint8_t found;
    std::uint8_t error;
  } cases[] = {
      {"RF  - 42", 0, "", FILTER_PUB_TYPE, FOUND_PUB_TYPE, 0},
      {"PT  - Review", 0, Lines({"KW  - REVIEW"}), FILTER_PUB_TYPE, FOUND_PUB_TYPE, 0},
      {"AD  - Dept of Medicine", 1, Lines({"N1  - Dept of Medicine"}), FILTER_OK, 0, 0},
      {"AD  - Dept of Medicine", 2, Lines({"AD  - Dept of Medicine"}), FILTER_OK, 0, 0},
      {"AB  - Text.", 0, Lines({"N2  - Text."}), FILTER_OK, 0, 0},
      {"CM  - Comment.", 0, Lines({"N1  - Comment."}), FILTER_OK, 0, 0},
      {"AU  - Smith JA;Jones B", 0, Lines({"AU  - Smith,J.A.", "AU  - ones,B."}), FILTER_OK,
       FOUND_AUTHOR, 0},
      {"AU  - Smith JA;J", 0, Lines({"AU  - Smith,J.A."}), FILTER_ERROR, FOUND_AUTHOR, ERR_AUTHOR},
      // The PubMed filter's "/" is no separator here.
      {"AU  - Smith JA/ Jones B", 0, Lines({"AU  - Smith JA/ Jones,B."}), FILTER_OK, FOUND_AUTHOR,
       0},
      {"MH  - Heart Failure", 0, "", FILTER_OK, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Settings settings;
    settings.RMVersion = c.rmVersion;
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(c.result, FilterKnowFinder(field, ref, settings));
    EXPECT_EQ(c.lines, ref.record);
    EXPECT_EQ(c.found, ref.foundMask);
    EXPECT_EQ(c.error, ref.errorMask);
  }
}

TEST(FilterKnowFinderTest, UnknownFieldsWithErrorTag) {
  Settings settings;
  settings.ErrorTag = 1;
  auto out = ConvertFields(SRC_KNOWLEDGE_FINDER, {"LA  - English", "MH  - Heart", "Free text line"},
                           settings);
  const std::vector<FilterResult> results = {FILTER_OK, FILTER_ERROR, FILTER_ERROR};
  EXPECT_EQ(results, out.results);
  EXPECT_EQ(ERR_UNKNOWN_TAG, out.ref.errorMask);
  EXPECT_EQ("", out.ref.record);
}

TEST(FilterKnowFinderTest, CurrentContentsGivesTheSameLines) {
  const auto fields = {"TI  - Heart failure.",  "TI  - Second part.",   "AU  - Smith JA; Jones B",
                       "SO  - Lancet 1995;344", "MJ  - Aged [therapy]", "RF  - 12",
                       "AD  - Boston",          "ZZ  - unknown"};
  Settings settings;
  settings.ErrorTag = 1;
  settings.RMVersion = 2;
  auto knowFinder = ConvertFields(SRC_KNOWLEDGE_FINDER, fields, settings);
  auto currentContents = ConvertFields(SRC_CURRENT_CONTENTS, fields, settings);
  EXPECT_EQ(knowFinder.ref.record, currentContents.ref.record);
  EXPECT_EQ(knowFinder.ref.title, currentContents.ref.title);
  EXPECT_EQ(knowFinder.ref.foundMask, currentContents.ref.foundMask);
  EXPECT_EQ(knowFinder.ref.errorMask, currentContents.ref.errorMask);
  EXPECT_EQ(knowFinder.results, currentContents.results);
  EXPECT_EQ(ERR_SOURCE | ERR_UNKNOWN_TAG, currentContents.ref.errorMask);
}

}  // namespace
}  // namespace tagwise
