// A filter is a table: one row per tag column, naming the conversion of
// that field and its argument, and a rule for the fields of no row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/reference.h"
#include "engine/types.h"
#include "filters/field_helpers.h"

namespace tagwise {

// What a row hands to its conversion besides the field; each conversion
// reads the members it needs.
struct ConversionArg {
  std::string_view tag = {};                            // the new tag of a retagged field
  char separator = '\0';                                // the list separator
  VolumeOption volume = VolumeOption::KeepBlank;        // of a source field
  ReviewSpelling review = ReviewSpelling::CapitalOrMixed;  // of a publication type
  MeshStyle mesh = PUBMED_MESH_STYLE;                   // of a MeSH heading
  std::uint8_t found = 0;                               // the bit of a passed-through field
};

using Conversion = FilterResult (*)(std::string& field, Reference& ref, const Settings& settings,
                                    const ConversionArg& arg);

struct FilterRow {
  std::string_view tagColumn;  // compared with the start of the field, case-sensitively
  Conversion convert;
  ConversionArg arg = {};
};

struct FilterTable {
  std::span<const FilterRow> rows;
  bool dropsPassedOverTags;  // PassedOverTags are dropped before the unknown-tag rule
  UntaggedText untagged;     // what HandleUnknownTag gives for text of no tag shape
};

// Converts field by the first row whose tag column begins it, or by the
// table's rule for fields of no row.
[[nodiscard]] FilterResult RunFilterTable(const FilterTable& table, std::string& field,
                                          Reference& ref, const Settings& settings);

// The conversions that rows of several filters name.
FilterResult ConvertTitle(std::string& field, Reference& ref, const Settings& settings,
                          const ConversionArg& arg);
FilterResult ConvertRetag(std::string& field, Reference& ref, const Settings& settings,
                          const ConversionArg& arg);  // arg.tag
FilterResult ConvertAddress(std::string& field, Reference& ref, const Settings& settings,
                            const ConversionArg& arg);  // AD or N1 by RMVersion
FilterResult ConvertSource(std::string& field, Reference& ref, const Settings& settings,
                           const ConversionArg& arg);  // arg.volume
FilterResult ConvertAuthors(std::string& field, Reference& ref, const Settings& settings,
                            const ConversionArg& arg);  // arg.separator
FilterResult ConvertMeshKeywords(std::string& field, Reference& ref, const Settings& settings,
                                 const ConversionArg& arg);  // arg.mesh
FilterResult ConvertPubType(std::string& field, Reference& ref, const Settings& settings,
                            const ConversionArg& arg);  // arg.review

}  // namespace tagwise
