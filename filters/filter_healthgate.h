// The filter of HealthGate files.
#pragma once

#include <string>

#include "core/reference.h"
#include "core/types.h"

namespace tagwise {

// Converts one field into RIS lines of ref: authors cut at ";", a leading
// blank of the volume dropped, MeSH headings as keywords with their
// subheading codes written out, only the capital "REVIEW" taken as a review,
// "RF  - " dropped.
[[nodiscard]] FilterResult FilterHealthGate(std::string& field, Reference& ref,
                                            const Settings& settings);

}  // namespace tagwise
