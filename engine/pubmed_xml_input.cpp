/*
 * Turns the start, text and end events of PubMed's XML into tagged lines of MEDLINE text, gathered
 * in text_. A start event puts the element on path_ and may open a capture; text events fill the
 * capture; the end event stores the value in record_, or in a part that is still being built, by
 * the element's name and its place. The end of an article element writes the whole record at once.
 * The events must come properly nested, one end for each start, because both the depth of path_
 * and the end of a capture depend on it.
 */
#include "engine/pubmed_xml_input.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tagwise {

namespace {

// The elements whose text is taken, with all the text inside them (an
// <i> or <sup> in a title is only markup).
constexpr std::string_view CAPTURED[] = {
    "PMID",
    "Year",
    "Month",
    "Day",
    "Season",
    "MedlineDate",
    "Volume",
    "Issue",
    "Title",
    "ArticleTitle",
    "BookTitle",
    "CollectionTitle",
    "MedlinePgn",
    "StartPage",
    "EndPage",
    "ELocationID",
    "AbstractText",
    "CopyrightInformation",
    "LastName",
    "ForeName",
    "Initials",
    "Suffix",
    "CollectiveName",
    "Affiliation",
    "Identifier",
    "Language",
    "PublicationType",
    "Country",
    "MedlineTA",
    "NlmUniqueID",
    "ISSNLinking",
    "ISSN",
    "CitationSubset",
    "RefSource",
    "DescriptorName",
    "QualifierName",
    "Keyword",
    "PublicationStatus",
    "ArticleId",
    "PublisherName",
    "PublisherLocation",
    "Edition",
    "Isbn",
    "VernacularTitle",
};

// The other elements whose place in the document the translator looks at.
constexpr std::string_view STRUCTURE[] = {
    "Abstract",          "Article",       "ArticleDate",     "Author",
    "AuthorList",        "Book",          "BookDocument",    "CommentsCorrections",
    "DateCompleted",     "DateRevised",   "DeleteCitation",  "Journal",
    "JournalIssue",      "KeywordList",   "MedlineCitation", "MedlineJournalInfo",
    "MeshHeading",       "Pagination",    "PubDate",         "PubmedArticle",
    "PubmedBookArticle", "ReferenceList", "Investigator",
};

// What StartElement needs to know of a name: the view to put on the path and whether its text is
// to be collected.
struct KnownElement {
  std::string_view name;  // of static storage
  bool captured;
};

// The elements the translator knows, by name: a path holds views of their
// names, so that a step into the document is a look-up, not a copy. Any
// other element is the empty name.
KnownElement Known(std::string_view name) {
  // Built on the first call and never freed. The keys and names view string literals, so the views
  // that path_ holds stay valid however long they are kept.
  static const auto* const known = [] {
    auto* map = new std::unordered_map<std::string_view, KnownElement>();
    for (std::string_view n : CAPTURED) map->emplace(n, KnownElement{n, true});
    for (std::string_view n : STRUCTURE) map->emplace(n, KnownElement{n, false});
    return map;
  }();
  const auto found = known->find(name);
  return found == known->end() ? KnownElement{{}, false} : found->second;
}

// The reference links of a record and the tag of each in the MEDLINE
// text: comments, errata, retractions, updates and republications.
struct NoticeTag {
  // refType is the value of the RefType attribute, tag the name of the line written for it.
  std::string_view refType, tag;
};
// A type that is not listed gives no line. Two types may share a tag: ReprintIn and RepublishedIn
// both become RPI.
constexpr NoticeTag NOTICE_TAGS[] = {
    {"CommentIn", "CIN"},
    {"CommentOn", "CON"},
    {"ErratumIn", "EIN"},
    {"ErratumFor", "EFR"},
    {"RetractionIn", "RIN"},
    {"RetractionOf", "ROF"},
    {"UpdateIn", "UIN"},
    {"UpdateOf", "UOF"},
    {"RepublishedFrom", "RPF"},
    {"RepublishedIn", "RPI"},
    {"ReprintIn", "RPI"},
    {"ReprintOf", "RPF"},
    {"ExpressionOfConcernIn", "ECI"},
    {"ExpressionOfConcernFor", "ECF"},
    {"CorrectedandRepublishedIn", "CRI"},
    {"CorrectedandRepublishedFrom", "CRF"},
};

// "06" or "Jun" as the short English name of the month; other text as it
// stands.
std::string MonthName(std::string_view month) {
  constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // At most two characters, all of them digits, so stoi can neither throw nor overflow. "00" and
  // "13" pass this test but fail the range below and come back unchanged.
  if (!month.empty() && month.size() <= 2 &&
      std::all_of(month.begin(), month.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(std::string(month));
    if (number >= 1 && number <= 12) return std::string(MONTHS[number - 1]);
  }
  return std::string(month);
}

// Pads a single digit: "3" becomes "03". Empty text stays empty, so a date without a day comes out
// shorter than eight digits, which SourceField checks for.
std::string Digits2(std::string_view number) {
  std::string text(number);
  if (text.size() == 1) text.insert(0, "0");
  return text;
}

// "05" becomes "5". The last character is always kept, so "0" stays "0".
std::string WithoutLeadingZero(std::string_view number) {
  while (number.size() > 1 && number[0] == '0') number.remove_prefix(1);
  return std::string(number);
}

}  // namespace

void PubmedXmlTranslator::BeginRecord(bool book) {
  // WriteRecord leaves record_ as it is, so the fields of the record before must be dropped here
  // or they would show up in this one.
  record_ = Record{};
  record_.book = book;
  inRecord_ = true;
  // An author outside any list is the record's own author, whatever list
  // the record before ended with.
  authorListType_.clear();
}

// Looks at the whole open path, the current element included. Only names known to the tables can
// be found, as any other element is on the path as an empty name.
bool PubmedXmlTranslator::Under(std::string_view name) const {
  return std::find(path_.begin(), path_.end(), name) != path_.end();
}

// The current element is still the last entry of path_, so its parent is the one before it.
// EndElement must therefore ask before it pops: with Journal, JournalIssue, Volume on the path,
// the parent is JournalIssue.
bool PubmedXmlTranslator::ParentIs(std::string_view name) const {
  return path_.size() >= 2 && path_[path_.size() - 2] == name;
}

void PubmedXmlTranslator::Capture() {
  // The depth counts the captured element itself, which StartElement has already pushed.
  // EndElement meets the same depth again when that element closes.
  captureDepth_ = static_cast<long>(path_.size());
  captured_.clear();
}

std::string PubmedXmlTranslator::Captured() {
  // Line ends and runs of blanks in the text become one blank, as in the
  // MEDLINE text, where a value is one line that the export wraps.
  std::string value = CollapsedXmlText(captured_);
  // A negative depth means that no capture is open; Text and StartElement test for it.
  captureDepth_ = -1;
  captured_.clear();
  return value;
}

void PubmedXmlTranslator::StartElement(std::string_view name, const XmlAttributes& attributes) {
  const KnownElement element = Known(name);
  // Pushed before any of the returns below, for unknown elements too, because EndElement pops one
  // entry for every element. Skipping one would shift all later depths and parents.
  path_.push_back(element.name);
  // With ArticleTitle captured at depth 5, an <i> inside it comes to depth 6: it opens no capture
  // of its own, and its text runs on into the title.
  if (captureDepth_ >= 0) return;  // markup inside a captured text
  if (name == "PubmedArticle" || name == "PubmedBookArticle") {
    BeginRecord(name == "PubmedBookArticle");
    return;
  }
  if (name == "DeleteCitation") inDelete_ = true;
  // Outside a record and a list of deletions only the path is kept up to date.
  if (!inRecord_ && !inDelete_) return;

  if (name == "MedlineCitation") {
    record_.owner = attributes.Value("Owner");
    record_.status = attributes.Value("Status");
  } else if (name == "Article") {
    record_.pubModel = attributes.Value("PubModel");
  } else if (name == "PubDate" || name == "DateCompleted" || name == "DateRevised" ||
             name == "ArticleDate") {
    // The date elements share these parts, so each starts empty. Otherwise a PubDate with only a
    // year would take over the month and day of a DateCompleted read before it.
    year_.clear();
    month_.clear();
    day_.clear();
    season_.clear();
    medlineDate_.clear();
    if (name == "ArticleDate") dateType_ = attributes.Value("DateType");
  } else if (name == "AuthorList") {
    // Kept until the next list or record begins, since the end of each Author reads it to choose
    // between editors and authors.
    authorListType_ = attributes.Value("Type");
  } else if (name == "Author" || name == "Investigator") {
    person_ = Person{};
  } else if (name == "CommentsCorrections") {
    // The type is known only at the start, the source and PMID only from the children; the end of
    // the element joins the three into one notice.
    commentType_ = attributes.Value("RefType");
    commentSource_.clear();
    commentPmid_.clear();
  } else if (name == "KeywordList") {
    record_.keywordOwner = attributes.Value("Owner");
  } else if (name == "MeshHeading") {
    meshHeading_.clear();
  }
  if (!element.captured) return;
  // Attributes come with the start event but are needed together with the text, so they wait in
  // these fields until EndElement has the value.
  if (name == "ISSN") issnType_ = attributes.Value("IssnType");
  if (name == "ELocationID") locationType_ = attributes.Value("EIdType");
  if (name == "ArticleId") idType_ = attributes.Value("IdType");
  if (name == "AbstractText") abstractLabel_ = attributes.Value("Label");
  if (name == "Identifier") identifierSource_ = attributes.Value("Source");
  if (name == "DescriptorName" || name == "QualifierName" || name == "Keyword") {
    // Set anew for each descriptor, qualifier and keyword, so that the star goes to the very part
    // that is marked as major.
    majorTopic_ = attributes.Value("MajorTopicYN") == "Y";
  }
  Capture();
}

void PubmedXmlTranslator::Text(std::string_view text) {
  // Text between elements, such as the indentation of the file, belongs to no value and is
  // dropped.
  if (captureDepth_ < 0) return;
  AppendCapped(captured_, text);
}

// There are three cases: an element inside a capture only leaves the path; the captured element
// itself has its text stored by name and parent; any other element closes what its children have
// filled. Each case pops the path exactly once and last, as ParentIs and Under need the element
// still on it.
void PubmedXmlTranslator::EndElement(std::string_view name) {
  // The path never has a negative size, so this is false while no capture is open.
  const bool captureEnds = captureDepth_ == static_cast<long>(path_.size());
  if (captureDepth_ >= 0 && !captureEnds) {
    path_.pop_back();
    return;
  }
  Record& r = record_;
  if (captureEnds) {
    const std::string value = Captured();
    if (name == "PMID") {
      if (inDelete_) {
        deleted_.push_back(value);
        // The length of the text so far tells which records were written before this deletion.
        // deleted_ and deletedAt_ grow together, so equal indexes belong together.
        deletedAt_.push_back(text_.size());
      } else if (ParentIs("CommentsCorrections")) {
        commentPmid_ = value;
      } else if ((ParentIs("MedlineCitation") || ParentIs("BookDocument")) && r.pmid.empty()) {
        r.pmid = value;
      }
    } else if (name == "Year") {
      // The parts of a date are taken under any parent; the end of the enclosing date element
      // decides which date they form.
      year_ = value;
    } else if (name == "Month") {
      month_ = value;
    } else if (name == "Day") {
      day_ = value;
    } else if (name == "Season") {
      season_ = value;
    } else if (name == "MedlineDate") {
      medlineDate_ = value;
    } else if (name == "Volume" && ParentIs("JournalIssue")) {
      r.volume = value;
    } else if (name == "Issue" && ParentIs("JournalIssue")) {
      r.issue = value;
    } else if (name == "Title" && ParentIs("Journal")) {
      r.journalTitle = value;
    } else if (name == "ArticleTitle" && (ParentIs("Article") || ParentIs("BookDocument"))) {
      r.title = value;
    } else if (name == "VernacularTitle") {
      r.vernacularTitle = value;
    } else if (name == "BookTitle" && ParentIs("Book")) {
      r.bookTitle = value;
    } else if (name == "CollectionTitle" && ParentIs("Book")) {
      r.collectionTitle = value;
    } else if (name == "MedlinePgn" && ParentIs("Pagination")) {
      r.pages = value;
    } else if (name == "StartPage" && ParentIs("Pagination")) {
      r.startPage = value;
    } else if (name == "EndPage" && ParentIs("Pagination")) {
      r.endPage = value;
    } else if (name == "ELocationID" && !value.empty()) {
      // The type is kept in the text, as in "103640 [pii]", because SourceField later picks the
      // DOI by its ending.
      r.locations.push_back(value + " [" + locationType_ + "]");
      if (locationType_ == "pii" && r.piiLocation.empty()) r.piiLocation = value;
    } else if (name == "AbstractText" && ParentIs("Abstract")) {
      // Label and text become "METHODS: ...". An AbstractText whose parent is not Abstract itself,
      // such as one in OtherAbstract, is left out.
      r.abstract.push_back(abstractLabel_.empty() ? value : abstractLabel_ + ": " + value);
    } else if (name == "CopyrightInformation" && ParentIs("Abstract")) {
      r.copyright = value;
    } else if (name == "LastName" && (ParentIs("Author") || ParentIs("Investigator"))) {
      person_.last = value;
    } else if (name == "ForeName" && (ParentIs("Author") || ParentIs("Investigator"))) {
      person_.fore = value;
    } else if (name == "Initials" && (ParentIs("Author") || ParentIs("Investigator"))) {
      person_.initials = value;
    } else if (name == "Suffix" && (ParentIs("Author") || ParentIs("Investigator"))) {
      person_.suffix = value;
    } else if (name == "CollectiveName" && ParentIs("Author")) {
      person_.collective = value;
    } else if (name == "Affiliation" && (Under("Author") || Under("Investigator"))) {
      // Under rather than ParentIs, because an affiliation may sit in a wrapper element inside the
      // author.
      person_.affiliations.push_back(value);
    } else if (name == "Identifier" && ParentIs("Author")) {
      // The parent must be the author itself, so an identifier of the author's institution, nested
      // deeper, is not taken for the author's own.
      person_.identifiers.push_back(identifierSource_ + ": " + value);
    } else if (name == "Language") {
      r.languages.push_back(value);
    } else if (name == "PublicationType") {
      r.publicationTypes.push_back(value);
    } else if (name == "Country" && ParentIs("MedlineJournalInfo")) {
      r.country = value;
    } else if (name == "MedlineTA") {
      r.journalAbbreviation = value;
    } else if (name == "NlmUniqueID") {
      r.nlmId = value;
    } else if (name == "ISSNLinking") {
      r.linkingIssn = value;
    } else if (name == "ISSN" && ParentIs("Journal")) {
      r.issns.push_back(issnType_.empty() ? value : value + " (" + issnType_ + ")");
    } else if (name == "CitationSubset") {
      r.subsets.push_back(value);
    } else if (name == "RefSource") {
      commentSource_ = value;
    } else if (name == "DescriptorName") {
      meshHeading_ = (majorTopic_ ? "*" : "") + value;
    } else if (name == "QualifierName") {
      meshHeading_ += "/";
      meshHeading_ += (majorTopic_ ? "*" : "") + value;
    } else if (name == "Keyword") {
      r.keywords.push_back((majorTopic_ ? "*" : "") + value);
    } else if (name == "PublicationStatus") {
      r.publicationStatus = value;
    } else if (name == "ArticleId" && !Under("ReferenceList") && !value.empty()) {
      // The identifiers of the record itself, not of the works it cites.
      if (idType_ == "pmc") {
        // The first PMC number stays; a later one does not replace it.
        if (r.pmcid.empty()) r.pmcid = value;
      } else if (idType_ != "pubmed" && idType_ != "mid" && idType_ != "pmcid") {
        const std::string id = value + " [" + idType_ + "]";
        // The same identifier given twice would otherwise make two AID lines.
        if (std::find(r.articleIds.begin(), r.articleIds.end(), id) == r.articleIds.end()) {
          r.articleIds.push_back(id);
        }
      }
    } else if (name == "PublisherName") {
      r.publisher = value;
    } else if (name == "PublisherLocation") {
      r.publisherPlace = value;
    } else if (name == "Edition" && ParentIs("Book")) {
      r.edition = value;
    } else if (name == "Isbn") {
      r.isbns.push_back(value);
    }
    path_.pop_back();
    return;
  }

  if (name == "PubDate" && (ParentIs("JournalIssue") || ParentIs("Book"))) {
    // "2020 Feb 15", "2019 Winter" or the date as the journal gave it.
    if (!medlineDate_.empty()) {
      // The journal's own wording replaces the parts entirely, since a range such as "2018
      // Jan-Dec" does not fit them.
      r.pubDate = medlineDate_;
    } else {
      r.pubDate = year_;
      if (!season_.empty()) r.pubDate += " " + season_;
      if (!month_.empty()) r.pubDate += " " + MonthName(month_);
      // A day is only written after a month: 2020, 02 and 05 give "2020 Feb 5", while a year and a
      // day alone give "2020".
      if (!month_.empty() && !day_.empty()) r.pubDate += " " + WithoutLeadingZero(day_);
    }
  } else if (name == "DateCompleted" && !year_.empty()) {
    // Year 2019, month 3 and day 5 give "20190305".
    r.completed = year_ + Digits2(month_) + Digits2(day_);
  } else if (name == "DateRevised" && ParentIs("MedlineCitation") && !year_.empty()) {
    r.revised = year_ + Digits2(month_) + Digits2(day_);
  } else if (name == "ArticleDate" && dateType_ == "Electronic" && !year_.empty()) {
    // The first electronic date stays if the record has several.
    if (r.electronicDate.empty()) r.electronicDate = year_ + Digits2(month_) + Digits2(day_);
  } else if (name == "Author" && inRecord_) {
    (authorListType_ == "editors" ? r.editors : r.authors).push_back(std::move(person_));
    // The person has been moved from, so its fields hold nothing that may be relied on until it is
    // reset.
    person_ = Person{};
  } else if (name == "Investigator" && inRecord_) {
    r.investigators.push_back(std::move(person_));
    person_ = Person{};
  } else if (name == "MeshHeading") {
    if (!meshHeading_.empty()) r.mesh.push_back(meshHeading_);
  } else if (name == "CommentsCorrections") {
    // No type is listed twice, so one element adds at most one notice, and a type without a tag
    // adds none.
    for (const NoticeTag& notice : NOTICE_TAGS) {
      if (notice.refType != commentType_) continue;
      // "Nature. 2023 Apr;616(7958):632. PMID: 37081273", as PubMed writes it.
      std::string value = commentSource_;
      if (!commentPmid_.empty()) {
        // A source that already ends in a full stop does not get a second one.
        value += value.empty() || value.ends_with('.') ? " PMID: " : ". PMID: ";
        value += commentPmid_;
      }
      // Tag and value travel in one string. WriteRecord cuts at the first tab, and no tag holds
      // one, so a tab in the value would do no harm.
      r.notices.push_back(std::string(notice.tag) + '\t' + value);
    }
  } else if (name == "PubmedArticle" || name == "PubmedBookArticle") {
    // Written only at the closing tag, when all fields are known, because the order of the lines
    // differs from the order of the elements.
    if (inRecord_) WriteRecord();
    inRecord_ = false;
  } else if (name == "DeleteCitation") {
    inDelete_ = false;
  }
  path_.pop_back();
}

void PubmedXmlTranslator::Line(std::string_view tag, std::string_view value) {
  // Empty values make no line, so callers can pass optional fields without testing them first.
  if (value.empty()) return;
  text_.append(tag);
  // Tags are padded to four characters: "TI" gives "TI  - " and "PMID" gives "PMID- ". The minimum
  // keeps the unsigned subtraction from wrapping round for a longer tag.
  text_.append(4 - std::min<std::size_t>(4, tag.size()), ' ');
  text_.append("- ");
  text_.append(value);
  text_ += '\n';
}

void PubmedXmlTranslator::WritePeople(const std::vector<Person>& people, PersonTags tags) {
  for (const Person& p : people) {
    // A group's name takes the place of a personal name, even if both were given.
    if (!p.collective.empty()) {
      Line(tags.collective, p.collective);
    } else {
      // Last name Smith, first name John, initials J and suffix Jr give "Smith, John Jr" in full
      // and "Smith J Jr" in brief.
      std::string full = p.last;
      if (!p.fore.empty()) full += ", " + p.fore;
      if (!p.suffix.empty()) full += " " + p.suffix;
      std::string brief = p.last;
      if (!p.initials.empty()) brief += " " + p.initials;
      if (!p.suffix.empty()) brief += " " + p.suffix;
      Line(tags.full, full);
      Line(tags.brief, brief);
    }
    // Identifiers and addresses follow directly after the name they belong to; only this order
    // ties them to the person.
    for (const std::string& id : p.identifiers) Line(tags.identifier, id);
    for (const std::string& affiliation : p.affiliations) Line(tags.address, affiliation);
  }
}

std::string PubmedXmlTranslator::SourceField() const {
  // "Eur J Med Genet. 2020 Feb;63(2):103640. doi: 10.1016/j.ejmg.2019.03.004.
  // Epub 2019 Mar 25.": the journal, the date, volume, issue and pages, the
  // DOI and the date of the electronic edition. An article without pages
  // gives its publisher's id after them ("2024 Dec 8;24(23). pii: s24237838.");
  // one of an electronic collection is dated by its electronic edition and
  // names the collection last ("2018 Jul 17;4:2333721418778199. doi: ...
  // eCollection 2018 Jan-Dec."); one ahead of print has no Epub yet.
  const Record& r = record_;
  std::string electronic;  // "2019 Mar 25"
  // Only a complete date is used. "201903", which has no day, leaves electronic empty, and with it
  // the collection form and the Epub part are dropped.
  if (r.electronicDate.size() == 8) {
    const std::string& d = r.electronicDate;
    electronic = d.substr(0, 4) + " " + MonthName(d.substr(4, 2)) + " " +
                 WithoutLeadingZero(d.substr(6, 2));
  }
  const bool collection = r.pubModel == "Electronic-eCollection" && !electronic.empty();
  std::string source = r.journalAbbreviation + ". " + (collection ? electronic : r.pubDate);
  // The semicolon is also needed when there is an issue but no volume: issue 3 alone gives ";(3)".
  if (!r.volume.empty() || !r.issue.empty()) source += ";" + r.volume;
  if (!r.issue.empty()) source += "(" + r.issue + ")";
  if (!r.pages.empty()) source += ":" + r.pages;
  source += '.';
  if (r.pages.empty()) {
    // The record's own publisher id, else that of its location.
    std::string pii = r.piiLocation;
    for (const std::string& id : r.articleIds) {
      if (id.ends_with(" [pii]")) {
        // The ending " [pii]" is six characters long, so "s24237838 [pii]" gives "s24237838". The
        // first such id overrides the one from the location.
        pii = id.substr(0, id.size() - 6);
        break;
      }
    }
    if (!pii.empty()) source += " pii: " + pii + ".";
  }
  for (const std::string& location : r.locations) {
    if (location.ends_with(" [doi]")) {
      source += " doi: " + location.substr(0, location.size() - 6) + ".";
      break;
    }
  }
  if (r.pubModel == "Print-Electronic" && r.publicationStatus != "aheadofprint" &&
      !electronic.empty()) {
    source += " Epub " + electronic + ".";
  }
  // The collection's own date moves to the end here, as the electronic date has taken its place at
  // the front.
  if (collection) source += " eCollection " + r.pubDate + ".";
  return source;
}

// Appends the record to text_ as lines in a fixed order. Book and article share the head,
// abstract, people and keywords and differ in the blocks between; Line leaves out whatever the XML
// did not give.
void PubmedXmlTranslator::WriteRecord() {
  const Record& r = record_;
  // Compared at the end to see whether any line was written at all.
  const std::size_t start = text_.size();
  Line("PMID", r.pmid);
  Line("OWN", r.owner);
  Line("STAT", r.status);
  if (r.book) {
    Line("PB", r.publisher);
    Line("DP", r.pubDate);
    Line("TI", r.title);
    Line("BTI", r.bookTitle);
    Line("CTI", r.collectionTitle);
    Line("EN", r.edition);
  } else {
    Line("DCOM", r.completed);
    Line("LR", r.revised);
    for (const std::string& issn : r.issns) Line("IS", issn);
    if (!r.linkingIssn.empty()) Line("IS", r.linkingIssn + " (Linking)");
    Line("VI", r.volume);
    Line("IP", r.issue);
    Line("DP", r.pubDate);
    Line("TI", r.title);
    std::string pages = r.pages;
    // The single pages only stand in when there is no MedlinePgn: 632 and 635 give "632-635", and
    // a start page alone gives "632".
    if (pages.empty() && !r.startPage.empty()) {
      pages = r.startPage + (r.endPage.empty() ? "" : "-" + r.endPage);
    }
    Line("PG", pages);
    for (const std::string& location : r.locations) Line("LID", location);
  }
  // A structured abstract keeps its labels: "BACKGROUND: ... METHODS: ...".
  std::string abstract;
  // The parts become one AB line in document order, parted by a blank.
  for (const std::string& part : r.abstract) {
    if (!abstract.empty()) abstract += ' ';
    abstract += part;
  }
  Line("AB", abstract);
  Line("CI", r.copyright);
  // Editors have no tag of their own for a group, so ED serves both for the brief name and for a
  // collective one.
  WritePeople(r.editors, {"FED", "ED", "ED", "AUID", "AD"});
  WritePeople(r.authors, {"FAU", "AU", "CN", "AUID", "AD"});
  for (const std::string& isbn : r.isbns) Line("ISBN", isbn);
  for (const std::string& language : r.languages) Line("LA", language);
  for (const std::string& type : r.publicationTypes) Line("PT", type);
  Line("TT", r.vernacularTitle);
  // A record of the NCBI Bookshelf is a book or a chapter by its element,
  // also where its XML lists no such type (older records list none).
  if (r.book &&
      std::find(r.publicationTypes.begin(), r.publicationTypes.end(), "Book") ==
          r.publicationTypes.end() &&
      std::find(r.publicationTypes.begin(), r.publicationTypes.end(), "Book Chapter") ==
          r.publicationTypes.end()) {
    // A chapter has an ArticleTitle of its own, while a whole book has only its BookTitle, so an
    // empty title means the book.
    Line("PT", r.title.empty() ? "Book" : "Book Chapter");
  }
  if (r.book) {
    Line("PL", r.publisherPlace);
  } else {
    Line("DEP", r.electronicDate);
    Line("PL", r.country);
    Line("TA", r.journalAbbreviation);
    Line("JT", r.journalTitle);
    Line("JID", r.nlmId);
    for (const std::string& subset : r.subsets) Line("SB", subset);
    for (const std::string& notice : r.notices) {
      const std::size_t tab = notice.find('\t');
      Line(std::string_view(notice).substr(0, tab), std::string_view(notice).substr(tab + 1));
    }
    for (const std::string& heading : r.mesh) Line("MH", heading);
    Line("PMC", r.pmcid);
  }
  // The owner describes the keywords, so it is left out when there are none.
  if (!r.keywords.empty()) Line("OTO", r.keywordOwner);
  for (const std::string& keyword : r.keywords) Line("OT", keyword);
  // The investigators of a group's study.
  WritePeople(r.investigators, {"FIR", "IR", "IR", "IRID", "IRAD"});
  for (const std::string& id : r.articleIds) Line("AID", id);
  Line("PST", r.publicationStatus);
  // The source line opens with the journal's abbreviation and would start with a bare full stop
  // without it.
  if (!r.book && !r.journalAbbreviation.empty()) Line("SO", SourceField());
  // The empty line that ends the record: a record is whole once it is
  // written, whatever comes after it in the file. An element with nothing
  // in it that the format knows makes no record.
  if (text_.size() > start) text_ += '\n';
}

}  // namespace tagwise
