#include "filters/filter_medline.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "filters/filter_table.h"

namespace tagwise {

namespace {

// What the filter has written for the reference, in ref.filterMarks, so
// that a field can tell without reading the record again: the lines that
// the source field fills in, the DOI, a full author or editor name whose
// short form is still to come, an ERIC record, a title taken from the
// book title, and the accession number; for today's managers also the
// journal's full title, the date, a chapter told by its book title alone,
// and the kind of the ISSN held back (two bits).
enum : std::uint32_t {
  MARK_JO = 0x01,
  MARK_PY = 0x02,
  MARK_VL = 0x04,
  MARK_IS = 0x08,
  MARK_SP = 0x10,
  MARK_DO = 0x20,
  MARK_FULL_AUTHOR = 0x40,
  MARK_FULL_EDITOR = 0x80,
  MARK_ERIC = 0x100,
  MARK_BOOK_TITLE = 0x200,
  MARK_AN = 0x400,
  MARK_T2 = 0x800,
  MARK_DA = 0x1000,
  MARK_CHAPTER_BY_BOOK_TITLE = 0x2000,
  MARK_ISSN_KIND = 0xC000,
};
constexpr int ISSN_KIND_SHIFT = 14;

bool Today(const Settings& settings) { return DialectOf(settings) == RisDialect::Today; }

bool Marked(const Reference& ref, std::uint32_t mark) { return (ref.filterMarks & mark) != 0; }

// Appends tag + "  - " + value once per reference, by its mark.
void AppendOnce(Reference& ref, std::uint32_t mark, std::string_view tag, std::string_view value,
                std::uint8_t found) {
  if (value.empty() || Marked(ref, mark)) return;
  AppendWholeLine(ref, {tag, "  - ", value, "\r\n"});
  ref.foundMask |= found;
  ref.filterMarks |= mark;
}

void AppendPagesOnce(Reference& ref, std::string_view pages) {
  if (pages.empty() || Marked(ref, MARK_SP)) return;
  AddPageRange(pages, ref);
  ref.filterMarks |= MARK_SP;
}

// Whether one of the SN lines at the end of the record, where the ISSNs of
// a reference stand together, holds number. Looks at a few lines only.
bool EndsWithIssn(const Reference& ref, std::string_view number) {
  std::string_view record = ref.record;
  for (int lines = 0; lines < 4 && record.ends_with("\r\n"); ++lines) {
    record.remove_suffix(2);
    const std::size_t lineEnd = record.rfind("\r\n");
    const std::string_view line =
        record.substr(lineEnd == std::string_view::npos ? 0 : lineEnd + 2);
    if (!line.starts_with("SN  - ")) return false;
    if (line.substr(6) == number) return true;
    record.remove_suffix(line.size());
  }
  return false;
}

// A value under a tag of its own, e.g. the language as LA; sets
// arg.found. Empty values, and a tag that the dialect does not write,
// write nothing.
FilterResult ConvertNewTag(std::string& field, Reference& ref, const Settings& settings,
                           const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  const std::string_view tag = TagFor(arg, settings);
  if (value.empty() || tag.empty()) return FILTER_OK;
  AppendWholeLine(ref, {tag, "  - ", value, "\r\n"});
  ref.foundMask |= arg.found;
  return FILTER_OK;
}

// The fields that the source field may fill in: one line of each at most,
// by arg.mark.
FilterResult ConvertOnce(std::string& field, Reference& ref, const Settings& settings,
                         const ConversionArg& arg) {
  AppendOnce(ref, arg.mark, TagFor(arg, settings), FieldValue(field), arg.found);
  return FILTER_OK;
}

// The number of the month whose English short name begins text ("Feb"
// gives 2), or 0.
int MonthAt(std::string_view text) {
  constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    if (text.starts_with(MONTHS[m])) return m + 1;
  }
  return 0;
}

// The day of one or two digits that begins text, or 0.
int DayAt(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 3 && IsDigit(text[digits])) ++digits;
  if (digits == 0 || digits > 2) return 0;
  const int day = digits == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  return day >= 1 && day <= 31 ? day : 0;
}

