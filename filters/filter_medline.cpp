#include "filters/filter_medline.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "filters/filter_table.h"

namespace tagwise {

namespace {

constexpr std::string_view WHITESPACE = " \t\n\v\f\r";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(WHITESPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(WHITESPACE) - first + 1);
}

// What the filter has written for the reference, in ref.filterMarks, so
// that a field can tell without reading the record again: the lines that
// the source field fills in, the DOI, and a full author name whose short
// form is still to come.
enum : std::uint32_t {
  MARK_JO = 0x01,
  MARK_PY = 0x02,
  MARK_VL = 0x04,
  MARK_IS = 0x08,
  MARK_SP = 0x10,
  MARK_DO = 0x20,
  MARK_FULL_AUTHOR = 0x40,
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

// The fields that the source field may fill in: one line of each at most.
FilterResult ConvertOnce(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg& arg) {
  const std::uint32_t mark = arg.tag == "JO" ? MARK_JO : arg.tag == "VL" ? MARK_VL : MARK_IS;
  AppendOnce(ref, mark, arg.tag, FieldValue(field), arg.found);
  return FILTER_OK;
}

FilterResult ConvertDate(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  const std::size_t year = FindYear(value);
  if (year != std::string_view::npos) AppendOnce(ref, MARK_PY, "PY", value.substr(year, 4), FOUND_YEAR);
  return FILTER_OK;
}

FilterResult ConvertPages(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg&) {
  AppendPagesOnce(ref, FieldValue(field));
  return FILTER_OK;
}

// "IS  - 1878-0849 (Electronic)": the ISSN without its kind, once per
// number (the linking ISSN repeats the print one).
FilterResult ConvertIssn(std::string& field, Reference& ref, const Settings&,
                         const ConversionArg&) {
  std::string_view value = FieldValue(field);
  value = Trimmed(value.substr(0, value.find('(')));
  if (!value.empty() && !EndsWithIssn(ref, value)) {
    AppendWholeLine(ref, {"SN  - ", value, "\r\n"});
  }
  return FILTER_OK;
}

// "LID - " and "AID - " values marked "[doi]" give the one DO line. A
// reference with a DOI is located by it, so it counts as having its
// volume and start page even when it was published ahead of print.
FilterResult ConvertIdentifier(std::string& field, Reference& ref, const Settings&,
                               const ConversionArg&) {
  const std::string_view doi = MarkedIdentifier(FieldValue(field), "[doi]");
  if (doi.empty()) return FILTER_OK;
  AppendOnce(ref, MARK_DO, "DO", doi, 0);
  ref.foundMask |= FOUND_VOLUME | FOUND_START_PAGE;
  return FILTER_OK;
}

FilterResult ConvertFullAuthor(std::string& field, Reference& ref, const Settings&,
                               const ConversionArg&) {
  const std::string_view name = FieldValue(field);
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

FilterResult ConvertDrop(std::string&, Reference&, const Settings&, const ConversionArg&) {
  return FILTER_OK;
}

constexpr FilterRow MEDLINE_ROWS[] = {
    {"PMID- ", ConvertNewTag, {.tag = "AN"}},
    {"TI  - ", ConvertTitle},
    {"AB  - ", ConvertNewTag, {.tag = "N2"}},
    {"FAU - ", ConvertFullAuthor},
    {"AU  - ", ConvertShortAuthor},
    {"CN  - ", ConvertCollectiveAuthor},
    {"AD  - ", ConvertAddress},
    {"DP  - ", ConvertDate},
    {"TA  - ", ConvertOnce, {.tag = "JO", .found = FOUND_JOURNAL}},
    {"VI  - ", ConvertOnce, {.tag = "VL", .found = FOUND_VOLUME}},
    {"IP  - ", ConvertOnce, {.tag = "IS"}},
    {"PG  - ", ConvertPages},
    {"IS  - ", ConvertIssn},
    {"LID - ", ConvertIdentifier},
    {"AID - ", ConvertIdentifier},
    {"LA  - ", ConvertNewTag, {.tag = "LA"}},
    {"MH  - ", ConvertMeshKeywords, {.mesh = PUBMED_MESH_STYLE}},
    {"OT  - ", ConvertNewTag, {.tag = "KW"}},
    {"PT  - ", ConvertPubType, {.review = ReviewSpelling::CapitalOrMixed}},
    {"SO  - ", ConvertTodaysSource},
    // The other tags of the format, dropped whatever ErrorTag says.
    {"AUID- ", ConvertDrop}, {"BTI - ", ConvertDrop}, {"CI  - ", ConvertDrop},
    {"CIN - ", ConvertDrop}, {"COI - ", ConvertDrop}, {"COIS- ", ConvertDrop},
    {"CON - ", ConvertDrop}, {"CP  - ", ConvertDrop}, {"CRDT- ", ConvertDrop},
    {"CRF - ", ConvertDrop}, {"CRI - ", ConvertDrop}, {"CTI - ", ConvertDrop},
    {"DA  - ", ConvertDrop}, {"DCOM- ", ConvertDrop}, {"DDIN- ", ConvertDrop},
    {"DEP - ", ConvertDrop}, {"DRIN- ", ConvertDrop}, {"ECF - ", ConvertDrop},
    {"ECI - ", ConvertDrop}, {"ED  - ", ConvertDrop}, {"EDAT- ", ConvertDrop},
    {"EFR - ", ConvertDrop}, {"EIN - ", ConvertDrop}, {"EN  - ", ConvertDrop},
    {"FED - ", ConvertDrop}, {"FIR - ", ConvertDrop}, {"FPS - ", ConvertDrop},
    {"GN  - ", ConvertDrop}, {"GR  - ", ConvertDrop}, {"GS  - ", ConvertDrop},
    {"IR  - ", ConvertDrop}, {"IRAD- ", ConvertDrop}, {"ISBN- ", ConvertDrop},
    {"JID - ", ConvertDrop}, {"JT  - ", ConvertDrop}, {"LR  - ", ConvertDrop},
    {"MHDA- ", ConvertDrop}, {"MID - ", ConvertDrop}, {"NM  - ", ConvertDrop},
    {"OAB - ", ConvertDrop}, {"OABL- ", ConvertDrop}, {"OCI - ", ConvertDrop},
    {"OID - ", ConvertDrop}, {"ORI - ", ConvertDrop}, {"OTO - ", ConvertDrop},
    {"OWN - ", ConvertDrop}, {"PHST- ", ConvertDrop}, {"PL  - ", ConvertDrop},
    {"PMC - ", ConvertDrop}, {"PMCR- ", ConvertDrop}, {"PRIN- ", ConvertDrop},
    {"PROF- ", ConvertDrop}, {"PS  - ", ConvertDrop}, {"PST - ", ConvertDrop},
    {"PUBM- ", ConvertDrop}, {"RF  - ", ConvertDrop}, {"RIN - ", ConvertDrop},
    {"RN  - ", ConvertDrop}, {"ROF - ", ConvertDrop}, {"RPF - ", ConvertDrop},
    {"RPI - ", ConvertDrop}, {"RRF - ", ConvertDrop}, {"RRI - ", ConvertDrop},
    {"SB  - ", ConvertDrop}, {"SFM - ", ConvertDrop}, {"SI  - ", ConvertDrop},
    {"SPIN- ", ConvertDrop}, {"STAT- ", ConvertDrop}, {"TT  - ", ConvertDrop},
    {"UIN - ", ConvertDrop}, {"UOF - ", ConvertDrop}, {"VTI - ", ConvertDrop},
};

constexpr FilterTable MEDLINE_TABLE{MEDLINE_ROWS, false, UntaggedText::Error};

// A tag column of today's shape: two capitals, then capitals, digits or
// blanks up to four characters, then "- ".
bool HasMedlineTagShape(std::string_view field) {
  if (field.size() < TAG_COLUMN_LENGTH || field.substr(4, 2) != "- ") return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto tagChar = [&](char c) { return upper(c) || (c >= '0' && c <= '9') || c == ' '; };
  return upper(field[0]) && upper(field[1]) && tagChar(field[2]) && tagChar(field[3]);
}

bool HasRow(std::string_view field) {
  return std::any_of(std::begin(MEDLINE_ROWS), std::end(MEDLINE_ROWS),
                     [field](const FilterRow& row) { return field.starts_with(row.tagColumn); });
}

}  // namespace

FilterResult FilterMedline(std::string& field, Reference& ref, const Settings& settings) {
  // A tag that the format does not have is marked like an unknown
  // two-letter tag, whatever the length of its name.
  if (settings.ErrorTag != 0 && field.size() > TAG_COLUMN_LENGTH && HasMedlineTagShape(field) &&
      !HasRow(field)) {
    ref.errorMask |= ERR_UNKNOWN_TAG;
    return FILTER_ERROR;
  }
  return RunFilterTable(MEDLINE_TABLE, field, ref, settings);
}

}  // namespace tagwise
