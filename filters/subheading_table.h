// The MeSH subheading codes and their full names.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tagwise {

struct Subheading {
  std::string_view code;  // two capital letters
  std::string_view text;  // " [" + full name + "]"
};

inline constexpr std::size_t SUBHEADING_COUNT = 82;

// The fixed table, in order of the codes.
extern const std::array<Subheading, SUBHEADING_COUNT> SubheadingTable;

// The text of the code made of the first two characters of code (exactly,
// case-sensitively); empty when the table has no such code.
std::string_view LookUpSubheading(std::string_view code);

// Appends the text of code to text. Returns 1 when the code is in the
// table, 0 when it is not (nothing is appended).
int ExpandSubheading(std::string& text, std::string_view code);

}  // namespace tagwise
