#include "filters/filter_medline.h"

#include <cstdint>
#include <string_view>

#include "filters/filter_table.h"

namespace tagwise {

namespace {

// What the filter has written for the reference, in ref.filterMarks, so
// that a field can tell without reading the record again: the lines that
// the source field fills in, the DOI, a full author or editor name whose
// short form is still to come, an ERIC record, a title taken from the
// book title, and the accession number.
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
};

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
    const std::string_view line = record.substr(lineEnd == std::string_view::npos ? 0 : lineEnd + 2);
    if (!line.starts_with("SN  - ")) return false;
    if (line.substr(6) == number) return true;
    record.remove_suffix(line.size());
  }
  return false;
}

// A value under a tag of its own, e.g. the journal abbreviation as JO;
// sets arg.found. Empty values write nothing.
FilterResult ConvertNewTag(std::string& field, Reference& ref, const Settings&,
                           const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  if (value.empty()) return FILTER_OK;
  AppendWholeLine(ref, {arg.tag, "  - ", value, "\r\n"});
  ref.foundMask |= arg.found;
  return FILTER_OK;
}

// The fields that the source field may fill in: one line of each at most,
// by arg.mark.
FilterResult ConvertOnce(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg& arg) {
  AppendOnce(ref, arg.mark, arg.tag, FieldValue(field), arg.found);
  return FILTER_OK;
}

FilterResult ConvertDate(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  const std::size_t year = FindYear(value);
  if (year != std::string_view::npos) {
    AppendOnce(ref, arg.mark, arg.tag, value.substr(year, 4), arg.found);
  }
  return FILTER_OK;
}

FilterResult ConvertPages(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg&) {
  AppendPagesOnce(ref, FieldValue(field));
  return FILTER_OK;
}

