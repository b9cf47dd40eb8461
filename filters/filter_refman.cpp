#include "filters/filter_refman.h"

#include "filters/filter_table.h"

namespace tagwise {

namespace {

// An abstract field also carries the author address, the publication type
// and the language, each behind a label at the start of its value.
FilterResult ConvertLabelledAbstract(std::string& field, Reference& ref, const Settings& settings,
                                     const ConversionArg&) {
  const std::string_view value = FieldValue(field);
  if (value.starts_with("Address:")) {
    if (settings.RMVersion > 1) {
      // The label and the character behind it go, the address stays.
      field.erase(TAG_COLUMN_LENGTH, 9);
      return RetagField(field, ref, "AD");
    }
    return RetagField(field, ref, "N1");
  }
  if (value.starts_with("Type:") || value.starts_with("Language:")) {
    return RetagField(field, ref, "N1");
  }
  return RetagField(field, ref, AbstractTag(settings));
}

// The journal as the source names it, under the tags of the dialect.
FilterResult ConvertJournal(std::string& field, Reference& ref, const Settings& settings,
                            const ConversionArg&) {
  AppendJournal(ref, FieldValue(field), DialectOf(settings));
  return FILTER_OK;
}

FilterResult ConvertPassThrough(std::string& field, Reference& ref, const Settings&,
                                const ConversionArg& arg) {
  AppendWholeLine(ref, {field, "\r\n"});
  ref.foundMask |= arg.found;
  return FILTER_OK;
}

// The engine writes its own type line, so any type counts as found.
FilterResult ConvertRisType(std::string&, Reference& ref, const Settings&, const ConversionArg&) {
  ref.foundMask |= FOUND_PUB_TYPE;
  return FILTER_PUB_TYPE;
}

// The engine writes its own end line.
FilterResult ConvertRisEnd(std::string&, Reference&, const Settings&, const ConversionArg&) {
  return FILTER_OK;
}

constexpr FilterRow REFMAN_ROWS[] = {
    {"TI  - ", ConvertTitle},       {"AB  - ", ConvertLabelledAbstract},
    {"N1  - ", ConvertPassThrough}, {"PY  - ", ConvertPassThrough, {.found = FOUND_YEAR}},
    {"JO  - ", ConvertJournal},     {"VL  - ", ConvertPassThrough, {.found = FOUND_VOLUME}},
    {"IS  - ", ConvertPassThrough}, {"SP  - ", ConvertPassThrough, {.found = FOUND_START_PAGE}},
    {"EP  - ", ConvertPassThrough}, {"AU  - ", ConvertPassThrough, {.found = FOUND_AUTHOR}},
    {"KW  - ", ConvertPassThrough}, {"TY  - ", ConvertRisType},
    {"ER  -", ConvertRisEnd},  // with or without the blank behind the hyphen
};

constexpr FilterTable REFMAN_TABLE{REFMAN_ROWS, NO_TAGS, UntaggedText::Drop};

}  // namespace

FilterResult FilterRefMan(std::string& field, Reference& ref, const Settings& settings) {
  return RunFilterTable(REFMAN_TABLE, field, ref, settings);
}

}  // namespace tagwise