// A date as RIS writes it, "YYYY/MM/DD/", with the month and the day left
// empty where they are not known ("2020/02//", "2019///").
void AppendRisDate(Reference& ref, std::string_view year, int month, int day) {
  char parts[7] = {};
  if (month > 0) {
    parts[0] = static_cast<char>('0' + month / 10);
    parts[1] = static_cast<char>('0' + month % 10);
  }
  if (month > 0 && day > 0) {
    parts[3] = static_cast<char>('0' + day / 10);
    parts[4] = static_cast<char>('0' + day % 10);
  }
  const std::string_view monthText(parts, month > 0 ? 2 : 0);
  const std::string_view dayText(parts + 3, month > 0 && day > 0 ? 2 : 0);
  AppendWholeLine(ref, {"DA  - ", year, "/", monthText, "/", dayText, "/\r\n"});
  ref.filterMarks |= MARK_DA;
}

// "DP  - 2020 Feb 15", "2020 Feb", "2019 Winter", "1998 Dec-1999 Jan": the
// year as PY; for today's managers also the date as far as it goes, of a
// range its start.
FilterResult ConvertDate(std::string& field, Reference& ref, const Settings& settings,
                         const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  const std::size_t at = FindYear(value);
  if (at == std::string_view::npos) return FILTER_OK;
  const std::string_view year = value.substr(at, 4);
  AppendOnce(ref, arg.mark, arg.tag, year, arg.found);
  if (!Today(settings) || Marked(ref, MARK_DA)) return FILTER_OK;
  std::string_view rest = value.substr(at + 4);
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  const int month = MonthAt(rest);
  int day = 0;
  if (month > 0 && rest.size() > 4 && rest[3] == ' ') day = DayAt(rest.substr(4));
  AppendRisDate(ref, year, month, day);
  return FILTER_OK;
}

// "DEP - 20190325", the date of the electronic edition: for today's
// managers the date of a reference whose DP gave none.
FilterResult ConvertElectronicDate(std::string& field, Reference& ref, const Settings& settings,
                                   const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  if (!Today(settings) || Marked(ref, MARK_DA) || value.size() < 8 || FindYear(value) != 0) {
    return FILTER_OK;
  }
  const int month =
      IsDigit(value[4]) && IsDigit(value[5]) ? (value[4] - '0') * 10 + (value[5] - '0') : 0;
  if (month < 1 || month > 12) return FILTER_OK;
  AppendOnce(ref, MARK_PY, "PY", value.substr(0, 4), FOUND_YEAR);
  AppendRisDate(ref, value.substr(0, 4), month, DayAt(value.substr(6, 2)));
  return FILTER_OK;
}

FilterResult ConvertPages(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg&) {
  AppendPagesOnce(ref, FieldValue(field));
  return FILTER_OK;
}

// How well an ISSN names the journal, by its kind: the linking ISSN
// (ISSN-L) over the print one over the electronic one or one of no kind.
std::uint32_t IssnKind(std::string_view value) {
  if (value.ends_with("(Linking)")) return 3;
  if (value.ends_with("(Print)")) return 2;
  return 1;
}

// For today's managers the one SN of the best kind, since they keep only
// the first SN of a record: it is held back while a better one may come,
// and ends the record.
void HoldBestIssn(Reference& ref, std::string_view number, std::uint32_t kind) {
  const std::uint32_t held = (ref.filterMarks & MARK_ISSN_KIND) >> ISSN_KIND_SHIFT;
  if (held >= kind) return;
  ref.heldLine.assign("SN  - ").append(number).append("\r\n");
  ref.filterMarks = (ref.filterMarks & ~MARK_ISSN_KIND) | (kind << ISSN_KIND_SHIFT);
}

// "IS  - 1878-0849 (Electronic)": the ISSN without its kind or label, once
// per number (the linking ISSN repeats the print one).
FilterResult ConvertIssn(std::string& field, Reference& ref, const Settings& settings,
                         const ConversionArg&) {
  const std::string_view whole = Trimmed(FieldValue(field));
  std::string_view value = Trimmed(whole.substr(0, whole.find('(')));
  // ERIC labels the number: "EISSN-2375-5636", "ISSN-0022-4391".
  for (std::string_view label : {"EISSN-", "ISSN-"}) {
    if (value.starts_with(label)) value.remove_prefix(label.size());
  }
  if (value.empty()) return FILTER_OK;
  if (Today(settings)) {
    HoldBestIssn(ref, value, IssnKind(whole));
  } else if (!EndsWithIssn(ref, value)) {
    AppendWholeLine(ref, {"SN  - ", value, "\r\n"});
  }
  return FILTER_OK;
}

