#include "filters/filter_pubmed.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"

namespace tagwise {
namespace {

using testing::ConvertFields;
using testing::Lines;

TEST(FilterPubMedTest, MeshHeadings) {
  const struct {
    const char* field;
    std::string lines;
  } cases[] = {
      {"MH  - *Heart Diseases/diagnosis/*therapy",
       Lines({"KW  - Heart Diseases [diagnosis]", "KW  - Heart Diseases [therapy]"})},
      {"MH  - Humans", Lines({"KW  - Humans"})},
      {"MH  - *Hum*ans*", Lines({"KW  - Humans"})},
      {"RN  - 0 (Antineoplastic Agents)", Lines({"KW  - 0 (Antineoplastic Agents)"})},
      {"MH  - Heart Diseases/", ""},
      {"MH  - Heart Diseases///", ""},
      {"MH  - Heart Diseases//diagnosis", Lines({"KW  - Heart Diseases [diagnosis]"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(FILTER_OK, FilterPubMed(field, ref, Settings{}));
    EXPECT_EQ(c.lines, ref.record);
    EXPECT_EQ(0, ref.foundMask);
    EXPECT_EQ(0, ref.errorMask);
  }
}

TEST(FilterPubMedTest, WorkedExample) {
  auto out = ConvertFields(SRC_PUBMED, {
                                           "PMID- 7856331",
                                           "AU  - Smith JA",
                                           "AU  - Jones B",
                                           "TI  - Heart failure in the elderly.",
                                           "LA  - Eng",
                                           "MH  - *Heart Failure/diagnosis/therapy",
                                           "MH  - Aged",
                                           "PT  - Review",
                                           "SO  - Am J Med 1995 Mar;98(3):201-9",
                                       });
  EXPECT_EQ(Lines({"AU  - Smith,J.A.", "AU  - Jones,B.", "KW  - Heart Failure [diagnosis]",
                   "KW  - Heart Failure [therapy]", "KW  - Aged", "KW  - REVIEW", "PY  - 1995",
                   "JO  - Am J Med", "VL  - 98", "IS  - 3", "SP  - 201", "EP  - 9"}),
            out.ref.record);
  EXPECT_EQ("TI  - Heart failure in the elderly.", out.ref.title);
  EXPECT_EQ(FOUND_COMPLETE, out.ref.foundMask);
  EXPECT_EQ(0, out.ref.errorMask);
  const std::vector<FilterResult> results = {FILTER_OK, FILTER_OK,       FILTER_OK,
                                             FILTER_OK, FILTER_OK,       FILTER_OK,
                                             FILTER_OK, FILTER_PUB_TYPE, FILTER_OK};
  EXPECT_EQ(results, out.results);
}

TEST(FilterPubMedTest, FieldsOfTheirOwnRow) {
  const struct {
    const char* field;
    int rmVersion;
    std::string lines;
    FilterResult result;
    std::uint8_t found;
  } cases[] = {
      {"RF  - 42", 0, "", FILTER_PUB_TYPE, FOUND_PUB_TYPE},
      {"RF  - A REVIEW OF TRIALS", 0, Lines({"KW  - REVIEW"}), FILTER_PUB_TYPE, FOUND_PUB_TYPE},
      {"PT  - Clinical Trial", 0, "", FILTER_PUB_TYPE, FOUND_PUB_TYPE},
      {"AD  - Dept of Medicine, Boston", 0, Lines({"N1  - Dept of Medicine, Boston"}), FILTER_OK,
       0},
      {"AD  - Dept of Medicine, Boston", 1, Lines({"N1  - Dept of Medicine, Boston"}), FILTER_OK,
       0},
      {"AD  - Dept of Medicine, Boston", 2, Lines({"AD  - Dept of Medicine, Boston"}), FILTER_OK,
       0},
      {"AB  - We studied 12 patients.", 0, Lines({"N2  - We studied 12 patients."}), FILTER_OK, 0},
      {"CM  - Comment in: Lancet 1995;345:1", 0, Lines({"N1  - Comment in: Lancet 1995;345:1"}),
       FILTER_OK, 0},
      {"AU  - Smith JA/ Jones B", 0, Lines({"AU  - Smith,J.A.", "AU  - Jones,B."}), FILTER_OK,
       FOUND_AUTHOR},
      // A tag column is compared with its case.
      {"ti  - lower case tag", 0, "", FILTER_OK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Settings settings;
    settings.RMVersion = c.rmVersion;
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(c.result, FilterPubMed(field, ref, settings));
    EXPECT_EQ(c.lines, ref.record);
    EXPECT_EQ(c.found, ref.foundMask);
  }
}

TEST(FilterPubMedTest, DroppedAndUnknownFields) {
  const struct {
    const char* field;
    FilterResult withErrorTag;
    std::uint8_t error;
  } cases[] = {
      {"MT  - Methods", FILTER_OK, 0},
      {"PMID- 7856331", FILTER_OK, 0},
      {"LA  - Eng", FILTER_OK, 0},
      {"XX  - unknown", FILTER_ERROR, ERR_UNKNOWN_TAG},
      {"MJ  - Heart Failure", FILTER_ERROR, ERR_UNKNOWN_TAG},
      {"OWN - NLM", FILTER_ERROR, 0},
      {"", FILTER_OK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    for (int errorTag : {0, 1}) {
      Settings settings;
      settings.ErrorTag = errorTag;
      Reference ref;
      std::string field = c.field;
      EXPECT_EQ(errorTag ? c.withErrorTag : FILTER_OK, FilterPubMed(field, ref, settings));
      EXPECT_EQ(errorTag ? c.error : 0, ref.errorMask);
      EXPECT_EQ("", ref.record);
    }
  }
}

TEST(FilterPubMedTest, GratefulMedGivesTheSameLines) {
  const auto fields = {"AU  - Smith JA/ Jones B",
                       "TI  - Heart failure.",
                       "TI  - A second title part.",
                       "SO  - Nature 1995 Jan 5",
                       "MH  - *Aged/*therapy",
                       "RF  - 12",
                       "AD  - Boston",
                       "ZZ  - unknown"};
  Settings settings;
  settings.ErrorTag = 1;
  auto pubMed = ConvertFields(SRC_PUBMED, fields, settings);
  auto gratefulMed = ConvertFields(SRC_GRATEFUL_MED, fields, settings);
  EXPECT_EQ(pubMed.ref.record, gratefulMed.ref.record);
  EXPECT_EQ("TI  - Heart failure.; A second title part.", gratefulMed.ref.title);
  EXPECT_EQ(pubMed.ref.foundMask, gratefulMed.ref.foundMask);
  EXPECT_EQ(pubMed.ref.errorMask, gratefulMed.ref.errorMask);
  EXPECT_EQ(ERR_SOURCE | ERR_UNKNOWN_TAG, gratefulMed.ref.errorMask);
  EXPECT_EQ(pubMed.results, gratefulMed.results);
}

}  // namespace
}  // namespace tagwise
