// The filter of PubMed and Grateful Med files (MEDLINE tagged text).
#pragma once

#include <string>

#include "core/reference.h"
#include "core/types.h"

namespace tagwise {

// Converts one field into RIS lines of ref: authors cut at "/", MeSH
// headings and registry numbers as keywords with their "/" subheadings in
// brackets, "RF  - " taken as a publication type.
[[nodiscard]] FilterResult FilterPubMed(std::string& field, Reference& ref,
                                        const Settings& settings);

}  // namespace tagwise
