// The filter of BioMedNet files, which come as tagged RIS already.
#pragma once

#include <string>

#include "core/reference.h"
#include "core/types.h"

namespace tagwise {

// Converts one field into RIS lines of ref: the RIS fields that the output
// keeps pass unchanged, abstract fields are sorted by their label into
// address, note and abstract lines, "TY  - " counts as the publication type
// and "ER  -" is dropped; with ErrorTag set, only a field of the tag shape
// that no row takes is a conversion error.
[[nodiscard]] FilterResult FilterRefMan(std::string& field, Reference& ref,
                                        const Settings& settings);

}  // namespace tagwise
