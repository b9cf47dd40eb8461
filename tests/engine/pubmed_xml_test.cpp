// PubMed XML read as MEDLINE text: the lines each element becomes, and whole
// files through a task (real efetch records, gzip, standard input, damaged
// and hostile XML).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/convert_task.h"
#include "engine/gzip_input.h"
#include "engine/pubmed_xml_input.h"
#include "engine/task_setup.h"
#include "fake_host.h"
#include "gzip_bytes.h"
#include "translated_text.h"
#include "test_files.h"

namespace tagwise {
namespace {

// TAGWISE_TEST_DATA must be a string literal set by the build. The trailing slash lets tests
// append a bare file name, as in DATA + "efetch-2.xml".
const std::string DATA = std::string(TAGWISE_TEST_DATA) + "/xml/";

// The MEDLINE text of a document, and the failure that ended it.
Translated Translate(const std::string& xml, std::size_t readSize = 7) {
  // The byte source is declared before the translator built on it, so it is destroyed after it.
  MemoryInput bytes(xml);
  PubmedXmlInput input(bytes);
  // With the default read size of 7, even a short line such as "PMID- 30922926\n" (15 bytes)
  // cannot come out in one read, so a caller that keeps the default also checks that lines survive
  // being handed over in pieces. Tests on whole files pass 4096 instead.
  return ReadAll(input, readSize);
}

// One journal article whose MedlineCitation holds inside, with its
// PubmedData after it.
std::string Article(const std::string& inside, const std::string& pubmedData = "") {
  return "<?xml version=\"1.0\" ?>\n<PubmedArticleSet><PubmedArticle>"
         "<MedlineCitation Status=\"MEDLINE\" Owner=\"NLM\"><PMID Version=\"1\">30922926</PMID>" +
         inside + "</MedlineCitation><PubmedData>" + pubmedData +
         "</PubmedData></PubmedArticle></PubmedArticleSet>\n";
}

// Each case gives one article and the lines it must yield. The lines are expected in MEDLINE
// order, which is not the order of the XML: the linking ISSN stands in MedlineJournalInfo behind
// the article, yet its IS line comes before VI and TI. A translator that wrote each line as its
// element arrived would fail here. Lines that a case does not list may be present as well.
TEST(PubmedXmlTest, EachElementBecomesTheLinesOfTheMedlineText) {
  // The SO line is composed from several elements. In the journal case "Eur J Med Genet" comes
  // from MedlineTA, "2020 Feb" from PubDate, "63(2)" from Volume and Issue, "103640" from
  // MedlinePgn, then the doi, and "Epub 2019 Mar 25" from ArticleDate. That same ArticleDate gives
  // DEP as plain digits, 20190325, while a DP date turns month 04 into "Apr" and day 05 into "5".
  const struct {
    const char* what;
    // Without pages, SO falls back on a pii: volume 11 of 2022 gives "2022;11. pii: e80092.". The
    // journal case has both a page and a pii location, and there SO names the page and leaves the
    // pii out.
    std::string xml;
    std::vector<std::string> lines;  // in this order, among the record's lines
  } cases[] = {
      {"a structured abstract keeps its labels, markup inside the text drops",
       Article("<Article><Abstract><AbstractText Label=\"BACKGROUND\" NlmCategory=\"BACKGROUND\">"
               "Dinosaurs <i>are</i> birds.</AbstractText><AbstractText Label=\"METHODS\">"
               "We\n   looked.</AbstractText><CopyrightInformation>(c) 2019</CopyrightInformation>"
               "</Abstract></Article>"),
       {"AB  - BACKGROUND: Dinosaurs are birds. METHODS: We looked.", "CI  - (c) 2019"}},
      {"authors: the full name, the short one, every affiliation, the ORCID; a group",
       Article("<Article><AuthorList><Author><LastName>Griffin</LastName><ForeName>Darren K"
               "</ForeName><Initials>DK</Initials><Identifier Source=\"ORCID\">"
               "0000-0001-8312-6087</Identifier><AffiliationInfo><Affiliation>Kent, UK."
               "</Affiliation></AffiliationInfo><AffiliationInfo><Affiliation>London, UK."
               "</Affiliation></AffiliationInfo></Author><Author><CollectiveName>Dino Study "
               "Group</CollectiveName></Author></AuthorList></Article>"),
       {"FAU - Griffin, Darren K", "AU  - Griffin DK", "AUID- ORCID: 0000-0001-8312-6087",
        "AD  - Kent, UK.", "AD  - London, UK.", "CN  - Dino Study Group"}},
      {"the journal: its ISSNs by kind, volume, issue, date, title, pages, locations",
       Article("<Article PubModel=\"Print-Electronic\"><Journal><ISSN IssnType=\"Electronic\">"
               "1878-0849</ISSN><JournalIssue><Volume>63</Volume><Issue>2</Issue><PubDate>"
               "<Year>2020</Year><Month>Feb</Month></PubDate></JournalIssue><Title>European "
               "journal of medical genetics</Title></Journal><ArticleTitle>Time lapse."
               "</ArticleTitle><Pagination><MedlinePgn>103640</MedlinePgn></Pagination>"
               "<ELocationID EIdType=\"pii\">S1769-7212(19)30059-X</ELocationID><ELocationID "
               "EIdType=\"doi\">10.1016/j.ejmg.2019.03.004</ELocationID><Language>eng"
               "</Language><PublicationTypeList><PublicationType>Review</PublicationType>"
               "</PublicationTypeList><ArticleDate DateType=\"Electronic\"><Year>2019</Year>"
               "<Month>03</Month><Day>25</Day></ArticleDate></Article><MedlineJournalInfo>"
               "<Country>Netherlands</Country><MedlineTA>Eur J Med Genet</MedlineTA>"
               "<NlmUniqueID>101247089</NlmUniqueID><ISSNLinking>1769-7212</ISSNLinking>"
               "</MedlineJournalInfo>"),
       {"IS  - 1878-0849 (Electronic)", "IS  - 1769-7212 (Linking)", "VI  - 63", "IP  - 2",
        "DP  - 2020 Feb", "TI  - Time lapse.", "PG  - 103640", "LID - S1769-7212(19)30059-X [pii]",
        "LID - 10.1016/j.ejmg.2019.03.004 [doi]", "LA  - eng", "PT  - Review", "DEP - 20190325",
        "PL  - Netherlands", "TA  - Eur J Med Genet", "JT  - European journal of medical genetics",
        "JID - 101247089",
        "SO  - Eur J Med Genet. 2020 Feb;63(2):103640. doi: 10.1016/j.ejmg.2019.03.004. "
        "Epub 2019 Mar 25."}},
      {"the title in its own language; the investigators of a group",
       Article("<Article><ArticleTitle>[Dinosaurs].</ArticleTitle><PublicationTypeList>"
               "<PublicationType>Review</PublicationType></PublicationTypeList>"
               "<VernacularTitle>Dinosaurier.</VernacularTitle></Article><InvestigatorList>"
               "<Investigator ValidYN=\"Y\"><LastName>Abbott</LastName><ForeName>Brian"
               "</ForeName><Initials>B</Initials><AffiliationInfo><Affiliation>Kent, UK."
               "</Affiliation></AffiliationInfo></Investigator></InvestigatorList>"),
       {"TI  - [Dinosaurs].", "PT  - Review", "TT  - Dinosaurier.", "FIR - Abbott, Brian",
        "IR  - Abbott B", "IRAD- Kent, UK."}},
      {"dates as the journal gave them, seasons, months by number",
       Article("<Article><Journal><JournalIssue><PubDate><MedlineDate>1998 Dec-1999 Jan"
               "</MedlineDate></PubDate></JournalIssue></Journal></Article>"),
       {"DP  - 1998 Dec-1999 Jan"}},
      {"a season",
       Article("<Article><Journal><JournalIssue><PubDate><Year>2019</Year><Season>"
               "Winter</Season></PubDate></JournalIssue></Journal></Article>"),
       {"DP  - 2019 Winter"}},
      {"a month by its number, a day without its zero",
       Article("<Article><Journal><JournalIssue><PubDate><Year>2023</Year><Month>04</Month>"
               "<Day>05</Day></PubDate></JournalIssue></Journal></Article>"),
       {"DP  - 2023 Apr 5"}},
      {"an electronic journal without pages locates the article by its pii in SO",
       Article("<Article><Journal><JournalIssue><Volume>11</Volume><PubDate><Year>2022</Year>"
               "</PubDate></JournalIssue></Journal><ELocationID EIdType=\"pii\">e80092"
               "</ELocationID></Article><MedlineJournalInfo><MedlineTA>Elife</MedlineTA>"
               "</MedlineJournalInfo>"),
       {"SO  - Elife. 2022;11. pii: e80092."}},
      // PMID 39686375 as PubMed writes it: the record's own pii, not the
      // article number of its location, which is no page either.
      {"the record's pii before that of its location",
       Article("<Article PubModel=\"Electronic\"><Journal><JournalIssue><Volume>24</Volume>"
               "<Issue>23</Issue><PubDate><Year>2024</Year><Month>Dec</Month><Day>08</Day>"
               "</PubDate></JournalIssue></Journal><ELocationID EIdType=\"pii\">7838"
               "</ELocationID><ELocationID EIdType=\"doi\">10.3390/s24237838</ELocationID>"
               "</Article><MedlineJournalInfo><MedlineTA>Sensors (Basel)</MedlineTA>"
               "</MedlineJournalInfo>",
               "<PublicationStatus>epublish</PublicationStatus><ArticleIdList><ArticleId "
               "IdType=\"pii\">s24237838</ArticleId></ArticleIdList>"),
       {"SO  - Sensors (Basel). 2024 Dec 8;24(23). pii: s24237838. doi: 10.3390/s24237838."}},
      {"MeSH headings with their subheadings and stars, keywords, links, PMC, AID",
       Article("<MedlineJournalInfo/><CitationSubset>IM</CitationSubset>"
               "<CommentsCorrectionsList><CommentsCorrections RefType=\"RetractionIn\">"
               "<RefSource>Nature. 2021;5:1</RefSource><PMID Version=\"1\">33000001</PMID>"
               "</CommentsCorrections><CommentsCorrections RefType=\"ErratumIn\"><RefSource>"
               "Nature. 2021;6:2</RefSource></CommentsCorrections><CommentsCorrections "
               "RefType=\"Cites\"><RefSource>Cell. 1990</RefSource></CommentsCorrections>"
               "</CommentsCorrectionsList><MeshHeadingList><MeshHeading><DescriptorName "
               "MajorTopicYN=\"Y\">Genome</DescriptorName></MeshHeading><MeshHeading>"
               "<DescriptorName MajorTopicYN=\"N\">Sea Bream</DescriptorName><QualifierName "
               "MajorTopicYN=\"Y\">anatomy &amp; histology</QualifierName><QualifierName "
               "MajorTopicYN=\"N\">physiology</QualifierName></MeshHeading></MeshHeadingList>"
               "<KeywordList Owner=\"NOTNLM\"><Keyword MajorTopicYN=\"N\">Dinosaur</Keyword>"
               "</KeywordList>",
               "<PublicationStatus>ppublish</PublicationStatus><ArticleIdList><ArticleId "
               "IdType=\"pubmed\">30922926</ArticleId><ArticleId IdType=\"pii\">103640"
               "</ArticleId><ArticleId IdType=\"doi\">10.1016/j.ejmg.2019.03.004</ArticleId>"
               "<ArticleId IdType=\"pmc\">PMC7026692</ArticleId></ArticleIdList>"
               "<ReferenceList><Reference><Citation>Cell. 1990</Citation><ArticleIdList>"
               "<ArticleId IdType=\"doi\">10.1/cited</ArticleId></ArticleIdList></Reference>"
               "</ReferenceList>"),
       {"SB  - IM", "RIN - Nature. 2021;5:1. PMID: 33000001", "EIN - Nature. 2021;6:2",
        "MH  - *Genome", "MH  - Sea Bream/*anatomy & histology/physiology", "PMC - PMC7026692",
        "OTO - NOTNLM", "OT  - Dinosaur", "AID - 103640 [pii]",
        "AID - 10.1016/j.ejmg.2019.03.004 [doi]", "PST - ppublish"}},
  };
  // An ASSERT that fails inside this loop leaves the whole test, so later cases are not run. The
  // EXPECT checks let the loop go on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Translated out = Translate(c.xml);
    EXPECT_EQ(0, out.error) << out.errorText;
    // These three lines come from the PMID element and the Owner and Status attributes that
    // Article() writes, so they open each record whatever the case adds. Nothing may stand in
    // front of them.
    ASSERT_TRUE(out.text.starts_with("PMID- 30922926\nOWN - NLM\nSTAT- MEDLINE\n")) << out.text;
    // A record ends with the line end of its last field and then an empty line, which is what
    // separates it from a following record.
    EXPECT_TRUE(out.text.ends_with("\n\n"));
    // The search position moves forward through the text, so a line that is present but in the
    // wrong place counts as missing.
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // The line end on both sides makes this a match of a whole line. "VI  - 63" would not be
      // satisfied by a line "VI  - 630".
      const std::size_t found = out.text.find("\n" + line + "\n", at);
      ASSERT_NE(std::string::npos, found) << line << " in\n" << out.text;
      // Stepping one character past the leading line end leaves the line's own trailing line end
      // unread, and the next search needs that one as its leading line end when two expected lines
      // are adjacent. It also keeps a line listed twice from matching the same place twice.
      at = found + 1;
    }
    // The reference list inside PubmedData uses the same ArticleIdList and ArticleId elements as
    // the article itself, so an identifier has to be judged by where it stands. The MeSH case is
    // the one that holds such a reference; the others pass this check without effort.
    EXPECT_EQ(std::string::npos, out.text.find("10.1/cited")) << "a cited work's identifier";
  }
}

