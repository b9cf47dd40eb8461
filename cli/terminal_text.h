// Text shown on a terminal: a file name may hold control characters that
// would move the cursor, change colours or clear the screen.
#pragma once

#include <string>
#include <string_view>

namespace tagwise {

// text with each control character (below 0x20, and 0x7F) written as
// \xNN. Other bytes, UTF-8 included, pass unchanged.
std::string EscapeControls(std::string_view text);

}  // namespace tagwise
