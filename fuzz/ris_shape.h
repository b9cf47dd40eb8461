// Checks shared by the fuzz targets: what an RIS line and an output file of
// the engine look like. A failed check aborts, so libFuzzer keeps the input.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tagwise::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// A line without its "\r\n": two characters, two blanks, "-", blank, value.
// The value holds no line end character.
inline bool IsRisLine(std::string_view line) {
  if (line.size() < 6 || line.substr(2, 4) != "  - ") return false;
  return line.find_first_of("\r\n") == std::string_view::npos;
}

// Splits off the next line ending in "\r\n"; false when text holds none.
inline bool NextLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find("\r\n");
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 2);
  return true;
}

// Checks that text is a run of whole RIS records: an empty line, the type line,
// RIS lines, "ER  - ". Returns the number of records.
inline long CheckRecords(std::string_view text) {
  long records = 0;
  std::string_view line;
  while (!text.empty()) {
    Check(NextLine(text, line) && line.empty(), "a record begins with an empty line");
    // The types every dialect writes, and those only today's managers read.
    constexpr std::string_view TYPES[] = {"JOUR", "BOOK", "CHAP", "CONF", "DATA",
                                          "RPRT", "THES", "NEWS", "VIDEO"};
    Check(NextLine(text, line) && line.starts_with("TY  - ") &&
              std::find(std::begin(TYPES), std::end(TYPES), line.substr(6)) != std::end(TYPES),
          "a record's first line is TY  - and a type the writer knows");
    for (;;) {
      Check(NextLine(text, line), "a record ends with ER  - ");
      Check(IsRisLine(line), "every line of a record has the RIS shape");
      if (line == "ER  - ") break;
      Check(!line.starts_with("TY  - ") && !line.starts_with("ER  - "),
            "no TY or ER line inside a record");
    }
    ++records;
  }
  return records;
}

}  // namespace tagwise::fuzz
