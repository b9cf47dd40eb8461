// PubMed XML (E-utilities' efetch, the annual baseline and its update
// files) read as the MEDLINE text that PubMed writes for the same records,
// so that the MEDLINE filter converts both alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reference_reader.h"
#include "engine/xml_stream.h"

namespace tagwise {

// Turns the events of a PubMed XML document into MEDLINE text records, each
// ended by an empty line, appended to the text it is given.
class PubmedXmlTranslator : public XmlHandler {
 public:
  explicit PubmedXmlTranslator(std::string& text) : text_(text) {}

  void StartElement(std::string_view name, const XmlAttributes& attributes) override;
  void EndElement(std::string_view name) override;
  void Text(std::string_view text) override;

  // The PMIDs of the <DeleteCitation> entries met so far, in order.
  const std::vector<std::string>& DeletedPmids() const { return deleted_; }
  // Where in the text each of them was met: the size the text had then.
  const std::vector<std::size_t>& DeletedAt() const { return deletedAt_; }

  struct Person {
    std::string last, fore, initials, suffix, collective;
    std::vector<std::string> affiliations;
    std::vector<std::string> identifiers;  // "ORCID: 0000-0002-..."
  };

 private:
  struct Record {
    bool book = false;
    std::string pmid, owner, status, completed, revised;
    std::vector<std::string> issns;  // "0011-2240 (Print)"
    std::string linkingIssn;
    std::string volume, issue, pubDate, title, vernacularTitle, pages, startPage, endPage;
    std::vector<std::string> locations;  // "10.1/x [doi]"
    std::string piiLocation;
    std::vector<std::string> abstract;  // "BACKGROUND: ..." or the text
    std::string copyright;
    std::vector<Person> authors, editors, investigators;
    std::vector<std::string> languages, publicationTypes, subsets, notices, mesh, keywords;
    std::string keywordOwner, electronicDate, country, journalAbbreviation, journalTitle, nlmId,
        publicationStatus, pmcid, pubModel;
    std::vector<std::string> articleIds;  // "10.1/x [doi]"
    // Books.
    std::string publisher, publisherPlace, bookTitle, collectionTitle, edition;
    std::vector<std::string> isbns;
  };

  void BeginRecord(bool book);
  void WriteRecord();
  void Line(std::string_view tag, std::string_view value);
  // The tags of people: the full name, the short one, a group, an
  // identifier, an affiliation.
  struct PersonTags {
    std::string_view full, brief, collective, identifier, address;
  };
  void WritePeople(const std::vector<Person>& people, PersonTags tags);
  std::string SourceField() const;
  // Where the element at depth d of the path is, from the top ("Article").
  bool Under(std::string_view name) const;
  bool ParentIs(std::string_view name) const;
  void Capture();
  std::string Captured();

  std::string& text_;
  // The names of the elements from the root down to the current one; those
  // the translator does not look at are empty.
  std::vector<std::string_view> path_;
  bool inRecord_ = false;
  bool inDelete_ = false;
  Record record_;
  std::vector<std::string> deleted_;
  std::vector<std::size_t> deletedAt_;
  // Text of the element being captured (and of all inside it), from the
  // depth where it began; -1 when none is.
  long captureDepth_ = -1;
  std::string captured_;
  // The parts of an element being read, kept until it ends.
  std::string year_, month_, day_, season_, medlineDate_;
  std::string abstractLabel_, issnType_, locationType_, idType_, dateType_, commentType_,
      commentSource_, commentPmid_, authorListType_;
  bool majorTopic_ = false;
  std::string meshHeading_;
  Person person_;
  std::string identifierSource_;
};

// Reads the PubMed XML document that input delivers as MEDLINE text. input
// must outlive the source.
class PubmedXmlInput : public InputSource {
 public:
  explicit PubmedXmlInput(InputSource& input)
      : translator_(text_.text), stream_(input, translator_) {}

  // Fills dest with the text of whole records; fewer than n bytes only at
  // the end of the document or where it failed.
  long Read(char* dest, std::size_t n) override { return text_.Read(stream_, dest, n); }
  // The XML stream's failure (its input's errno, or EILSEQ with
  // ErrorText() naming the line).
  int Error() const override { return text_.Ended() ? stream_.Error() : 0; }
  std::string ErrorText() const override { return stream_.ErrorText(); }

  const std::vector<std::string>& DeletedPmids() const { return translator_.DeletedPmids(); }

 private:
  XmlText text_;
  PubmedXmlTranslator translator_;
  XmlStream stream_;
};

}  // namespace tagwise
