// Runs fields through a filter the way the engine does, one reference at a
// time.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/reference.h"
#include "core/types.h"
#include "filters/apply_filter.h"

namespace tagwise::testing {

struct Converted {
  Reference ref;
  std::vector<FilterResult> results;
};

// Hands each field of one reference to the filter of source.
inline Converted ConvertFields(SourceType source, std::initializer_list<const char*> fields,
                               const Settings& settings = {}) {
  Converted out;
  for (const char* text : fields) {
    std::string field = text;
    out.results.push_back(ApplyFilter(field, out.ref, source, settings));
  }
  return out;
}

// The RIS lines, each ended with "\r\n".
inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace tagwise::testing