// The two author lists differ in their Type attribute alone: "editors" inside Book become FED and
// ED, "authors" of the chapter become FAU and AU. ArticleTitle beside a Book gives TI, while the
// book's own title goes to BTI with its sup markup dropped. No element says "Book Chapter"; the
// translation adds that PT line after the listed type.
TEST(PubmedXmlTest, ABookAndAChapterGiveTheLinesOfBookRecords) {
  const std::string xml =
      "<PubmedArticleSet><PubmedBookArticle><BookDocument><PMID Version=\"1\">20301295</PMID>"
      "<ArticleIdList><ArticleId IdType=\"bookaccession\">NBK1116</ArticleId></ArticleIdList>"
      "<Book><Publisher><PublisherName>University of Washington, Seattle</PublisherName>"
      "<PublisherLocation>Seattle (WA)</PublisherLocation></Publisher><BookTitle book=\"gene\">"
      "GeneReviews<sup>®</sup></BookTitle><PubDate><Year>1993</Year></PubDate><AuthorList "
      "Type=\"editors\"><Author><LastName>Adam</LastName><ForeName>Margaret P</ForeName>"
      "<Initials>MP</Initials></Author></AuthorList><CollectionTitle book=\"gene\">"
      "GeneReviews</CollectionTitle><Isbn>9780000000000</Isbn></Book><ArticleTitle>"
      "Alpha-Thalassemia</ArticleTitle><Language>eng</Language><AuthorList Type=\"authors\">"
      "<Author><LastName>Tamary</LastName><ForeName>Hannah</ForeName><Initials>H</Initials>"
      "</Author></AuthorList><PublicationType>Review</PublicationType></BookDocument>"
      "<PubmedBookData><PublicationStatus>ppublish</PublicationStatus><ArticleIdList>"
      "<ArticleId IdType=\"pubmed\">20301295</ArticleId></ArticleIdList></PubmedBookData>"
      "</PubmedBookArticle></PubmedArticleSet>";
  // The whole text is compared here, so an extra line fails too. There are no OWN and STAT lines
  // because the book's XML carries no Owner or Status, and the "pubmed" identifier makes no AID
  // line since it only repeats the PMID.
  EXPECT_EQ(
      "PMID- 20301295\nPB  - University of Washington, Seattle\nDP  - 1993\n"
      "TI  - Alpha-Thalassemia\nBTI - GeneReviews®\nCTI - GeneReviews\n"
      "FED - Adam, Margaret P\nED  - Adam MP\nFAU - Tamary, Hannah\nAU  - Tamary H\n"
      "ISBN- 9780000000000\nLA  - eng\nPT  - Review\nPT  - Book Chapter\nPL  - Seattle (WA)\n"
      "AID - NBK1116 [bookaccession]\nPST - ppublish\n\n",
      Translate(xml).text);
}

