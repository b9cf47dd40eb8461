#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace tagwise {
namespace {

TEST(TerminalTextTest, ControlCharactersAreShownEscaped) {
  const struct {
    std::string_view name;
    const char* shown;
  } kCases[] = {
      {"PM001.TXT", "PM001.TXT"},
      {"\x1b[2J\x1b[31mPM.TXT", "\\x1b[2J\\x1b[31mPM.TXT"},
      {"a\rb\nc\td\x7f", "a\\x0db\\x0ac\\x09d\\x7f"},
      {"Müller.txt", "Müller.txt"},
      {std::string_view("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, EscapeControls(c.name));
  }
}

}  // namespace
}  // namespace tagwise
