// A generator of realistic MEDLINE-type exports for the benchmarks: the
// field mix of each source's real files, made up from word lists, and the
// same bytes for the same seed on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace tagwise::bench {

// A small, fast generator whose sequence is fixed by its seed (the
// standard distributions differ between libraries, so none is used).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A number from low to high, both included.
  int Between(int low, int high);
  // True with the chance percent / 100.
  bool Chance(int percent) { return Between(0, 99) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(N) - 1))];
  }

 private:
  std::uint64_t state_;
};

class CorpusGenerator {
 public:
  // source is one of the six sources with a file-name prefix.
  CorpusGenerator(SourceType source, std::uint64_t seed);

  // Appends one reference, CR LF line ends, followed by the empty line
  // that separates it from the next.
  void AppendReference(std::string& out);

  // The file-name prefix of the source ("PM").
  std::string_view Prefix() const;

 private:
  void AppendPubMed(std::string& out);
  void AppendGratefulMed(std::string& out);
  void AppendHealthGate(std::string& out);
  void AppendKnowFinder(std::string& out);
  void AppendBioMedNet(std::string& out);

  // Text of about length characters made of sentences.
  std::string Prose(int length);
  std::string Title();
  std::string AuthorName();  // "Smith JA", sometimes with a suffix
  std::string SourceLine(bool blankBeforeVolume);
  std::string Address();
  // Appends "TAG  - " + value as lines of at most width characters; the
  // continuation lines are indented by indent blanks. keepBlankAtBreak
  // leaves the blank at the end of the broken line (sources whose reader
  // joins continuation lines with nothing between).
  void AppendWrapped(std::string& out, std::string_view tagColumn, std::string_view value,
                     int indent, bool keepBlankAtBreak);

  SourceType source_;
  Random random_;
  std::uint32_t serial_;
};

}  // namespace tagwise::bench