TEST(PubmedXmlTest, DeletedCitationsAreListedAndMakeNoRecord) {
  // Nor does an article with nothing in it.
  const Translated out = Translate(
      "<PubmedArticleSet><PubmedArticle/><DeleteCitation><PMID Version=\"1\">11111111</PMID>"
      "<PMID Version=\"1\">22222222</PMID></DeleteCitation></PubmedArticleSet>");
  // The PMID elements under DeleteCitation have the same name as a record's own, so this shows
  // that they do not open a record.
  EXPECT_EQ("", out.text);
  // The deleted numbers are reported beside the text, in the order of the file.
  EXPECT_EQ((std::vector<std::string>{"11111111", "22222222"}), out.deleted);
}

// Bad XML ends the text after the last whole record before it, with an error
// that names the line; nothing outside the file is ever read.
TEST(PubmedXmlTest, BadXmlEndsAfterTheWholeRecordsBeforeItAndSaysWhereAndWhy) {
  // This file holds two records. The damaged cases below leave the first one whole and spoil the
  // second, so exactly one record must come out of them.
  const std::string good = ReadFile(DATA + "efetch-2.xml");
  const std::size_t second = good.find("<PubmedArticle><MedlineCitation Status=\"PubMed-not");
  // The offset is used to cut the file below, so the test stops here if the second record is not
  // found.
  ASSERT_NE(std::string::npos, second);
  // The start page 117 is part of the search text to hit the title of the second record and not
  // that of the first.
  const std::string secondTitle = "</ArticleTitle><Pagination><StartPage>117";
  std::string mismatched = good;
  // The 15 characters replaced are exactly "</ArticleTitle>"; the rest of the search text stays.
  // The new end tag lacks one letter and so no longer matches its start tag.
  mismatched.replace(mismatched.find(secondTitle), 15, "</ArticleTitl>");
  const std::string bomb =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE PubmedArticleSet [\n<!ENTITY a \"aaaaaaaaaa\">\n"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "]>\n<PubmedArticleSet><PubmedArticle><MedlineCitation><PMID>1</PMID><Article>"
      "<ArticleTitle>&c;</ArticleTitle></Article></MedlineCitation></PubmedArticle>"
      "</PubmedArticleSet>\n";
  const std::string external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE PubmedArticleSet [\n"
      "<!ENTITY x SYSTEM \"file:///etc/hostname\">\n]>\n<PubmedArticleSet><PubmedArticle>"
      "<MedlineCitation><PMID>1</PMID><Article><ArticleTitle>&x;</ArticleTitle></Article>"
      "</MedlineCitation></PubmedArticle></PubmedArticleSet>\n";
  // Here the document type names an outside DTD and declares nothing itself. By the XML standard a
  // reader that skips such a DTD need not treat an unknown entity as an error, so the record with
  // PMID 7 must still come out.
  const std::string externalDtd =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE PubmedArticleSet SYSTEM \"/etc/hostname\">\n"
      "<PubmedArticleSet><PubmedArticle><MedlineCitation><PMID>7</PMID><Article>"
      "<ArticleTitle>&undeclared;</ArticleTitle></Article></MedlineCitation></PubmedArticle>"
      "</PubmedArticleSet>\n";
  // The byte E9 is "é" in Latin-1, but in UTF-8 it opens a sequence of three bytes, and the "<"
  // behind it cannot continue one. The same title is therefore an error under the default
  // declaration and good text once ISO-8859-1 is declared. The hex escape in the literal ends at
  // "<" because that is no hex digit; a letter from a to f in its place would be swallowed.
  const struct {
    const char* what;
    std::string xml;
    int records;        // whole records before the failure
    const char* error;  // what ErrorText() begins with; empty: no failure
  } cases[] = {
      {"a real efetch response", good, 2, ""},
      {"a tag that does not match", mismatched, 1, "the XML is not well-formed at line 4: "},
      {"a file cut short", good.substr(0, second + 1000), 1,
       "the XML ends at line 4 before the document does"},
      {"an entity bomb", bomb, 0, "the XML declares an entity of its own (\"a\") at line 3"},
      {"an external entity", external, 0,
       "the XML declares an entity of its own (\"x\") at line 3"},
      // The DTD that a document names is not read, so an entity it might
      // declare is only skipped.
      {"a document type on this machine", externalDtd, 1, ""},
      {"Latin-1 text declared as UTF-8",
       Article("<Article><ArticleTitle>Caf\xE9</ArticleTitle></Article>"), 0,
       "the XML holds bytes at line 2 that are no text in the encoding it declares"},
      {"an encoding no one knows",
       "<?xml version=\"1.0\" encoding=\"x-nowhere\"?>" + Article("").substr(22), 0,
       "the XML declares an encoding that is not read here at line 1"},
      {"Latin-1 declared as such",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
           Article("<Article><ArticleTitle>Caf\xE9</ArticleTitle></Article>").substr(22),
       1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Translated out = Translate(c.xml, 4096);
    std::size_t records = 0;
    // Each record has one PMID line, so counting the tag with its dash counts records. Moving on
    // by one character after a hit keeps the search from finding it again.
    for (std::size_t at = 0; (at = out.text.find("PMID- ", at)) != std::string::npos; ++at) {
      ++records;
    }
    EXPECT_EQ(static_cast<std::size_t>(c.records), records) << out.text;
    // A record broken off in the middle would lack the empty line that closes it. With no record
    // there is no text whose end could be checked.
    if (records > 0) {
      EXPECT_TRUE(out.text.ends_with("\n\n")) << "a record cut in two";
    }
    // Every kind of bad XML in the table is reported with the same code, EILSEQ; the text of the
    // error tells them apart.
    EXPECT_EQ(std::string(c.error).empty() ? 0 : EILSEQ, out.error);
    // An empty prefix matches any text, so for the cases without a failure it is the check of the
    // code above that counts.
    EXPECT_TRUE(out.errorText.starts_with(c.error)) << out.errorText;
    // Twenty letters in a row would mean that the ten-letter entity had been expanded at least
    // twice.
    EXPECT_EQ(std::string::npos, out.text.find("aaaaaaaaaaaaaaaaaaaa"));
  }
  // Text of its declared encoding comes out in UTF-8.
  EXPECT_NE(std::string::npos,
            Translate("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                      Article("<Article><ArticleTitle>Caf\xE9</ArticleTitle></Article>").substr(22))
                .text.find("TI  - Caf\xC3\xA9\n"));
}

// A gzip file may consist of several members, and the reader has to give their texts joined. The
// failing cases separate a stream that stops too early from one whose bytes are wrong, because the
// user is told different things.
TEST(GzipInputTest, ReadsMembersOneAfterTheOtherAndTellsDamageFromACutEnd) {
  const std::string text = ReadFile(DATA + "efetch-2.xml");
  const std::string packed = Gzip(text);
  std::string damaged = packed;
  // XOR with a value other than zero is certain to change the byte, and the middle of the file
  // lies well inside the compressed data, away from the header and the trailer.
  damaged[damaged.size() / 2] ^= 0x55;
  // The cut takes off 20 bytes. A gzip trailer has 8, the check sum and the length, so some
  // compressed data is lost as well and the text itself stays incomplete. The expected text of the
  // two failing cases is left empty because it is not compared.
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;  // what comes out
    const char* error;     // ErrorText(); empty: none
  } cases[] = {
      {"one member", packed, text, ""},
      {"two members, as cat joins them", packed + Gzip("more\n"), text + "more\n", ""},
      {"padding behind the last member", packed + std::string(100, '\0'), text, ""},
      {"cut short", packed.substr(0, packed.size() - 20), "", "the compressed data ends before"},
      {"damaged", damaged, "", "the compressed data is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryInput bytes(c.bytes);
    GzipInput gzip(bytes);
    std::string out;
    std::string chunk(1000, '\0');
    // The loop stops at any result that is not above zero, which may be the end or a failure;
    // Error() and ErrorText() afterwards tell which. Each read may give fewer bytes than asked, so
    // just the first "got" bytes of the chunk are appended.
    for (long got; (got = gzip.Read(chunk.data(), chunk.size())) > 0;) {
      out.append(chunk, 0, static_cast<std::size_t>(got));
    }
    if (std::string(c.error).empty()) {
      EXPECT_EQ(c.expected, out);
      EXPECT_EQ(0, gzip.Error());
    } else {
      EXPECT_EQ(EILSEQ, gzip.Error());
      EXPECT_TRUE(gzip.ErrorText().starts_with(c.error)) << gzip.ErrorText();
      // A cut stream gives the start of its text; a damaged one may give
      // some wrong bytes before the damage shows (the check sum comes last).
      if (std::string(c.what) == "cut short") {
        // This check is chosen by the name of the case, so renaming the case above would silently
        // drop it. Text that is shorter than the original passes, even empty text, but not a
        // single wrong byte.
        EXPECT_TRUE(text.starts_with(out));
      }
    }
  }
}

// Whole tasks: the same RIS from the plain file, the gzip file and standard
// input, for every Reference Manager version.
class PubmedXmlTaskTest : public ::testing::Test {
 protected:
  // What a test can look at after a task: its outcome, the full contents of the output and log
  // files, the messages the host was given, and the counts. The values are copies, because the
  // state and the host that held them end with Convert().
  struct Run {
    TaskOutcome outcome;
    std::string output, log;
    std::vector<std::string> messages;
    ConversionStats stats;
  };

  // Runs one whole task on a file made for it: the bytes are written under the given name in the
  // test's directory, converted, and the results read back from disk. The name also determines the
  // output path, so two runs whose outputs should stay apart need different names.
  Run Convert(const std::string& name, const std::string& bytes, int rmVersion,
              bool viaStdin = false) {
    const std::string input = dir_ / name;
    WriteFile(input, bytes);
    Settings settings;
    // The extension is added to the full name, so "1.txt" and "1.xml" write to "1.txt.ris" and
    // "1.xml.ris" and do not collide.
    settings.DefOutfile = dir_ / (name + ".ris");
    settings.RMVersion = rmVersion;
    // The settings have to be complete before this call, since the state is made from them.
    TaskState state = MakeTaskState(settings);
    FakeHost host(state);
    int fd = -1;
    // Standard input is stood in for by a descriptor opened on the file just written. The
    // process's own standard input is not touched, and the bytes come from a regular file and not
    // from a pipe.
    if (viaStdin) fd = ::open(input.c_str(), O_RDONLY);
    Run run;
    // With "-" the task gets no file name, so it has to work from the bytes of the descriptor. In
    // the other case the descriptor stays -1 and the path is passed.
    run.outcome = ConvertTask(viaStdin ? "-" : input, state, host, fd).outcome;
    // The descriptor is opened in this function and closed in it, once the task is over.
    if (fd >= 0) ::close(fd);
    // The paths are taken from the state and not put together again from the settings, so the test
    // reads the files the task itself names.
    run.output = ReadFile(state.outputPath);
    run.log = ReadFile(state.logPath);
    run.messages = host.messages;
    run.stats = state.stats;
    return run;
  }

  // GoogleTest builds a new fixture object for each test, so names used in one test cannot meet
  // those of another.
  TempDir dir_;
};

// The plain run is checked in detail and the other two are compared with its output. A fault
// common to all three ways of reading would therefore show in the checks of the plain run, not in
// the comparisons.
TEST_F(PubmedXmlTaskTest, ARealEfetchResponseConvertsAlikeFromXmlGzipAndStandardInput) {
  const std::string xml = ReadFile(DATA + "efetch-2.xml");
  for (int rmVersion : {0, 1, 2, 3}) {
    SCOPED_TRACE(rmVersion);
    const Run plain = Convert("efetch.xml", xml, rmVersion);
    EXPECT_EQ(TASK_DONE, plain.outcome);
    EXPECT_TRUE(plain.messages.empty());
    EXPECT_EQ(2, plain.stats.ReferencesWritten);
    EXPECT_NE(std::string::npos, plain.log.find("with PUBMED XML filter\r\n"));
    // RIS output and log lines end with CR and LF. Matching through the line end makes sure that
    // the value stops there.
    EXPECT_NE(std::string::npos, plain.output.find("AN  - 11748933\r\n"));
    EXPECT_NE(std::string::npos, plain.output.find("DO  - 10.1006/jmre.2001.2429\r\n"));
    const Run gzip = Convert("efetch.xml.gz", Gzip(xml), rmVersion);
    EXPECT_EQ(plain.output, gzip.output);
    // This input is compressed, has a name without an extension and reaches the task as "-", so
    // both the gzip packing and the XML format must be recognised from the content.
    const Run piped = Convert("piped", Gzip(xml), rmVersion, true);
    EXPECT_EQ(plain.output, piped.output);
  }
}

TEST_F(PubmedXmlTaskTest, AGzipFileOfAnyFormatConvertsAsTheFileItHolds) {
  // Blank lines in front of the first record are skipped in the gzip file
  // as in the plain one.
  int run = 0;
  for (const char* name : {"/e2e/ml_today/pubmed-mixed-set.txt", "/e2e/ris_embase/embase.ris",
                           "/e2e/wos_plain/savedrecs.txt"}) {
    SCOPED_TRACE(name);
    // The names in the list contain directories and cannot serve as file names in the test's
    // directory, so the runs are numbered: "1plain.txt" and "1packed.gz", then "2plain.txt" and so
    // on.
    const std::string stem = std::to_string(++run);
    const std::string text = "\r\n\r\n" + ReadFile(std::string(TAGWISE_TEST_DATA) + name);
    // Guards against an empty sample file: the two blank lines in front make 4 bytes on their own,
    // so a comparison with zero would prove nothing.
    ASSERT_GT(text.size(), 100u);
    const Run plain = Convert(stem + "plain.txt", text, 3);
    const Run gzip = Convert(stem + "packed.gz", Gzip(text), 3);
    EXPECT_EQ(TASK_DONE, gzip.outcome);
    // Without this, two runs that both wrote nothing would count as equal.
    EXPECT_GT(plain.stats.ReferencesWritten, 0);
    EXPECT_EQ(plain.output, gzip.output);
    EXPECT_EQ(plain.stats.ReferencesDetected, gzip.stats.ReferencesDetected);
  }
}

TEST_F(PubmedXmlTaskTest, BadXmlKeepsTheReferencesBeforeItAndNamesFileAndLine) {
  const std::string xml = ReadFile(DATA + "efetch-2.xml");
  const std::size_t second = xml.find("<PubmedArticle><MedlineCitation Status=\"PubMed-not");
  // The XML is cut first and compressed afterwards, so the gzip stream is whole and the failure
  // comes from the XML reader behind it. The 500 characters kept of the second record must not
  // make a reference.
  const Run cut = Convert("cut.xml.gz", Gzip(xml.substr(0, second + 500)), 0);
  // A failure while reading does not undo what was converted before it: the outcome reports the
  // failure and the count still shows the one reference.
  EXPECT_EQ(TASK_READ_FAILED, cut.outcome);
  EXPECT_EQ(1, cut.stats.ReferencesWritten);
  // The next check reads messages[0], so the test must stop here if there is none. Exactly one
  // message also means that the failure is not reported twice.
  ASSERT_EQ(1u, cut.messages.size());
  EXPECT_EQ("Cannot read from " + (dir_ / "cut.xml.gz") +
                ": the XML ends at line 4 before the document does (a file cut short?).",
            cut.messages[0]);

  // The fixed part of a gzip header has 10 bytes, so the first 12 still look like a gzip file and
  // the wrong bytes stand behind that start.
  const Run damaged = Convert("damaged.xml.gz", Gzip(xml).substr(0, 12) + "garbage and more", 0);
  // This damage shows before any reference can be read, so the task fails in its setup and not, as
  // above, in the middle of reading.
  EXPECT_EQ(TASK_SETUP_FAILED, damaged.outcome);
  ASSERT_EQ(1u, damaged.messages.size());
  EXPECT_EQ("Cannot read from " + (dir_ / "damaged.xml.gz") + ": the compressed data is damaged.",
            damaged.messages[0]);
}

// A real efetch record of a whole book, whose XML lists no type.
TEST_F(PubmedXmlTaskTest, ARealBookConvertsAsABook) {
  for (int rmVersion : {0, 3}) {
    SCOPED_TRACE(rmVersion);
    const Run run = Convert("book.xml", ReadFile(DATA + "efetch-book.xml"), rmVersion);
    EXPECT_EQ(1, run.stats.ReferencesWritten) << run.log;
    // The lines may come in any order and among others. They are ones that both versions tried
    // here write alike.
    for (const char* line :
         {"TY  - BOOK\r\n", "TI  - Endocrinology: An Integrated Approach\r\n", "AN  - 20821847\r\n",
          "PB  - BIOS Scientific Publishers\r\n", "AU  - Nussey, Stephen\r\n",
          "SN  - 1859962521\r\n", "CY  - Oxford\r\n", "PY  - 2001\r\n"}) {
      EXPECT_NE(std::string::npos, run.output.find(line)) << line << run.output;
    }
  }
}

// A file without a single record is a success and not an unknown format: the XML filter is still
// chosen, the output file is empty, and the deleted numbers are left for the user in the log.
TEST_F(PubmedXmlTaskTest, AnUpdateFileThatOnlyDeletesListsItsPmidsAndReadsNoReference) {
  const Run run = Convert("update.xml",
                          "<?xml version=\"1.0\"?>\n<PubmedArticleSet><DeleteCitation>"
                          "<PMID Version=\"1\">31000001</PMID><PMID Version=\"1\">31000002</PMID>"
                          "</DeleteCitation></PubmedArticleSet>\n",
                          0);
  EXPECT_EQ(TASK_DONE, run.outcome);
  EXPECT_EQ(0, run.stats.ReferencesDetected);
  EXPECT_EQ("", run.output);
  // The three lines are searched as one piece, so the deleted numbers must stand in the order of
  // the file and directly in front of the report.
  EXPECT_NE(std::string::npos,
            run.log.find("Deleted citation: PMID 31000001\r\nDeleted citation: PMID 31000002\r\n"
                         "0 Reference(s) were converted with PUBMED XML filter\r\n"));
}

}  // namespace
}  // namespace tagwise

namespace tagwise {
namespace {

// The RIS of a record read from PubMed XML is the RIS of the same record read
// from its MEDLINE text, field by field and for every Reference Manager
// version. The MEDLINE lines are those of a real export (PMID 37068225, its
// wrapped lines as PubMed wrapped them); the XML holds the same fields in
// efetch's elements.
class XmlAsTextTest : public PubmedXmlTaskTest {
 protected:
  // The entries of a log's last section: what lies between its input path
  // and its report.
  static std::string LogEntries(const std::string& log) {
    // The last header is taken, so that of a log with several sections the latest one is read.
    const std::size_t header = log.rfind("log for input file:\r\n");
    // The marker and its line end are 21 characters, so header + 22 lies within the line that
    // holds the input path, and the next line end closes that line. The path is left out because
    // the two runs being compared read files of different names.
    const std::size_t start = log.find("\r\n", header + 22) + 2;
    // This finds the report by the words behind its number, so the number itself still lies in
    // front of this position.
    const std::size_t report = log.find(" Reference(s) were converted", start);
    // Going back to the line end before the report leaves out its number as well. If nothing was
    // logged, that line end is the one of the path line at start - 2, and the length comes to
    // start - 2 + 2 - start = 0, an empty string.
    return log.substr(start, log.rfind("\r\n", report) + 2 - start);
  }
};

// Each row says the same thing twice, as MEDLINE lines and as XML elements, and both are run
// through the whole task. What is compared is the RIS and the log of the two runs, so neither is
// held against a fixed text: a change that affects both formats alike does not show here.
TEST_F(XmlAsTextTest, EachFieldGivesTheRisOfItsMedlineLinesForEveryVersion) {
  const struct Row {
    const char* what;
    // Each line needs its own line end, the last one too, since rows are joined directly when they
    // form one record.
    const char* text;      // MEDLINE lines
    const char* article;   // inside <Article>
    const char* citation;  // inside <MedlineCitation>, after the article
    const char* data;      // inside <PubmedData>
    // What the row needs when it stands alone and the other rows give in
    // the whole record: MEDLINE lines in front of its own, and elements of
    // the article.
    const char* aloneText = "";
    // Both default to empty, and the row with the source line is the one that sets them. A new row
    // needs them if its XML yields a line that depends on elements of other rows.
    const char* aloneArticle = "";
  } rows[] = {
      {"the journal issue",
       "IS  - 0027-8424 (Print)\nIS  - 0027-8424 (Linking)\nVI  - 120\nIP  - 17\n"
       "DP  - 2023 Apr 25\n",
       "<Journal><ISSN IssnType=\"Print\">0027-8424</ISSN><JournalIssue CitedMedium=\"Internet\">"
       "<Volume>120</Volume><Issue>17</Issue><PubDate><Year>2023</Year><Month>Apr</Month><Day>25"
       "</Day></PubDate></JournalIssue></Journal>",
       "<MedlineJournalInfo><ISSNLinking>0027-8424</ISSNLinking></MedlineJournalInfo>", ""},
      {"title, pages, DOI",
       "TI  - Symbiosis between Cretaceous dinosaurs and feather-feeding beetles.\n"
       "PG  - e2217872120\nLID - 10.1073/pnas.2217872120 [doi]\nLID - e2217872120\n",
       "<ArticleTitle>Symbiosis between Cretaceous dinosaurs and feather-feeding beetles."
       "</ArticleTitle><Pagination><StartPage>e2217872120</StartPage><MedlinePgn>e2217872120"
       "</MedlinePgn></Pagination><ELocationID EIdType=\"doi\" ValidYN=\"Y\">"
       "10.1073/pnas.2217872120</ELocationID>",
       "", ""},
      {"a structured abstract keeps its labels (PMID 35672741 of the export)",
       "AB  - BACKGROUND: In egg-laying amniotes, the developing embryo is tethered to a number \n"
       "      of the extraembryonic membranes including the yolk sac and allantois that deliver \n"
       "      oxygen and nutrients and remove metabolic waste products throughout embryonic \n"
       "      development. Prior to, or soon after hatching, these membranes detach from the \n"
       "      animal leaving a temporary or permanent umbilical scar (umbilicus) equivalent to \n"
       "      the navel or 'belly button' in some placental mammals, including humans. Although \n"
       "      ubiquitous in modern mammals and reptiles (including birds), at least early in \n"
       "      their ontogeny, the umbilicus has not been identified in any pre-Cenozoic \n"
       "      amniote. RESULTS: We report the oldest preserved umbilicus in a fossil amniote \n"
       "      from a ~130-million-year-old early-branching ceratopsian dinosaur, \n"
       "      Psittacosaurus. Under laser-stimulated fluorescence (LSF), the umbilicus is \n"
       "      revealed as an elongate midline structure delimited by a row of paired scales on \n"
       "      the abdomen. The relatively late ontogenetic stage (close to sexual maturity) \n"
       "      estimated for the individual indicates that the umbilicus was probably retained \n"
       "      throughout life. CONCLUSIONS: Unlike most extant reptiles and birds that lose \n"
       "      this scar within days to weeks after hatching, the umbilicus of Psittacosaurus \n"
       "      persisted at least until sexual maturity, similar to some lizards and \n"
       "      crocodylians with which it shares the closest morphological resemblance. This \n"
       "      discovery is the oldest record of an amniote umbilicus and the first in a \n"
       "      non-avian dinosaur. However, given the variability of this structure in extant \n"
       "      reptilian analogues, a persistent umbilical scar may not have been present in all \n"
       "      non-avian dinosaurs.\n"
       "CI  - © 2022. The Author(s).\n",
       "<Abstract><AbstractText Label=\"BACKGROUND\" NlmCategory=\"BACKGROUND\">In egg-laying am"
       "niotes, the developing embryo is tethered to a number of the extraembryonic membranes in"
       "cluding the yolk sac and allantois that deliver oxygen and nutrients and remove metaboli"
       "c waste products throughout embryonic development. Prior to, or soon after hatching, the"
       "se membranes detach from the animal leaving a temporary or permanent umbilical scar (umb"
       "ilicus) equivalent to the navel or 'belly button' in some placental mammals, including h"
       "umans. Although ubiquitous in modern mammals and reptiles (including birds), at least ea"
       "rly in their ontogeny, the umbilicus has not been identified in any pre-Cenozoic amniote"
       ".</AbstractText><AbstractText Label=\"RESULTS\" NlmCategory=\"RESULTS\">We report the ol"
       "dest preserved umbilicus in a fossil amniote from a ~130-million-year-old early-branchin"
       "g ceratopsian dinosaur, Psittacosaurus. Under laser-stimulated fluorescence (LSF), the u"
       "mbilicus is revealed as an elongate midline structure delimited by a row of paired scale"
       "s on the abdomen. The relatively late ontogenetic stage (close to sexual maturity) estim"
       "ated for the individual indicates that the umbilicus was probably retained throughout li"
       "fe.</AbstractText><AbstractText Label=\"CONCLUSIONS\" NlmCategory=\"CONCLUSIONS\">Unlike"
       " most extant reptiles and birds that lose this scar within days to weeks after hatching,"
       " the umbilicus of Psittacosaurus persisted at least until sexual maturity, similar to so"
       "me lizards and crocodylians with which it shares the closest morphological resemblance. "
       "This discovery is the oldest record of an amniote umbilicus and the first in a non-avian"
       " dinosaur. However, given the variability of this structure in extant reptilian analogue"
       "s, a persistent umbilical scar may not have been present in all non-avian dinosaurs.</Ab"
       "stractText><CopyrightInformation>© 2022. The Author(s).</CopyrightInformation></Abstract"
       ">",
       "", ""},
      {"authors with ORCIDs and wrapped affiliations",
       "FAU - Peñalver, Enrique\nAU  - Peñalver E\nAUID- ORCID: 0000-0001-8312-6087\n"
       "AD  - Centro Nacional Instituto Geológico y Minero de España, Consejo Superior de \n"
       "      Investigaciones Científicas, Valencia 46004, Spain.\n"
       "FAU - Peris, David\nAU  - Peris D\nAUID- ORCID: 0000-0003-4074-7400\n"
       "AD  - Departament de Dinàmica de la Terra i de l'Oceà, Facultat de Ciències de la \n"
       "      Terra, Universitat de Barcelona, Barcelona 08028, Spain.\n"
       "AD  - Institut de Recerca de la Biodiversitat, Universitat de Barcelona, Barcelona \n"
       "      08028, Spain.\n",
       "<AuthorList CompleteYN=\"Y\"><Author ValidYN=\"Y\"><LastName>Peñalver</LastName>"
       "<ForeName>Enrique</ForeName><Initials>E</Initials><Identifier Source=\"ORCID\">"
       "0000-0001-8312-6087</Identifier><AffiliationInfo><Affiliation>Centro Nacional Instituto "
       "Geológico y Minero de España, Consejo Superior de Investigaciones Científicas, Valencia "
       "46004, Spain.</Affiliation></AffiliationInfo></Author><Author ValidYN=\"Y\"><LastName>"
       "Peris</LastName><ForeName>David</ForeName><Initials>D</Initials><Identifier "
       "Source=\"ORCID\">0000-0003-4074-7400</Identifier><AffiliationInfo><Affiliation>"
       "Departament de Dinàmica de la Terra i de l'Oceà, Facultat de Ciències de la Terra, "
       "Universitat de Barcelona, Barcelona 08028, Spain.</Affiliation></AffiliationInfo>"
       "<AffiliationInfo><Affiliation>Institut de Recerca de la Biodiversitat, Universitat de "
       "Barcelona, Barcelona 08028, Spain.</Affiliation></AffiliationInfo></Author></AuthorList>",
       "", ""},
      {"language, types, the electronic date",
       "LA  - eng\nPT  - Journal Article\nPT  - Research Support, Non-U.S. Gov't\n"
       "DEP - 20230417\n",
       "<Language>eng</Language><PublicationTypeList><PublicationType UI=\"D016428\">Journal "
       "Article</PublicationType><PublicationType UI=\"D013485\">Research Support, Non-U.S. "
       "Gov't</PublicationType></PublicationTypeList><ArticleDate DateType=\"Electronic\"><Year>"
       "2023</Year><Month>04</Month><Day>17</Day></ArticleDate>",
       "", ""},
      {"the journal, its subset, a comment",
       "PL  - United States\nTA  - Proc Natl Acad Sci U S A\n"
       "JT  - Proceedings of the National Academy of Sciences of the United States of America\n"
       "JID - 7505876\nSB  - IM\n"
       "CIN - Nature. 2023 Apr;616(7958):632. doi: 10.1038/d41586-023-01282-9. PMID: 37081273\n",
       "<Journal><Title>Proceedings of the National Academy of Sciences of the United States of "
       "America</Title></Journal>",
       "<MedlineJournalInfo><Country>United States</Country><MedlineTA>Proc Natl Acad Sci U S A"
       "</MedlineTA><NlmUniqueID>7505876</NlmUniqueID></MedlineJournalInfo><CitationSubset>IM"
       "</CitationSubset><CommentsCorrectionsList><CommentsCorrections RefType=\"CommentIn\">"
       "<RefSource>Nature. 2023 Apr;616(7958):632. doi: 10.1038/d41586-023-01282-9</RefSource>"
       "<PMID Version=\"1\">37081273</PMID></CommentsCorrections></CommentsCorrectionsList>",
       ""},
      {"MeSH headings",
       "MH  - Animals\nMH  - *Dinosaurs/anatomy & histology\nMH  - Feathers/anatomy & histology\n"
       "MH  - *Coleoptera\nMH  - Symbiosis\n",
       "",
       "<MeshHeadingList><MeshHeading><DescriptorName UI=\"D000818\" MajorTopicYN=\"N\">Animals"
       "</DescriptorName></MeshHeading><MeshHeading><DescriptorName UI=\"D004165\" "
       "MajorTopicYN=\"Y\">Dinosaurs</DescriptorName><QualifierName UI=\"Q000033\" "
       "MajorTopicYN=\"N\">anatomy &amp; histology</QualifierName></MeshHeading><MeshHeading>"
       "<DescriptorName UI=\"D005249\" MajorTopicYN=\"N\">Feathers</DescriptorName><QualifierName "
       "UI=\"Q000033\" MajorTopicYN=\"N\">anatomy &amp; histology</QualifierName></MeshHeading>"
       "<MeshHeading><DescriptorName UI=\"D003064\" MajorTopicYN=\"Y\">Coleoptera</DescriptorName>"
       "</MeshHeading><MeshHeading><DescriptorName UI=\"D013559\" MajorTopicYN=\"N\">Symbiosis"
       "</DescriptorName></MeshHeading></MeshHeadingList>",
       ""},
      {"PMCID and keywords",
       "PMC - PMC10151472\nOTO - NOTNLM\nOT  - Cretaceous\nOT  - amber\n"
       "OT  - arthropod-dinosaur interaction\n",
       "",
       "<KeywordList Owner=\"NOTNLM\"><Keyword MajorTopicYN=\"N\">Cretaceous</Keyword><Keyword "
       "MajorTopicYN=\"N\">amber</Keyword><Keyword MajorTopicYN=\"N\">arthropod-dinosaur "
       "interaction</Keyword></KeywordList>",
       "<ArticleIdList><ArticleId IdType=\"pmc\">PMC10151472</ArticleId></ArticleIdList>"},
      {"identifiers and the source",
       "AID - 202217872 [pii]\nAID - 10.1073/pnas.2217872120 [doi]\nPST - ppublish\n"
       "SO  - Proc Natl Acad Sci U S A. 2023 Apr 25;120(17):e2217872120. doi: \n"
       "      10.1073/pnas.2217872120. Epub 2023 Apr 17.\n",
       "<ArticleDate DateType=\"Electronic\"><Year>2023</Year><Month>04</Month><Day>17</Day>"
       "</ArticleDate>",
       "<MedlineJournalInfo><MedlineTA>Proc Natl Acad Sci U S A</MedlineTA></MedlineJournalInfo>",
       "<PublicationStatus>ppublish</PublicationStatus><ArticleIdList><ArticleId "
       "IdType=\"pubmed\">37068225</ArticleId><ArticleId IdType=\"pii\">202217872</ArticleId>"
       "<ArticleId IdType=\"doi\">10.1073/pnas.2217872120</ArticleId></ArticleIdList>",
       // The XML's source line is made of the journal, the issue and the
       // pages, which the MEDLINE text then holds too.
       "VI  - 120\nIP  - 17\nDP  - 2023 Apr 25\nPG  - e2217872120\nTA  - Proc Natl Acad Sci U S "
       "A\n",
       "<Journal><JournalIssue><Volume>120</Volume><Issue>17</Issue><PubDate><Year>2023</Year>"
       "<Month>Apr</Month><Day>25</Day></PubDate></JournalIssue></Journal><Pagination>"
       "<MedlinePgn>e2217872120</MedlinePgn></Pagination>"},
  };
  // The three opening lines must agree with the PMID, Owner and Status written by xmlOf below, or
  // the two forms would not describe the same record. The last line end makes the empty line that
  // closes the record.
  const auto textOf = [](const std::string& lines) {
    return "PMID- 37068225\nOWN - NLM\nSTAT- MEDLINE\n" + lines + "\n";
  };
  // The fragments go in where efetch has them: inside Article, behind it within MedlineCitation,
  // and inside PubmedData.
  const auto xmlOf = [](const std::string& article, const std::string& citation,
                        const std::string& data) {
    return "<?xml version=\"1.0\" ?>\n<PubmedArticleSet><PubmedArticle><MedlineCitation "
           "Status=\"MEDLINE\" Owner=\"NLM\"><PMID Version=\"1\">37068225</PMID><Article "
           "PubModel=\"Print-Electronic\">" +
           article + "</Article>" + citation + "</MedlineCitation><PubmedData>" + data +
           "</PubmedData></PubmedArticle></PubmedArticleSet>\n";
  };
  // Each row alone, then all of them in one record.
  struct Case {
    std::string what, text, article, citation, data;
  };
  std::vector<Case> cases;
  // The additions for rows standing alone are left out of the whole record, as the other rows
  // supply them and the MEDLINE fields would appear twice. The joined XML still repeats some
  // containers: Journal and ArticleDate twice, MedlineJournalInfo three times. The comparison
  // holds only if the translation brings their contents together.
  Case whole{"all rows in one record", "", "", "", ""};
  for (const Row& row : rows) {
    // The additions come first, so the journal, issue and page fields stand in front of the source
    // line, as they do in a full record.
    cases.push_back({row.what, std::string(row.aloneText) + row.text,
                     std::string(row.aloneArticle) + row.article, row.citation, row.data});
    whole.text += row.text;
    whole.article += row.article;
    whole.citation += row.citation;
    whole.data += row.data;
  }
  cases.push_back(whole);
  int run = 0;
  // Nine rows and the whole record make 10 cases, and four versions of each make 40 pairs of runs.
  for (const Case& row : cases) {
    for (int rmVersion : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << row.what << ", RMVersion " << rmVersion);
      // The running number keeps the files of all pairs apart; within a pair the extension does.
      const std::string name = "37068225-" + std::to_string(++run);
      const Run text = Convert(name + ".txt", textOf(row.text), rmVersion);
      const Run xml = Convert(name + ".xml", xmlOf(row.article, row.citation, row.data), rmVersion);
      // The log shows that the two runs really went through different filters. Equal output from
      // one filter used twice would prove nothing.
      EXPECT_TRUE(text.log.find("with MEDLINE filter") != std::string::npos) << text.log;
      EXPECT_TRUE(xml.log.find("with PUBMED XML filter") != std::string::npos) << xml.log;
      EXPECT_EQ(text.output, xml.output);
      EXPECT_EQ(text.stats.ReferencesWritten, xml.stats.ReferencesWritten);
      // A record that lacks a required field is logged with its RIS lines:
      // those must be the same too.
      EXPECT_EQ(LogEntries(text.log), LogEntries(xml.log));
    }
  }
}

// A real pair: the same seven records saved from PubMed at one time as XML
// and as MEDLINE text (pubmed-pair.xml, pubmed-pair.txt). The text of 2018
// writes three characters of the XML otherwise: it drops "⩾" (PMID 30037276),
// spells "γ" as "gamma" (30034368) and "©" as "(c)" (30036691).
std::string AsTheTextOf2018Writes(std::string text) {
  // The order matters: the sign with a blank behind it is removed first, so "⩾ 5" becomes "5".
  // With the bare sign first, a stray blank would stay and the comparison would fail.
  const struct {
    std::string_view from, to;
  } spelled[] = {{"⩾ ", ""}, {"⩾", ""}, {"γ", "gamma"}, {"©", "(c)"}};
  for (const auto& s : spelled) {
    // Each search starts again at the front of the text and ends when the spelling is gone. It
    // comes to an end because no replacement contains what it replaces; a new pair that broke this
    // would loop for ever.
    for (std::size_t at; (at = text.find(s.from)) != std::string::npos;) {
      text.replace(at, s.from.size(), s.to);
    }
  }
  return text;
}

// The fields of MEDLINE records by PMID and tag, each value on one line with
// its runs of blanks collapsed, as a reader joins a wrapped value.
using MedlineFields = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
MedlineFields FieldsOf(const std::string& text) {
  MedlineFields fields;
  // The fields of the record being read, kept in the order of their lines: the first must be the
  // PMID, whose value becomes the key, and the last is the one that a wrapped line continues.
  std::vector<std::pair<std::string, std::string>> record;
  // Closes the current record. With no fields collected it adds nothing, so several blank lines in
  // a row, or blank lines at the start, do no harm. A second record with the same PMID would
  // replace the first.
  const auto flush = [&] {
    std::map<std::string, std::vector<std::string>> tags;
    // A tag that occurs several times, such as AU or MH, keeps its values in the order of the
    // lines; the order between different tags is lost here.
    for (const auto& [tag, value] : record) tags[tag].push_back(CollapsedXmlText(value));
    if (!record.empty()) fields[record.front().second] = tags;
    record.clear();
  };
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The carriage return has to go before the test for a blank line, or the blank lines of a CR
    // LF file would not end a record.
    if (line.ends_with('\r')) line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush();
    } else if (line.starts_with("      ") && !record.empty()) {
      // The continuation is added with its indentation. The blanks pile up at the seam, and flush
      // collapses them to one, so "a number " and "      of the" give "a number of the".
      record.back().second += " " + line;
    } else {
      // A line has its tag in the first four columns, then a dash and a blank, and its value from
      // the seventh on: "TI  - Time lapse." gives "TI  ", trimmed to "TI", and "Time lapse.".
      std::string tag = line.substr(0, 4);
      tag.erase(tag.find_last_not_of(' ') + 1);
      // A line with a tag and nothing behind it gives an empty value. The test of the length keeps
      // substr from being called with a start beyond the end, which would throw.
      record.emplace_back(tag, line.size() > 6 ? line.substr(6) : "");
    }
  }
  // The last record may end with the file and not with a blank line.
  flush();
  return fields;
}

// Fields are compared by tag, so the order of values within a tag counts and that between tags
// does not. The XML side alone is respelled, since it has the characters that the text writes
// otherwise.
TEST(PubmedXmlTest, ARealPairHoldsTheSameFieldsInBothForms) {
  const MedlineFields xml =
      FieldsOf(AsTheTextOf2018Writes(Translate(ReadFile(DATA + "pubmed-pair.xml"), 4096).text));
  MedlineFields text = FieldsOf(ReadFile(DATA + "pubmed-pair.txt"));
  // Checks the sample itself first: were nothing read from it, the loop below would run zero times
  // and pass.
  ASSERT_EQ(7u, text.size());
  for (auto& [pmid, tags] : text) {
    SCOPED_TRACE(pmid);
    // What the XML does not hold as the text does (the conflict of interest
    // and the dates of the record's history), none of which goes to RIS.
    for (const char* tag : {"COIS", "EDAT", "MHDA", "CRDT", "PHST"}) tags.erase(tag);
    // at() below would throw for a PMID that is absent, so the test stops here with the PMID in
    // its trace.
    ASSERT_TRUE(xml.contains(pmid));
    // A copy, from which each compared tag is struck off; what remains at the end is what the text
    // does not have.
    std::map<std::string, std::vector<std::string>> translated = xml.at(pmid);
    for (const auto& [tag, values] : tags) {
      // For a tag that the XML lacks, the index operator yields an empty list, so the check fails
      // and prints the missing values while the loop goes on.
      EXPECT_EQ(values, translated[tag]) << tag;
      translated.erase(tag);
    }
    // Without this, lines that the translation makes up would go unnoticed, because the loop above
    // starts from the tags of the text.
    for (const auto& [tag, values] : translated) ADD_FAILURE() << "only in the XML: " << tag;
  }
  // Each PMID of the text was found in the XML, so equal counts mean that the XML has no further
  // record.
  EXPECT_EQ(text.size(), xml.size());
}

TEST_F(XmlAsTextTest, ARealPairGivesTheSameRisForEveryVersion) {
  const std::string xml = ReadFile(DATA + "pubmed-pair.xml");
  const std::string text = ReadFile(DATA + "pubmed-pair.txt");
  for (int rmVersion : {0, 1, 2, 3}) {
    SCOPED_TRACE(rmVersion);
    const std::string stem = "pair-" + std::to_string(rmVersion);
    const Run fromXml = Convert(stem + ".xml", xml, rmVersion);
    const Run fromText = Convert(stem + ".txt", text, rmVersion);
    EXPECT_NE(std::string::npos, fromXml.log.find("with PUBMED XML filter")) << fromXml.log;
    EXPECT_NE(std::string::npos, fromText.log.find("with MEDLINE filter")) << fromText.log;
    EXPECT_EQ(7, fromXml.stats.ReferencesWritten);
    EXPECT_EQ(7, fromText.stats.ReferencesWritten);
    // The whole files are compared, so here the order of the references and of their lines counts
    // too. The respelling is applied to the finished RIS, not to the XML that goes in, so the task
    // reads the file just as it was saved.
    EXPECT_EQ(fromText.output, AsTheTextOf2018Writes(fromXml.output));
    // The log entries are compared without any respelling, so they have to agree as they were
    // written.
    EXPECT_EQ(LogEntries(fromText.log), LogEntries(fromXml.log));
  }
}

}  // namespace
}  // namespace tagwise
