#include "filters/filter_table.h"

namespace tagwise {

FilterResult RunFilterTable(const FilterTable& table, std::string& field, Reference& ref,
                            const Settings& settings) {
  for (const FilterRow& row : table.rows) {
    if (field.starts_with(row.tagColumn)) return row.convert(field, ref, settings, row.arg);
  }
  if (table.dropsPassedOverTags && IsPassedOverTag(field)) return FILTER_OK;
  return HandleUnknownTag(field, ref, settings, table.untagged);
}

FilterResult ConvertTitle(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg&) {
  return AddTitlePart(field, ref);
}

FilterResult ConvertRetag(std::string& field, Reference& ref, const Settings&,
                          const ConversionArg& arg) {
  return RetagField(field, ref, arg.tag);
}

FilterResult ConvertAddress(std::string& field, Reference& ref, const Settings& settings,
                            const ConversionArg&) {
  return RetagField(field, ref, AddressTag(settings));
}

FilterResult ConvertSource(std::string& field, Reference& ref, const Settings&,
                           const ConversionArg& arg) {
  return ParseSource(field, ref, arg.volume);
}

FilterResult ConvertAuthors(std::string& field, Reference& ref, const Settings&,
                            const ConversionArg& arg) {
  return AddAuthors(field, ref, arg.separator);
}

FilterResult ConvertMeshKeywords(std::string& field, Reference& ref, const Settings&,
                                 const ConversionArg& arg) {
  return AddMeshKeywords(field, ref, arg.mesh);
}

FilterResult ConvertPubType(std::string& field, Reference& ref, const Settings&,
                            const ConversionArg& arg) {
  return AddPubTypeKeywords(field, ref, arg.review);
}

}  // namespace tagwise