// "LID - " and "AID - " values marked "[doi]" give the one DO line. A
// reference with a DOI is located by it, so it counts as having its
// volume and start page even when it was published ahead of print.
FilterResult ConvertIdentifier(std::string& field, Reference& ref, const Settings&,
                               const ConversionArg& arg) {
  const std::string_view doi = MarkedIdentifier(FieldValue(field), "[doi]");
  if (doi.empty()) return FILTER_OK;
  AppendOnce(ref, arg.mark, arg.tag, doi, 0);
  ref.foundMask |= FOUND_VOLUME | FOUND_START_PAGE;
  return FILTER_OK;
}

// "et al." closes some author lists: it is no person.
bool IsEtAl(std::string_view name) { return name == "et al." || name == "et al"; }

FilterResult ConvertFullAuthor(std::string& field, Reference& ref, const Settings&,
                               const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (IsEtAl(name)) return FILTER_OK;
  AddFullAuthor(name, ref);
  if (!name.empty()) ref.filterMarks |= MARK_FULL_AUTHOR;
  return FILTER_OK;
}

// "CN  - Heart Study Group", a group as an author in its place. For
// today's managers the name ends in a comma: they split a name at its
// first comma into surname and given names, so a name with nothing behind
// the comma stays whole.
FilterResult ConvertCollectiveAuthor(std::string& field, Reference& ref, const Settings& settings,
                                     const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  ref.filterMarks &= ~MARK_FULL_AUTHOR;
  if (!Today(settings) || name.empty() || name.ends_with(',')) {
    AddFullAuthor(name, ref);
    return FILTER_OK;
  }
  AppendWholeLine(ref, {"AU  - ", name, ",\r\n"});
  ref.foundMask |= FOUND_AUTHOR;
  return FILTER_OK;
}

// The text of the record's last "AU  - " line, without its line end.
std::string_view LastAuthor(const Reference& ref) {
  const std::string_view record = ref.record;
  const std::size_t at = record.rfind("\r\nAU  - ");
  const std::size_t value = at == std::string_view::npos ? 6 : at + 8;
  if (at == std::string_view::npos && !record.starts_with("AU  - ")) return {};
  return record.substr(value, record.find("\r\n", value) - value);
}

// "AU  - Griffin DK" follows the "FAU - Griffin, Darren K" of the same
// person, whose line is written already: the short form is written only
// for an author without a full name, so no one appears twice.
FilterResult ConvertShortAuthor(std::string& field, Reference& ref, const Settings& settings,
                                const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (name.empty()) {
    ref.errorMask |= ERR_AUTHOR;
    return FILTER_ERROR;
  }
  if (IsEtAl(name)) return FILTER_OK;
  if (name.find(", ") != std::string_view::npos) {
    // ERIC writes the full name under AU.
    ref.filterMarks &= ~MARK_FULL_AUTHOR;
    AddFullAuthor(name, ref);
    return FILTER_OK;
  }
  if (Marked(ref, MARK_FULL_AUTHOR)) {
    // Only the next short name can be the pair of a full one.
    ref.filterMarks &= ~MARK_FULL_AUTHOR;
    const std::string_view last = LastAuthor(ref);
    const std::string_view surname = last.substr(0, last.find(','));
    if (name == surname || (name.starts_with(surname) && name[surname.size()] == ' ')) {
      return FILTER_OK;
    }
  }
  ref.foundMask |= FOUND_AUTHOR;
  FormatAuthor(ref, name, Today(settings) ? NameJoin::Spaced : NameJoin::Tight);
  return FILTER_OK;
}

// The tag of an editor: A2. Today's managers read A2 as the editor of a
// chapter but as the series editor of a book, whose editors are A3; a
// work whose title is its book title is a book.
std::string_view EditorTag(const Reference& ref, const Settings& settings) {
  if (!Today(settings) || ref.type == TYPE_CHAPTER) return "A2";
  return ref.type == TYPE_BOOK || Marked(ref, MARK_BOOK_TITLE) ? "A3" : "A2";
}

