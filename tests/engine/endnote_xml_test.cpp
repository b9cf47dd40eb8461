// EndNote XML read as RIS text: a real export's records field by field,
// each reference type, and bad or hostile XML.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/endnote_xml_input.h"
#include "engine/source_detection.h"
#include "test_files.h"
#include "translated_text.h"

namespace tagwise {
namespace {

const std::string DATA = std::string(TAGWISE_TEST_DATA) + "/xml/";

Translated Translate(const std::string& xml, std::size_t readSize = 5) {
  MemoryInput bytes(xml);
  EndnoteXmlInput input(bytes);
  return ReadAll(input, readSize);
}

// The lines of one record in the style EndNote writes its fields.
std::string Record(const std::string& inside) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xml><records><record><database "
         "name=\"My.enl\" path=\"C:\\My.enl\">My.enl</database>" +
         inside + "</record></records></xml>";
}

std::string Styled(const std::string& tag, const std::string& value) {
  return "<" + tag + "><style face=\"normal\" font=\"default\" size=\"100%\">" + value +
         "</style></" + tag + ">";
}

TEST(EndnoteXmlTest, ARealExportGivesEveryRecordWithItsDatabase) {
  const Translated out = Translate(ReadFile(DATA + "endnote-copper-2.xml"));
  EXPECT_EQ(0, out.error) << out.errorText;
  // The second record whole, but for its abstract and notes.
  const std::size_t second = out.text.find("TY  - ", 1);
  ASSERT_NE(std::string::npos, second);
  std::string record = out.text.substr(second);
  record.erase(record.find("AB  - "), record.find("ER  - ") - record.find("AB  - "));
  EXPECT_EQ(
      "TY  - JOUR\r\nAU  - Asemota, E. A.\r\nAU  - Okafor, I. M.\r\nAU  - Okoroiwu, H. U.\r\n"
      "AU  - Ekong, E. R.\r\nAU  - Anyanwu, S. O.\r\nAU  - Efiong, E. E.\r\nAU  - Udomah, F.\r\n"
      "AD  - Department of Medical Laboratory Science, University of Calabar, Calabar, Nigeria.\r\n"
      "AD  - Department of Biochemistry, Federal University Lafia, Nasarawa, Nigeria.\r\n"
      "AD  - Department of Haematology, Usman Danfodio University of Sokoto, Sokoto, Nigeria.\r\n"
      "TI  - Zinc, copper, CD4 T-cell count and some hematological parameters of HIV-infected "
      "subjects in Southern Nigeria\r\nT2  - Integr Med Res\r\nPY  - 2018\r\nDA  - 2018/03//\r\n"
      "VL  - 7\r\nIS  - 1\r\nSP  - 53\r\nEP  - 60\r\nET  - 2018/04/10\r\nSN  - 2213-4220\r\n"
      "AN  - 29629291\r\nDO  - 10.1016/j.imr.2018.01.008\r\nDB  - NLM\r\nDP  - NLM\r\n"
      "LA  - eng\r\nKW  - Anemia\r\nKW  - CD4 count\r\nKW  - Hiv\r\nKW  - Serum copper\r\n"
      "KW  - Serum zinc\r\nER  - \r\n\r\n",
      record);
  // The first came from Embase: its two ISSNs, its links, its keywords.
  const std::string first = out.text.substr(0, second);
  for (const char* line :
       {"DB  - Embase\r\n", "SN  - 2213-4239\r\nSN  - 2213-4220\r\n",
        "UR  - "
        "http://www.embase.com/search/results?subaction=viewrecord&from=export&id=L620761946\r\n",
        "KW  - zinc deficiency\r\n", "N1  - L620761946 2018-02-23 2018-03-29\r\n",
        "AB  - Background: Low concentration of trace elements"}) {
    EXPECT_NE(std::string::npos, first.find(line)) << line;
  }
  EXPECT_EQ(std::string::npos, first.find("DP  - ")) << "no provider named";
}

TEST(EndnoteXmlTest, TypesContributorsAndFieldsBecomeTheirTags) {
  const struct {
    const char* what;
    std::string inside;
    std::vector<std::string> lines;  // in this order
  } cases[] = {
      {"a chapter, by its number: editors, the book, publisher and place, the last page written "
       "out",
       "<ref-type name=\"Book Section\">5</ref-type><contributors><authors><author>Lee, Kim"
       "</author></authors><secondary-authors><author>Adam, Margaret P</author>"
       "</secondary-authors></contributors><titles><title>Feathers</title><secondary-title>"
       "Birds</secondary-title></titles><pages>150-3</pages>" +
           Styled("publisher", "Oxford University Press") + Styled("pub-location", "Oxford"),
       {"TY  - CHAP", "AU  - Lee, Kim", "A2  - Adam, Margaret P", "TI  - Feathers", "T2  - Birds",
        "SP  - 150", "EP  - 153", "PB  - Oxford University Press", "CY  - Oxford"}},
      {"a type by its name where the number is unknown",
       "<ref-type name=\"Thesis\">99</ref-type>" + Styled("titles", "<title>T</title>"),
       {"TY  - THES"}},
      {"an unknown type", "<ref-type name=\"Manuscript\">36</ref-type>", {"TY  - GEN"}},
      {"markup inside a value and lines inside a keyword",
       "<ref-type name=\"Journal Article\">17</ref-type><titles><title><style face=\"normal\">"
       "Plain </style><style face=\"italic\">italics</style></title></titles><keywords>"
       "<keyword>one&#xD;two</keyword></keywords>",
       {"TY  - JOUR", "TI  - Plain italics", "KW  - one", "KW  - two"}},
      {"the library's own attachments are left out",
       "<ref-type name=\"Journal Article\">17</ref-type><urls><pdf-urls><url>"
       "internal-pdf://2020440412/x.pdf</url></pdf-urls><related-urls><url>https://doi.org/10.1/x"
       "</url></related-urls></urls>" +
           Styled("remote-database-name", "MEDLINE") +
           Styled("remote-database-provider", "Ovid Technologies"),
       {"TY  - JOUR", "UR  - https://doi.org/10.1/x", "DB  - MEDLINE", "DP  - Ovid Technologies"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Translated out = Translate(Record(c.inside));
    EXPECT_EQ(0, out.error) << out.errorText;
    EXPECT_TRUE(out.text.ends_with("ER  - \r\n\r\n")) << out.text;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = out.text.find(line + "\r\n", at);
      ASSERT_NE(std::string::npos, found) << line << " in\n" << out.text;
      at = found + line.size();
    }
    EXPECT_EQ(std::string::npos, out.text.find("internal-pdf"));
  }
}

TEST(EndnoteXmlTest, BadXmlEndsAfterTheWholeRecordsBeforeIt) {
  const std::string good = ReadFile(DATA + "endnote-copper-2.xml");
  const std::size_t second = good.find("<record>", good.find("<record>") + 1);
  const struct {
    const char* what;
    std::string xml;
    std::size_t records;
    const char* error;
  } cases[] = {
      {"cut in its second record", good.substr(0, second + 400), 1,
       "the XML ends at line 1 before the document does"},
      {"an entity bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
       "<xml><records><record><titles><title>&b;</title></titles></record></records></xml>",
       0, "the XML declares an entity of its own (\"a\") at line 1"},
      {"an empty export", "<xml><records></records></xml>", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Translated out = Translate(c.xml, 4096);
    std::size_t records = 0;
    for (std::size_t at = 0; (at = out.text.find("ER  - \r\n", at)) != std::string::npos; ++at) {
      ++records;
    }
    EXPECT_EQ(c.records, records);
    EXPECT_EQ(std::string(c.error).empty() ? 0 : EILSEQ, out.error);
    EXPECT_TRUE(out.errorText.starts_with(c.error)) << out.errorText;
  }
}

TEST(EndnoteXmlTest, ToldByItsRootAndFirstElement) {
  EXPECT_TRUE(IsEndnoteXml(ReadFile(DATA + "endnote-copper-2.xml")));
  EXPECT_TRUE(IsEndnoteXml("\xEF\xBB\xBF<xml>\r\n<records><record>"));
  EXPECT_FALSE(IsEndnoteXml("<xml><settings/></xml>"));
  EXPECT_FALSE(IsEndnoteXml("<?xml version=\"1.0\"?><PubmedArticleSet>"));
}

}  // namespace
}  // namespace tagwise
