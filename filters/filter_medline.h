// The filter of PubMed's MEDLINE format of today, whose tag columns hold
// up to four letters ("FAU - ", "LID - ", "PMID- ").
#pragma once

#include <string>

#include "core/reference.h"
#include "core/types.h"

namespace tagwise {

// Converts one field into RIS lines of ref: full author names, the title,
// year, journal, volume, issue, pages, ISSN, DOI, PMID, abstract,
// affiliations, language and keywords (each once per reference; "et al."
// is no author). Books and chapters (PT "Book", "Book Chapter") set
// ref.type and add the book title, editors, publisher, place and ISBN;
// with a publisher they need no journal, volume or pages. ERIC records
// ("OWN - ERIC") give the ERIC number as AN, the journal's full name, and
// volume, issue and pages from ERIC's source field where their own fields
// are missing. A retraction or an erratum sets a bit of ref.warningMask.
// The other tags of the format are dropped without a mark; with ErrorTag
// set, a tag that the format does not have marks the reference with
// ERR_UNKNOWN_TAG. A DOI lets a reference published ahead of print,
// without volume or pages, count as having both. The source field fills
// in what the reference's own fields left out. Keeps no state: what was
// written before is read from ref.
[[nodiscard]] FilterResult FilterMedline(std::string& field, Reference& ref,
                                         const Settings& settings);

}  // namespace tagwise