// An editor of a book: "FED - Smith, John A" as an editor line, its short
// form "ED  - Smith JA" only when no full name came before it. An editor
// makes a book complete without an author.
FilterResult ConvertFullEditor(std::string& field, Reference& ref, const Settings& settings,
                               const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (name.empty() || IsEtAl(name)) return FILTER_OK;
  AppendWholeLine(ref, {EditorTag(ref, settings), "  - ", name, "\r\n"});
  ref.foundMask |= FOUND_AUTHOR;
  ref.filterMarks |= MARK_FULL_EDITOR;
  return FILTER_OK;
}

FilterResult ConvertShortEditor(std::string& field, Reference& ref, const Settings& settings,
                                const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (Marked(ref, MARK_FULL_EDITOR)) {
    ref.filterMarks &= ~MARK_FULL_EDITOR;
    return FILTER_OK;
  }
  if (name.empty() || IsEtAl(name)) return FILTER_OK;
  AppendWholeLine(ref, {EditorTag(ref, settings), "  - ", name, "\r\n"});
  ref.foundMask |= FOUND_AUTHOR;
  return FILTER_OK;
}

// The book of a chapter: BT for Reference Manager; for today's managers
// T2, the chapter's container, and a work with a book title beside its own
// title is a chapter unless its type or a journal says otherwise.
void AppendBookOfChapter(Reference& ref, std::string_view bookTitle, const Settings& settings) {
  if (!Today(settings)) {
    AppendWholeLine(ref, {"BT  - ", bookTitle, "\r\n"});
    return;
  }
  AppendOnce(ref, MARK_T2, "T2", bookTitle, 0);
  if (ref.type == TYPE_JOURNAL && !Marked(ref, MARK_JO)) {
    ref.type = TYPE_CHAPTER;
    ref.filterMarks |= MARK_CHAPTER_BY_BOOK_TITLE;
  }
}

// The title of a chapter, or of an article. A book title taken as the
// title before it moves to the book of the chapter.
FilterResult ConvertArticleTitle(std::string& field, Reference& ref, const Settings& settings,
                                 const ConversionArg& arg) {
  if (!Marked(ref, MARK_BOOK_TITLE)) return ConvertTitle(field, ref, settings, arg);
  ref.filterMarks &= ~MARK_BOOK_TITLE;
  const std::string bookTitle(FieldValue(ref.title));
  ref.title.clear();
  ref.titlePresent = false;
  const FilterResult result = AddTitlePart(field, ref);
  AppendBookOfChapter(ref, bookTitle, settings);
  return result;
}

// "BTI - ": the title of a whole book, or the book of a chapter.
FilterResult ConvertBookTitle(std::string& field, Reference& ref, const Settings& settings,
                              const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  if (value.empty()) return FILTER_OK;
  if (ref.titlePresent) {
    AppendBookOfChapter(ref, value, settings);
    return FILTER_OK;
  }
  const std::string title = "TI  - " + std::string(value);
  const FilterResult result = AddTitlePart(title, ref);
  if (ref.titlePresent) ref.filterMarks |= MARK_BOOK_TITLE;
  return result;
}

// "PL  - ": the place of a book's publisher; of a journal it is the
// country, which is dropped.
FilterResult ConvertPlace(std::string& field, Reference& ref, const Settings& settings,
                          const ConversionArg& arg) {
  if (ref.type != TYPE_BOOK && ref.type != TYPE_CHAPTER) return FILTER_OK;
  return ConvertNewTag(field, ref, settings, arg);
}

// The publication type: the kind of work, a retraction, and the keywords.
// Today's managers also tell a congress and a dataset from an article.
FilterResult ConvertPublicationType(std::string& field, Reference& ref, const Settings& settings,
                                    const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  if (value == "Book" || value == "Book Chapter") {
    ref.type = value == "Book" ? TYPE_BOOK : TYPE_CHAPTER;
    ref.filterMarks &= ~MARK_CHAPTER_BY_BOOK_TITLE;
  } else if (Today(settings) && ref.type == TYPE_JOURNAL &&
             (value == "Congress" || value == "Dataset")) {
    ref.type = value == "Congress" ? TYPE_CONFERENCE : TYPE_DATASET;
  } else if (value == "Retracted Publication") {
    ref.warningMask |= WARN_RETRACTED;
  }
  return ConvertPubType(field, ref, settings, arg);
}

// A line that names a retraction (RIN, ROF) or an erratum (EIN): the
// reference is listed for a reviewer; the line itself is not written.
FilterResult ConvertNotice(std::string&, Reference& ref, const Settings&,
                           const ConversionArg& arg) {
  ref.warningMask |= static_cast<std::uint8_t>(arg.mark);
  return FILTER_OK;
}

