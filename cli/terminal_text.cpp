#include "cli/terminal_text.h"

namespace tagwise {

std::string EscapeControls(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += HEX[byte >> 4];
      shown += HEX[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace tagwise
