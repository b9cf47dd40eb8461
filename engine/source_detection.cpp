#include "engine/source_detection.h"

#include "core/sources.h"
#include "core/tag_shape.h"

namespace tagwise {

std::size_t FindFirstTagLine(std::string_view probe) {
  for (std::size_t i = 0; i + 7 <= probe.size(); ++i) {
    const std::string_view at = probe.substr(i + 2, 4);
    if (at == "ID- " || at == "  - ") return i;
  }
  return probe.size();
}

SourceType SourceFromFileName(const std::string& path, int defFilter) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  if (name.size() >= 2) {
    for (const SourceInfo& info : SOURCES) {
      if (ToCapital(name[0]) == info.prefix[0] && ToCapital(name[1]) == info.prefix[1]) {
        return info.source;
      }
    }
  }
  return static_cast<SourceType>(defFilter);
}

// From the first tag line on, the text begins "PMID- " and a later line
// begins with a tag column of three or four capital letters (not "PMID").
// Old exports never have such lines: their continuation lines are
// indented.
bool IsTodaysMedline(std::string_view head) {
  const std::string_view text = head.substr(FindFirstTagLine(head.substr(0, PROBE_LENGTH)));
  if (!text.starts_with("PMID- ")) return false;
  for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
       at = text.find_first_of("\r\n", at + 1)) {
    const std::string_view line = text.substr(at + 1, TAG_COLUMN_LENGTH);
    if (IsLongMedlineTagColumn(line) && line != "PMID- ") return true;
  }
  return false;
}

SourceType DetectSource(const std::string& path, std::string_view head, const Settings& settings) {
  if (settings.AutoDetect == 0) return static_cast<SourceType>(settings.DefFilter);
  const SourceType byName = SourceFromFileName(path, -1);
  const bool maybeMedline = byName == -1 || byName == SRC_PUBMED || byName == SRC_GRATEFUL_MED;
  if (maybeMedline && IsTodaysMedline(head)) return SRC_MEDLINE;
  return byName == -1 ? static_cast<SourceType>(settings.DefFilter) : byName;
}

}  // namespace tagwise
