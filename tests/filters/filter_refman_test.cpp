#include "filters/filter_refman.h"

#include <gtest/gtest.h>

#include <string>

#include "filter_test_util.h"
#include "filters/field_helpers.h"

namespace tagwise {
namespace {

using testing::ConvertFields;
using testing::Lines;

TEST(FilterRefManTest, AbstractLabels) {
  const struct {
    const char* field;
    int rmVersion;
    const char* line;
  } cases[] = {
      {"AB  - Address: 1 Main St, Boston", 0, "N1  - Address: 1 Main St, Boston\r\n"},
      {"AB  - Address: 1 Main St, Boston", 1, "N1  - Address: 1 Main St, Boston\r\n"},
      {"AB  - Address: 1 Main St, Boston", 2, "AD  - 1 Main St, Boston\r\n"},
      {"AB  - Address:", 2, "AD  - \r\n"},
      {"AB  - Address:X1 Main St", 2, "AD  - 1 Main St\r\n"},
      {"AB  - Type: Review", 0, "N1  - Type: Review\r\n"},
      {"AB  - Type: Review", 2, "N1  - Type: Review\r\n"},
      {"AB  - Language: English", 1, "N1  - Language: English\r\n"},
      {"AB  - address: 1 Main St", 2, "N2  - address: 1 Main St\r\n"},
      {"AB  -  Type: Review", 0, "N2  -  Type: Review\r\n"},
      {"AB  - We studied 12 patients.", 2, "N2  - We studied 12 patients.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.field << " RMVersion " << c.rmVersion);
    Settings settings;
    settings.RMVersion = c.rmVersion;
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(FILTER_OK, FilterRefMan(field, ref, settings));
    EXPECT_EQ(c.line, ref.record);
    EXPECT_EQ(0, ref.foundMask);
  }
}

TEST(FilterRefManTest, RisFields) {
  const struct {
    const char* field;
    std::string lines;
    FilterResult result;
    std::uint8_t found;
  } cases[] = {
      {"TY  - JOUR", "", FILTER_PUB_TYPE, FOUND_PUB_TYPE},
      {"TY  - BOOK", "", FILTER_PUB_TYPE, FOUND_PUB_TYPE},
      {"ER  - ", "", FILTER_OK, 0},
      {"ER  -", "", FILTER_OK, 0},
      {"PY  - 1996/03/01/", Lines({"PY  - 1996/03/01/"}), FILTER_OK, FOUND_YEAR},
      {"PY  - undated", Lines({"PY  - undated"}), FILTER_OK, FOUND_YEAR},
      {"JO  - Lancet", Lines({"JO  - Lancet"}), FILTER_OK, FOUND_JOURNAL},
      {"VL  - ", Lines({"VL  - "}), FILTER_OK, FOUND_VOLUME},
      {"IS  - 9008", Lines({"IS  - 9008"}), FILTER_OK, 0},
      {"SP  - 1001", Lines({"SP  - 1001"}), FILTER_OK, FOUND_START_PAGE},
      {"EP  - 9", Lines({"EP  - 9"}), FILTER_OK, 0},
      {"AU  - Smith, J.A. et al", Lines({"AU  - Smith, J.A. et al"}), FILTER_OK, FOUND_AUTHOR},
      {"KW  - Heart Failure", Lines({"KW  - Heart Failure"}), FILTER_OK, 0},
      {"N1  - A note", Lines({"N1  - A note"}), FILTER_OK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Reference ref;
    std::string field = c.field;
    EXPECT_EQ(c.result, FilterRefMan(field, ref, Settings{}));
    EXPECT_EQ(c.lines, ref.record);
    EXPECT_EQ(c.found, ref.foundMask);
    EXPECT_EQ(0, ref.errorMask);
  }
}

// Its own rule for fields of no row, against the MEDLINE filters'.
TEST(FilterRefManTest, FieldsOfNoRow) {
  const struct {
    const char* field;
    FilterResult refMan;
    FilterResult medline;  // HandleUnknownTag, as the PubMed filter applies it
    std::uint8_t error;
  } cases[] = {
      {"N2  - An abstract under the RIS tag", FILTER_ERROR, FILTER_ERROR, ERR_UNKNOWN_TAG},
      {"UR  - http://example.org/1", FILTER_ERROR, FILTER_ERROR, ERR_UNKNOWN_TAG},
      {"a line of text that is no tag", FILTER_OK, FILTER_ERROR, 0},
      {"XX  - ", FILTER_OK, FILTER_OK, 0},
      {"", FILTER_OK, FILTER_OK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    for (int errorTag : {0, 1}) {
      Settings settings;
      settings.ErrorTag = errorTag;
      Reference refMan;
      std::string field = c.field;
      EXPECT_EQ(errorTag ? c.refMan : FILTER_OK, FilterRefMan(field, refMan, settings));
      EXPECT_EQ(errorTag ? c.error : 0, refMan.errorMask);
      EXPECT_EQ("", refMan.record);
      Reference medline;
      EXPECT_EQ(errorTag ? c.medline : FILTER_OK, HandleUnknownTag(c.field, medline, settings));
    }
  }
  // The MEDLINE filters' dropped tags are not dropped here.
  Settings settings;
  settings.ErrorTag = 1;
  Reference ref;
  std::string field = "LA  - English";
  EXPECT_EQ(FILTER_ERROR, FilterRefMan(field, ref, settings));
  EXPECT_EQ(ERR_UNKNOWN_TAG, ref.errorMask);
}

TEST(FilterRefManTest, WholeReference) {
  auto out = ConvertFields(SRC_BIOMEDNET, {
                                              "TY  - JOUR",
                                              "AU  - Smith,J.A.",
                                              "TI  - Main title",
                                              "TI  - Subtitle",
                                              "TI  - Third part",
                                              "PY  - 1996",
                                              "JO  - Lancet",
                                              "VL  - 347",
                                              "SP  - 1001",
                                              "AB  - Address: Boston",
                                              "ER  - ",
                                          });
  EXPECT_EQ(Lines({"AU  - Smith,J.A.", "PY  - 1996", "JO  - Lancet", "VL  - 347", "SP  - 1001",
                   "N1  - Address: Boston"}),
            out.ref.record);
  EXPECT_EQ("TI  - Main title; Subtitle; Third part", out.ref.title);
  EXPECT_EQ(FOUND_COMPLETE, out.ref.foundMask);
}

}  // namespace
}  // namespace tagwise
