#include "engine/reference_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "core/reference.h"
#include "engine/lamp_input.h"

namespace tagwise {
namespace {

using Fields = std::vector<std::pair<std::string, long>>;

// Every field of text with its result, as the task's loop would take them.
Fields ReadAll(const std::string& text, SourceType source, std::size_t blockSize = 32767) {
  MemoryInput input(text);
  ReferenceReader reader(input, source, blockSize);
  Fields fields;
  std::string field;
  for (;;) {
    const long result = reader.ReadReference(field);
    fields.emplace_back(field, result);
    if (result == READ_END_OF_INPUT) return fields;
  }
}

const std::string kThreeReferences =
    "TI  - One\r\nAU  - A\r\n\r\nTI  - Two\r\nAU  - B\r\n\r\nTI  - Three\r\nAU  - C";

TEST(ReferenceReaderTest, ReferencesEndAtEmptyLinesAndTheInputEndsTheLastLine) {
  const Fields expected = {{"TI  - One", 9},    {"AU  - A", READ_END_OF_REFERENCE},
                           {"TI  - Two", 9},    {"AU  - B", READ_END_OF_REFERENCE},
                           {"TI  - Three", 11}, {"AU  - C", READ_END_OF_INPUT}};
  const struct {
    const char* name;
    std::string text;
  } kCases[] = {
      {"no final line end", kThreeReferences},
      {"final line end", kThreeReferences + "\r\n"},
      {"final empty line", kThreeReferences + "\r\n\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expected, ReadAll(c.text, SRC_PUBMED));
  }
}

TEST(ReferenceReaderTest, LineEndsAndContinuations) {
  const struct {
    const char* name;
    SourceType source;
    std::string text;
    Fields expected;
  } kCases[] = {
      {"PubMed keeps one blank of an indented line",
       SRC_PUBMED,
       "AB  - first part\r\n      second part\r\n",
       {{"AB  - first part second part", READ_END_OF_INPUT}}},
      {"Knowledge Finder joins directly",
       SRC_KNOWLEDGE_FINDER,
       "AB  - first part\r\n      second part\r\n",
       {{"AB  - first partsecond part", READ_END_OF_INPUT}}},
      {"a single blank of indentation is not kept",
       SRC_PUBMED,
       "AB  - a\r\n b\r\n",
       {{"AB  - ab", READ_END_OF_INPUT}}},
      {"an empty line before an indented line does not end the reference",
       SRC_PUBMED,
       "AB  - a\r\n\r\n   b\r\nTI  - t\r\n",
       {{"AB  - a b", 9}, {"TI  - t", READ_END_OF_INPUT}}},
      {"PMID- starts a field, a three-letter tag does not",
       SRC_PUBMED,
       "TI  - t\r\nPMID- 1\r\nFAU - Smith, John\r\nAU  - Smith J\r\n",
       {{"TI  - t", 7}, {"PMID- 1FAU - Smith, John", 24}, {"AU  - Smith J", READ_END_OF_INPUT}}},
      {"LF only: an empty line ends the reference",
       SRC_PUBMED,
       "TI  - a\nAU  - b\n\nTI  - c\n\n",
       {{"TI  - a", 7}, {"AU  - b", READ_END_OF_REFERENCE}, {"TI  - c", READ_END_OF_INPUT}}},
      {"LF only: a line of blanks does not end the reference",
       SRC_KNOWLEDGE_FINDER,
       "TI  - a\n   \nAU  - b\n",
       {{"TI  - a", 7}, {"AU  - b", READ_END_OF_INPUT}}},
      {"CR only: an empty line ends the reference",
       SRC_PUBMED,
       "TI  - a\rAU  - b\r\rTI  - c\r",
       {{"TI  - a", 7}, {"AU  - b", READ_END_OF_REFERENCE}, {"TI  - c", READ_END_OF_INPUT}}},
      {"LF CR: every line ends a reference",
       SRC_PUBMED,
       "TI  - a\n\rAU  - b\n\r",
       {{"TI  - a", READ_END_OF_REFERENCE}, {"AU  - b", READ_END_OF_INPUT}}},
      {"a line of blanks does not end the reference",
       SRC_KNOWLEDGE_FINDER,
       "TI  - a\r\n   \r\nAU  - b\r\n",
       {{"TI  - a", 7}, {"AU  - b", READ_END_OF_INPUT}}},
      {"an empty first line is an empty first reference",
       SRC_PUBMED,
       "\r\nTI  - a\r\n",
       {{"", READ_END_OF_REFERENCE}, {"TI  - a", READ_END_OF_INPUT}}},
      {"zero bytes are read as blanks",
       SRC_PUBMED,
       std::string("TI  - a\0b\r\n", 11),
       {{"TI  - a b", READ_END_OF_INPUT}}},
      {"blanks after the last line end stay as one blank",
       SRC_PUBMED,
       "TI  - a\r\n   ",
       {{"TI  - a ", READ_END_OF_INPUT}}},
      {"empty input", SRC_PUBMED, "", {{"", READ_END_OF_INPUT}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ReadAll(c.text, c.source));
  }
}

TEST(ReferenceReaderTest, TodaysMedlineFormat) {
  const Fields kTwo = {{"PMID- 1", 7},
                       {"TI  - A title that wraps onto a second line.", 44},
                       {"FAU - Smith, John A", 19},
                       {"AU  - Smith JA", READ_END_OF_REFERENCE},
                       {"PMID- 2", 7},
                       {"STAT- MEDLINE", READ_END_OF_INPUT}};
  const std::string lines[] = {"PMID- 1",
                               "TI  - A title that wraps onto ",
                               "      a second line.",
                               "FAU - Smith, John A",
                               "AU  - Smith JA",
                               "",
                               "PMID- 2",
                               "STAT- MEDLINE"};
  for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    SCOPED_TRACE(testing::PrintToString(lineEnd));
    EXPECT_EQ(kTwo, ReadAll(text, SRC_MEDLINE));
    EXPECT_EQ(kTwo, ReadAll(text + lineEnd + lineEnd, SRC_MEDLINE));
    for (const std::size_t blockSize : {1, 2, 7})
      EXPECT_EQ(kTwo, ReadAll(text, SRC_MEDLINE, blockSize));
  }
  const struct {
    std::string text;
    Fields expected;
  } kCases[] = {
      {"AB  - one\n  two  \nxyz - three\n", {{"AB  - one two xyz - three", READ_END_OF_INPUT}}},
      {"AB  - one\n   \nTI  - two", {{"AB  - one", 0}, {"TI  - two", READ_END_OF_INPUT}}},
      {"LID - 10.1/x [doi]\nAID - 10.1/x [doi]",
       {{"LID - 10.1/x [doi]", 18}, {"AID - 10.1/x [doi]", READ_END_OF_INPUT}}},
      // ERIC writes its four-letter tags with a blank before the dash: each
      // is a field of its own, in the column of the other four-letter tags.
      {"AB  - When developing a test.\r\nISSN - EISSN-2375-5636\r\nLA  - English\r\n",
       {{"AB  - When developing a test.", 29},
        {"ISSN- EISSN-2375-5636", 21},
        {"LA  - English", READ_END_OF_INPUT}}},
      {"ISBN - 979-8-2098-8762-1\r\nISSN - EISSN-\r\n",
       {{"ISBN- 979-8-2098-8762-1", 23}, {"ISSN- EISSN-", READ_END_OF_INPUT}}},
      // Only a column of four capitals is one: an indented line, or "Abcd - ",
      // goes on the field before it.
      {"AB  - one\n      ISSN - two\nAbcd - three\n",
       {{"AB  - one ISSN - two Abcd - three", READ_END_OF_INPUT}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ReadAll(c.text, SRC_MEDLINE));
    for (const std::size_t blockSize : {1, 3, 7}) {
      EXPECT_EQ(c.expected, ReadAll(c.text, SRC_MEDLINE, blockSize));
    }
  }
}

TEST(ReferenceReaderTest, BlockSizeDoesNotChangeTheFields) {
  std::string big;
  for (int i = 0; i < 400; ++i) {
    big += "PMID- " + std::to_string(i) + "\r\nTI  - A title that goes on\r\n      and on\r\n";
    big += "AU  - Smith JA\r\nXYZ - joined\r\n\r\n";
  }
  const std::string kInputs[] = {
      kThreeReferences,
      big,
      "TI  - a\n\rAU  - b\r\n\r\n   c\r\rTI  - d\n\r\nAU  - e",
      std::string(40000, 'x') + "\r\nTI  - after a long line\r\n",
  };
  for (const std::string& text : kInputs) {
    for (const SourceType source : {SRC_PUBMED, SRC_KNOWLEDGE_FINDER}) {
      const Fields expected = ReadAll(text, source, 1 << 20);
      for (const std::size_t blockSize : {1, 2, 7, 32767}) {
        SCOPED_TRACE(blockSize);
        EXPECT_EQ(expected, ReadAll(text, source, blockSize));
      }
    }
  }
}

// The fields of text given whole where it stands (PrimeWhole), as a
// worker reads a block; the memory, handed back, holds text with its zero
// bytes made blanks, every byte where it stood.
Fields ReadWhole(const std::string& text, SourceType source, int error, int& readError) {
  std::vector<char> memory(text.begin(), text.end());
  memory.resize(text.size() + 5, 'z');  // room behind the text is never read
  MemoryInput none("");
  ReferenceReader reader(none, source, 1);
  reader.PrimeWhole(memory, text.size(), error);
  Fields fields;
  std::string field;
  for (;;) {
    const long result = reader.ReadReference(field);
    fields.emplace_back(field, result);
    if (result == READ_END_OF_INPUT) break;
  }
  readError = reader.ReadError();
  reader.SwapBuffer(memory);
  std::string blanked = text;
  for (char& c : blanked) {
    if (c == '\0') c = ' ';
  }
  EXPECT_EQ(blanked + "zzzzz", std::string(memory.begin(), memory.end()));
  return fields;
}

TEST(ReferenceReaderTest, AnInputGivenWholeReadsAsTheSameInputReadInBlocks) {
  const char kZeroBytes[] = "TI  - zero\0bytes\r\n\0\0\r\nAU  - X\r\n";
  const std::string kInputs[] = {
      kThreeReferences,
      "TI  - a\n\rAU  - b\r\n\r\n   c\r\rTI  - d\n\r\nAU  - e",
      std::string(kZeroBytes, sizeof kZeroBytes - 1),
      "TI  - ends in a look-ahead\r\nAU",
      "",
  };
  for (const std::string& text : kInputs) {
    for (const SourceType source : {SRC_PUBMED, SRC_MEDLINE, SRC_KNOWLEDGE_FINDER}) {
      SCOPED_TRACE(text);
      int readError = -1;
      EXPECT_EQ(ReadAll(text, source, 7), ReadWhole(text, source, 0, readError));
      EXPECT_EQ(0, readError);
      // A read failure behind the bytes is the reader's failure at their end.
      ReadWhole(text, source, EIO, readError);
      EXPECT_EQ(EIO, readError);
    }
  }
}

TEST(ReferenceReaderTest, AFieldOverTheCapIsCutAndTheNextFieldIsWhole) {
  const std::string text =
      "AB  - " + std::string(FIELD_MAX_LENGTH + 100, 'a') + "\r\nTI  - next\r\n";
  MemoryInput input(text);
  ReferenceReader reader(input, SRC_PUBMED, 4096);
  std::string field;
  EXPECT_GT(reader.ReadReference(field), 0);
  EXPECT_TRUE(reader.FieldWasCut());
  EXPECT_EQ(FIELD_MAX_LENGTH, field.size());
  EXPECT_EQ(READ_END_OF_INPUT, reader.ReadReference(field));
  EXPECT_FALSE(reader.FieldWasCut());
  EXPECT_EQ("TI  - next", field);
}

TEST(ReferenceReaderTest, TheLampTurnsRedAroundEveryRead) {
  struct LampHost : Host {
    void PumpMessage() override {}
    void ShowTaskMessage(std::string_view) override {}
    void RepaintStatus(const StatusDisplay&) override {}
    void RepaintIndicator(const StatusDisplay& s) override { lamps.push_back(s.inputIdle); }
    std::vector<bool> lamps;
  } host;
  StatusDisplay status;
  MemoryInput memory("TI  - a\r\n");
  LampInput input(memory, status, host);
  ReferenceReader reader(input, SRC_PUBMED, 4);
  std::string field;
  while (reader.ReadReference(field) != READ_END_OF_INPUT) {
  }
  ASSERT_FALSE(host.lamps.empty());
  EXPECT_EQ(0u, host.lamps.size() % 2);
  for (std::size_t i = 0; i < host.lamps.size(); ++i) EXPECT_EQ(i % 2 == 1, host.lamps[i]);
  EXPECT_TRUE(status.inputIdle);
}

}  // namespace
}  // namespace tagwise

namespace tagwise {
namespace {

// Today's exports: records framed by their own lines, whatever stands
// between them, every field as "XX  - value". The lines are those of real
// exports (Ovid's RIS of ERIC, Cochrane CENTRAL, Web of Science, Ovid
// tagged text), cut short.
// A field with more of its reference behind it: the result is its length.
constexpr long MORE = 1;

TEST(ReferenceReaderTest, ExportRecordsAreFramedByTheirOwnLines) {
  const struct {
    const char* name;
    SourceType source;
    std::string text;
    Fields expected;
  } kCases[] = {
      {"RIS records end at ER without an empty line between them",
       SRC_RIS,
       "TY  - JOUR\nTI  - One\nER  - \nTY  - JOUR\nTI  - Two\nER  - \n",
       {{"TY  - JOUR", MORE},
        {"TI  - One", MORE},
        {"ER  - ", READ_END_OF_REFERENCE},
        {"TY  - JOUR", MORE},
        {"TI  - Two", MORE},
        {"ER  - ", READ_END_OF_INPUT}}},
      {"Ovid's numbering lines and blank lines between RIS records are no records",
       SRC_RIS,
       "6. \nTY  - JOUR\nT1  - One\nER  -  \n\n \n\n47. \nTY  - JOUR\nT1  - Two\nER  -  \n\n \n\n",
       {{"TY  - JOUR", MORE},
        {"T1  - One", MORE},
        {"ER  - ", READ_END_OF_REFERENCE},
        {"TY  - JOUR", MORE},
        {"T1  - Two", MORE},
        {"ER  - ", READ_END_OF_INPUT}}},
      {"Cochrane's header block before a record, and its wide column",
       SRC_RIS,
       "Record #4 of 18\nProvider: John Wiley & Sons, Ltd.\nContent: text/plain; "
       "charset=\"UTF-8\"\n\nTY  -  JOUR\nAN  -  CN-02677909\nER  -  \n\n\n",
       {{"TY  - JOUR", MORE}, {"AN  - CN-02677909", MORE}, {"ER  - ", READ_END_OF_INPUT}}},
      {"an RIS line without a tag continues its field",
       SRC_RIS,
       "TY  - JOUR\r\nN1  - Times Cited:  1\r\nTotal Times Cited:  1\r\nAB  - One.\r\n   Two.\r\n"
       "ER  -",
       {{"TY  - JOUR", MORE},
        {"N1  - Times Cited:  1 Total Times Cited:  1", MORE},
        {"AB  - One. Two.", MORE},
        {"ER  - ", READ_END_OF_INPUT}}},
      {"EndNote's further values of a list field, each on a line without a tag",
       SRC_RIS,
       "TY  - JOUR\nDB  - Embase\nMedline\nKW  - article\nUpper Jurassic\nN1  - L2030246463\n"
       "2024-06-24\nSN  - 1932-8494\n1932-8486\nER  - \n",
       {{"TY  - JOUR", MORE},
        {"DB  - Embase", MORE},
        {"DB  - Medline", MORE},
        {"KW  - article", MORE},
        {"KW  - Upper Jurassic", MORE},
        {"N1  - L2030246463 2024-06-24", MORE},
        {"SN  - 1932-8494", MORE},
        {"SN  - 1932-8486", MORE},
        {"ER  - ", READ_END_OF_INPUT}}},
      {"an RIS record without its end line ends at the next type line",
       SRC_RIS,
       "TY  - JOUR\nTI  - One\n\nTY  - BOOK\nTI  - Two\n",
       {{"TY  - JOUR", MORE},
        {"TI  - One", READ_END_OF_REFERENCE},
        {"TY  - BOOK", MORE},
        {"TI  - Two", READ_END_OF_INPUT}}},
      {"Web of Science: header and end of file are no records, a name per line",
       SRC_WOS,
       "FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nAU Hsu, JP\n   Huang, CH\n"
       "TI Gel electrophoresis: Importance of concentration-dependent permittivity\n"
       "   and double-layer polarization\nER\n\nPT J\nAU Cha, S\nER\n\nEF",
       {{"PT  - J", MORE},
        {"AU  - Hsu, JP", MORE},
        {"AU  - Huang, CH", MORE},
        {"TI  - Gel electrophoresis: Importance of concentration-dependent permittivity and "
         "double-layer polarization",
         MORE},
        {"ER  - ", READ_END_OF_REFERENCE},
        {"PT  - J", MORE},
        {"AU  - Cha, S", MORE},
        {"ER  - ", READ_END_OF_INPUT}}},
      {"Ovid: a numbering line begins a record, an empty line before an indented line does not",
       SRC_OVID,
       "<718. >\r\nVN  - Ovid Technologies\r\nDE  - Metazoa: keys.\r\n\r\n      Pisces: care.\r\n"
       "YR  - 2005\r\n\r\n<1317. >\r\nVN  - Ovid Technologies\r\nTI  - Two\r\n\r\n\r\n",
       {{"VN  - Ovid Technologies", MORE},
        {"DE  - Metazoa: keys. Pisces: care.", MORE},
        {"YR  - 2005", READ_END_OF_REFERENCE},
        {"VN  - Ovid Technologies", MORE},
        {"TI  - Two", READ_END_OF_INPUT}}},
      {"Ovid: each affiliation on a line of its own",
       SRC_OVID,
       "<3001. >\nVN  - Ovid Technologies\nIN  - (Behan, Rubbo) Southampton, United Kingdom\n"
       "      (Behan, Galvin) Cork, Ireland\nYR  - 2018\n",
       {{"VN  - Ovid Technologies", MORE},
        {"IN  - (Behan, Rubbo) Southampton, United Kingdom", MORE},
        {"IN  - (Behan, Galvin) Cork, Ireland", MORE},
        {"YR  - 2018", READ_END_OF_INPUT}}},
      {"Ovid without numbers: an empty line before a tag line parts the records",
       SRC_OVID,
       "VN  - Ovid Technologies\nTI  - One\n\nVN  - Ovid Technologies\nTI  - Two\n",
       {{"VN  - Ovid Technologies", MORE},
        {"TI  - One", READ_END_OF_REFERENCE},
        {"VN  - Ovid Technologies", MORE},
        {"TI  - Two", READ_END_OF_INPUT}}},
      {"an export without a record gives one empty field",
       SRC_WOS,
       "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n",
       {{"", READ_END_OF_INPUT}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fields expected = c.expected;
    for (auto& [field, result] : expected) {
      if (result == MORE) result = static_cast<long>(field.size());
    }
    for (std::size_t blockSize : {1, 2, 7, 32767}) {
      SCOPED_TRACE(blockSize);
      EXPECT_EQ(expected, ReadAll(c.text, c.source, blockSize));
    }
  }
}

}  // namespace
}  // namespace tagwise