// "OWN - ERIC" opens the records of the education database.
FilterResult ConvertOwner(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg&) {
  if (FieldValue(field) == "ERIC") ref.filterMarks |= MARK_ERIC;
  return FILTER_OK;
}

// The ERIC number ("OID - EJ1227990") and the journal's full name of an
// ERIC record, which has no PMID and no abbreviation; other records keep
// neither.
FilterResult ConvertEricOnly(std::string& field, Reference& ref, const Settings& settings,
                             const ConversionArg& arg) {
  if (!Marked(ref, MARK_ERIC)) return FILTER_OK;
  return ConvertOnce(field, ref, settings, arg);
}

// "JT  - European journal of medical genetics", the journal's full title:
// T2 for today's managers, the journal they show. Reference Manager gets
// the abbreviation instead, and this title only for an ERIC record, which
// has no other.
FilterResult ConvertJournalTitle(std::string& field, Reference& ref, const Settings& settings,
                                 const ConversionArg& arg) {
  if (!Today(settings)) return ConvertEricOnly(field, ref, settings, arg);
  AppendOnce(ref, MARK_T2, "T2", FieldValue(field), FOUND_JOURNAL);
  return FILTER_OK;
}

// "TA  - Eur J Med Genet", the journal's abbreviation: JO, or J2 for
// today's managers. A work in a journal is no chapter, whatever book title
// it names.
FilterResult ConvertJournalAbbreviation(std::string& field, Reference& ref,
                                        const Settings& settings, const ConversionArg& arg) {
  if (Marked(ref, MARK_CHAPTER_BY_BOOK_TITLE)) {
    ref.type = TYPE_JOURNAL;
    ref.filterMarks &= ~MARK_CHAPTER_BY_BOOK_TITLE;
  }
  return ConvertOnce(field, ref, settings, arg);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// "PMID- 31000001": AN; for today's managers also the record's address at
// PubMed as UR, where the PMID is a number (nothing else goes into the
// address).
FilterResult ConvertPmid(std::string& field, Reference& ref, const Settings& settings,
                         const ConversionArg& arg) {
  const FilterResult result = ConvertNewTag(field, ref, settings, arg);
  const std::string_view pmid = FieldValue(field);
  if (Today(settings) && AllDigits(pmid)) {
    AppendWholeLine(ref, {"UR  - https://pubmed.ncbi.nlm.nih.gov/", pmid, "/\r\n"});
  }
  return result;
}

// "PMC - PMC7026692": for today's managers the PMCID as C2, where EndNote
// and citation.js read it. Not for a book or a chapter: there Zotero
// reads C2 as the book's author.
FilterResult ConvertPmcid(std::string& field, Reference& ref, const Settings& settings,
                          const ConversionArg&) {
  const std::string_view pmcid = FieldValue(field);
  if (!Today(settings) || pmcid.empty() || ref.type == TYPE_BOOK || ref.type == TYPE_CHAPTER) {
    return FILTER_OK;
  }
  AppendWholeLine(ref, {"C2  - ", pmcid, "\r\n"});
  return FILTER_OK;
}

// A keyword of its own, once per reference.
FilterResult ConvertKeyword(std::string& field, Reference& ref, const Settings&,
                            const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  if (value.empty()) return FILTER_OK;
  const std::string line = "KW  - " + std::string(value) + "\r\n";
  const std::string_view record = ref.record;
  if (record.starts_with(line) || record.find("\n" + line) != std::string_view::npos) {
    return FILTER_OK;
  }
  AppendWholeLine(ref, {line});
  return FILTER_OK;
}

// ERIC's source field, "v21 n1 p12-24 2020" behind the journal's name:
// the volume, issue, pages and year that the record's own fields left out.
void FillFromEricSource(std::string_view value, Reference& ref) {
  Splitter split(value);
  for (std::string_view word = split.Next(" "); !word.empty(); word = split.Next(" ")) {
    if (word.size() < 2) continue;
    const std::string_view rest = word.substr(1);
    if (word[0] == 'v' && IsDigit(word[1])) {
      AppendOnce(ref, MARK_VL, "VL", rest, FOUND_VOLUME);
    } else if (word[0] == 'n' && IsDigit(word[1])) {
      AppendOnce(ref, MARK_IS, "IS", rest, 0);
    } else if (word[0] == 'p' && IsDigit(word[1])) {
      AppendPagesOnce(ref, rest);
    } else if (word.size() == 4 && FindYear(word) == 0) {
      AppendOnce(ref, MARK_PY, "PY", word, FOUND_YEAR);
    }
  }
}

// The parts of a source field of today, "Eur J Med Genet. 2020
// Feb;63(2):103640. doi: 10.1016/j.ejmg.2019.03.004. Epub 2019 Mar 25.":
// the journal up to the first ". ", then the citation up to the next one
// (what follows it, the DOI and the electronic date, is not used).
struct SourceParts {
  std::string_view journal, date, volume, issue, pages;
};

SourceParts SplitSource(std::string_view value) {
  SourceParts parts;
  const std::size_t journalEnd = value.find(". ");
  if (journalEnd == std::string_view::npos) return parts;
  parts.journal = Trimmed(value.substr(0, journalEnd));
  std::string_view citation = value.substr(journalEnd + 2);
  citation = Trimmed(citation.substr(0, citation.find(". ")));
  if (citation.ends_with('.')) citation.remove_suffix(1);
  const std::size_t semicolon = citation.find(';');
  if (semicolon == std::string_view::npos) {
    // Ahead of print: a date, perhaps ":" and an article identifier that
    // is no page.
    parts.date = citation.substr(0, citation.find(':'));
    return parts;
  }
  parts.date = citation.substr(0, semicolon);
  const std::string_view located = citation.substr(semicolon + 1);
  const std::size_t colon = located.find(':');
  std::string_view volumeAndIssue = located.substr(0, colon);
  if (colon != std::string_view::npos) parts.pages = Trimmed(located.substr(colon + 1));
  const std::size_t open = volumeAndIssue.find('(');
  parts.volume = Trimmed(volumeAndIssue.substr(0, open));
  if (open != std::string_view::npos) {
    const std::string_view issue = volumeAndIssue.substr(open + 1);
    parts.issue = Trimmed(issue.substr(0, issue.find(')')));
  }
  return parts;
}

// The source field fills in the journal, year, volume, issue and pages
// that the reference's own fields left out, and writes nothing twice.
FilterResult ConvertTodaysSource(std::string& field, Reference& ref, const Settings& settings,
                                 const ConversionArg&) {
  if (Marked(ref, MARK_ERIC)) {
    FillFromEricSource(FieldValue(field), ref);
    return FILTER_OK;
  }
  const SourceParts parts = SplitSource(FieldValue(field));
  if (!Today(settings)) {
    AppendOnce(ref, MARK_JO, "JO", parts.journal, FOUND_JOURNAL);
  } else if (ref.type == TYPE_BOOK || ref.type == TYPE_CHAPTER) {
    // What stands first in a book's source field is the book or its
    // collection, which T2 and T3 hold already; it counts as for
    // Reference Manager, so the checks decide alike.
    if (!parts.journal.empty()) ref.foundMask |= FOUND_JOURNAL;
  } else {
    // The source names the journal by its abbreviation, which stands for
    // the full title where the export gave none.
    AppendOnce(ref, MARK_JO, "J2", parts.journal, FOUND_JOURNAL);
    AppendOnce(ref, MARK_T2, "T2", parts.journal, FOUND_JOURNAL);
  }
  const std::size_t year = FindYear(parts.date);
  if (year != std::string_view::npos) {
    AppendOnce(ref, MARK_PY, "PY", parts.date.substr(year, 4), FOUND_YEAR);
  }
  AppendOnce(ref, MARK_VL, "VL", parts.volume, FOUND_VOLUME);
  AppendOnce(ref, MARK_IS, "IS", parts.issue, 0);
  AppendPagesOnce(ref, parts.pages);
  return FILTER_OK;
}

constexpr FilterRow MEDLINE_ROWS[] = {
    {"PMID- ", ConvertPmid, {.tag = "AN"}},
    {"OWN - ", ConvertOwner},
    {"OID - ", ConvertEricOnly, {.tag = "AN", .mark = MARK_AN}},
    {"JT  - ", ConvertJournalTitle, {.tag = "JO", .found = FOUND_JOURNAL, .mark = MARK_JO}},
    {"TI  - ", ConvertArticleTitle},
    {"BTI - ", ConvertBookTitle},
    {"CTI - ", ConvertNewTag, {.tag = "T3"}},
    {"FED - ", ConvertFullEditor},
    {"ED  - ", ConvertShortEditor},
    {"PB  - ", ConvertNewTag, {.tag = "PB", .found = FOUND_PUBLISHER}},
    {"PL  - ", ConvertPlace, {.tag = "CY"}},
    {"ISBN- ", ConvertNewTag, {.tag = "SN"}},
    {"RIN - ", ConvertNotice, {.mark = WARN_RETRACTED}},
    {"ROF - ", ConvertNotice, {.mark = WARN_RETRACTED}},
    {"EIN - ", ConvertNotice, {.mark = WARN_ERRATUM}},
    {"AB  - ", ConvertNewTag, {.tag = "N2", .todayTag = "AB"}},
    {"FAU - ", ConvertFullAuthor},
    {"AU  - ", ConvertShortAuthor},
    {"CN  - ", ConvertCollectiveAuthor},
    {"AD  - ", ConvertAddress},
    {"DP  - ", ConvertDate, {.tag = "PY", .found = FOUND_YEAR, .mark = MARK_PY}},
    {"DEP - ", ConvertElectronicDate},
    {"TA  - ",
     ConvertJournalAbbreviation,
     {.tag = "JO", .todayTag = "J2", .found = FOUND_JOURNAL, .mark = MARK_JO}},
    {"VI  - ", ConvertOnce, {.tag = "VL", .found = FOUND_VOLUME, .mark = MARK_VL}},
    {"IP  - ", ConvertOnce, {.tag = "IS", .mark = MARK_IS}},
    {"PG  - ", ConvertPages},
    {"IS  - ", ConvertIssn},
    {"LID - ", ConvertIdentifier, {.tag = "DO", .mark = MARK_DO}},
    {"AID - ", ConvertIdentifier, {.tag = "DO", .mark = MARK_DO}},
    {"LA  - ", ConvertNewTag, {.tag = "LA"}},
    {"MH  - ", ConvertMeshKeywords, {.mesh = PUBMED_MESH_STYLE}},
    {"OT  - ", ConvertKeyword},
    {"PT  - ",
     ConvertPublicationType,
     {.review = ReviewSpelling::CapitalOrMixed, .repeat = KeywordRepeat::OncePerReference}},
    {"PMC - ", ConvertPmcid},
    {"SO  - ", ConvertTodaysSource},
};

// The other tags of the format, dropped whatever ErrorTag says.
constexpr std::string_view MEDLINE_DROPPED_TAGS[] = {
    "AUID- ", "CI  - ", "CIN - ", "COI - ", "COIS- ", "CON - ", "CP  - ", "CRDT- ", "CRF - ",
    "CRI - ", "DA  - ", "DCOM- ", "DDIN- ", "DRIN- ", "ECF - ", "ECI - ", "EDAT- ", "EFR - ",
    "EN  - ", "FIR - ", "FPS - ", "GN  - ", "GR  - ", "GS  - ", "IR  - ", "IRAD- ", "JID - ",
    "LR  - ", "MHDA- ", "MID - ", "NM  - ", "OAB - ", "OABL- ", "OCI - ", "ORI - ", "OTO - ",
    "PHST- ", "PMCR- ", "PRIN- ", "PROF- ", "PS  - ", "PST - ", "PUBM- ", "RF  - ", "RN  - ",
    "RPF - ", "RPI - ", "RRF - ", "RRI - ", "SB  - ", "SFM - ", "SI  - ", "SPIN- ", "STAT- ",
    "TT  - ", "UI  - ", "UIN - ", "UOF - ", "VTI - ",
};
constexpr TagList MEDLINE_DROPPED{MEDLINE_DROPPED_TAGS};

// A tag that the format does not have is marked like an unknown two-letter
// tag, whatever the length of its name.
constexpr FilterTable MEDLINE_TABLE{MEDLINE_ROWS, MEDLINE_DROPPED, UntaggedText::Error,
                                    TagColumns::UpToFourLetters};

}  // namespace

FilterResult FilterMedline(std::string& field, Reference& ref, const Settings& settings) {
  return RunFilterTable(MEDLINE_TABLE, field, ref, settings);
}

}  // namespace tagwise