// "IS  - 1878-0849 (Electronic)": the ISSN without its kind or label, once
// per number (the linking ISSN repeats the print one).
FilterResult ConvertIssn(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg&) {
  std::string_view value = FieldValue(field);
  value = Trimmed(value.substr(0, value.find('(')));
  // ERIC labels the number: "EISSN-2375-5636", "ISSN-0022-4391".
  for (std::string_view label : {"EISSN-", "ISSN-"}) {
    if (value.starts_with(label)) value.remove_prefix(label.size());
  }
  if (!value.empty() && !EndsWithIssn(ref, value)) {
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

FilterResult ConvertCollectiveAuthor(std::string& field, Reference& ref, const Settings&,
                                     const ConversionArg&) {
  AddFullAuthor(FieldValue(field), ref);
  ref.filterMarks &= ~MARK_FULL_AUTHOR;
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
FilterResult ConvertShortAuthor(std::string& field, Reference& ref, const Settings&,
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
  FormatAuthor(ref, name);
  return FILTER_OK;
}

// An editor of a book: "FED - Smith, John A" as an A2 line, its short form
// "ED  - Smith JA" only when no full name came before it. An editor makes
// a book complete without an author.
FilterResult ConvertFullEditor(std::string& field, Reference& ref, const Settings&,
                               const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (name.empty() || IsEtAl(name)) return FILTER_OK;
  AppendWholeLine(ref, {"A2  - ", name, "\r\n"});
  ref.foundMask |= FOUND_AUTHOR;
  ref.filterMarks |= MARK_FULL_EDITOR;
  return FILTER_OK;
}

FilterResult ConvertShortEditor(std::string& field, Reference& ref, const Settings&,
                                const ConversionArg&) {
  const std::string_view name = FieldValue(field);
  if (Marked(ref, MARK_FULL_EDITOR)) {
    ref.filterMarks &= ~MARK_FULL_EDITOR;
    return FILTER_OK;
  }
  if (name.empty() || IsEtAl(name)) return FILTER_OK;
  AppendWholeLine(ref, {"A2  - ", name, "\r\n"});
  ref.foundMask |= FOUND_AUTHOR;
  return FILTER_OK;
}

// The title of a chapter, or of an article. A book title taken as the
// title before it moves to BT: the work is a chapter of that book.
FilterResult ConvertArticleTitle(std::string& field, Reference& ref, const Settings& settings,
                                 const ConversionArg& arg) {
  if (!Marked(ref, MARK_BOOK_TITLE)) return ConvertTitle(field, ref, settings, arg);
  ref.filterMarks &= ~MARK_BOOK_TITLE;
  const std::string bookTitle(FieldValue(ref.title));
  ref.title.clear();
  ref.titlePresent = false;
  const FilterResult result = AddTitlePart(field, ref);
  AppendWholeLine(ref, {"BT  - ", bookTitle, "\r\n"});
  return result;
}

// "BTI - ": the title of a whole book, or the book of a chapter (BT).
FilterResult ConvertBookTitle(std::string& field, Reference& ref, const Settings&,
                              const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  if (value.empty()) return FILTER_OK;
  if (ref.titlePresent) {
    AppendWholeLine(ref, {"BT  - ", value, "\r\n"});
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
  if (ref.type == TYPE_JOURNAL) return FILTER_OK;
  return ConvertNewTag(field, ref, settings, arg);
}

// The publication type: the kind of work, a retraction, and the keywords.
FilterResult ConvertPublicationType(std::string& field, Reference& ref, const Settings& settings,
                                    const ConversionArg& arg) {
  const std::string_view value = FieldValue(field);
  if (value == "Book") {
    ref.type = TYPE_BOOK;
  } else if (value == "Book Chapter") {
    ref.type = TYPE_CHAPTER;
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
FilterResult ConvertTodaysSource(std::string& field, Reference& ref, const Settings&,
                           const ConversionArg&) {
  if (Marked(ref, MARK_ERIC)) {
    FillFromEricSource(FieldValue(field), ref);
    return FILTER_OK;
  }
  const SourceParts parts = SplitSource(FieldValue(field));
  AppendOnce(ref, MARK_JO, "JO", parts.journal, FOUND_JOURNAL);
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
    {"PMID- ", ConvertNewTag, {.tag = "AN"}},
    {"OWN - ", ConvertOwner},
    {"OID - ", ConvertEricOnly, {.tag = "AN", .mark = MARK_AN}},
    {"JT  - ", ConvertEricOnly, {.tag = "JO", .found = FOUND_JOURNAL, .mark = MARK_JO}},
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
    {"AB  - ", ConvertNewTag, {.tag = "N2"}},
    {"FAU - ", ConvertFullAuthor},
    {"AU  - ", ConvertShortAuthor},
    {"CN  - ", ConvertCollectiveAuthor},
    {"AD  - ", ConvertAddress},
    {"DP  - ", ConvertDate, {.tag = "PY", .found = FOUND_YEAR, .mark = MARK_PY}},
    {"TA  - ", ConvertOnce, {.tag = "JO", .found = FOUND_JOURNAL, .mark = MARK_JO}},
    {"VI  - ", ConvertOnce, {.tag = "VL", .found = FOUND_VOLUME, .mark = MARK_VL}},
    {"IP  - ", ConvertOnce, {.tag = "IS", .mark = MARK_IS}},
    {"PG  - ", ConvertPages},
    {"IS  - ", ConvertIssn},
    {"LID - ", ConvertIdentifier, {.tag = "DO", .mark = MARK_DO}},
    {"AID - ", ConvertIdentifier, {.tag = "DO", .mark = MARK_DO}},
    {"LA  - ", ConvertNewTag, {.tag = "LA"}},
    {"MH  - ", ConvertMeshKeywords, {.mesh = PUBMED_MESH_STYLE}},
    {"OT  - ", ConvertKeyword},
    {"PT  - ", ConvertPublicationType,
     {.review = ReviewSpelling::CapitalOrMixed, .repeat = KeywordRepeat::OncePerReference}},
    {"SO  - ", ConvertTodaysSource},
};

// The other tags of the format, dropped whatever ErrorTag says.
constexpr std::string_view MEDLINE_DROPPED_TAGS[] = {
    "AUID- ", "CI  - ", "CIN - ", "COI - ", "COIS- ", "CON - ", "CP  - ", "CRDT- ",
    "CRF - ", "CRI - ", "DA  - ", "DCOM- ", "DDIN- ", "DEP - ", "DRIN- ", "ECF - ",
    "ECI - ", "EDAT- ", "EFR - ", "EN  - ", "FIR - ", "FPS - ",
    "GN  - ", "GR  - ", "GS  - ", "IR  - ", "IRAD- ", "JID - ", "LR  - ",
    "MHDA- ", "MID - ", "NM  - ", "OAB - ", "OABL- ", "OCI - ", "ORI - ", "OTO - ",
    "PHST- ", "PMC - ", "PMCR- ", "PRIN- ", "PROF- ", "PS  - ", "PST - ",
    "PUBM- ", "RF  - ", "RN  - ", "RPF - ", "RPI - ", "RRF - ", "RRI - ",
    "SB  - ", "SFM - ", "SI  - ", "SPIN- ", "STAT- ", "TT  - ", "UI  - ", "UIN - ", "UOF - ",
    "VTI - ",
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
