// An XML reader on any bytes: the PubMed XML reader, or with FUZZ_ENDNOTE
// the EndNote XML reader. The first byte picks the size of the reads and
// whether the rest is taken as gzip, the rest is the document. Whatever the
// bytes, the text is whole records (MEDLINE tag lines, each record ended by
// an empty line; or RIS lines from TY to ER), the same for every read size,
// and a failure is one of the input's. A PubMed document read in blocks by
// several threads gives the text and the failure of one thread, with the
// blocks as small as a few bytes.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/endnote_xml_input.h"
#include "engine/gzip_input.h"
#include "engine/pubmed_xml_input.h"
#include "engine/pubmed_xml_parallel.h"
#include "fuzz/ris_shape.h"

namespace {

using tagwise::fuzz::Check;

constexpr std::size_t READ_SIZES[] = {1, 3, 64, 4096};

struct Result {
  std::string text;
  int error;
  std::string errorText;
};

template <typename Input>
Result ReadFrom(Input& input, std::size_t readSize) {
  Result result{{}, 0, {}};
  std::string chunk(readSize, '\0');
  for (;;) {
    const long got = input.Read(chunk.data(), readSize);
    Check(got >= -1 && got <= static_cast<long>(readSize), "a read within its bounds");
    if (got <= 0) break;
    result.text.append(chunk, 0, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < readSize) {
      // A short read is the end: nothing more comes.
      Check(input.Read(chunk.data(), readSize) <= 0, "nothing after a short read");
      break;
    }
  }
  result.error = input.Error();
  result.errorText = input.ErrorText();
  return result;
}

Result ReadAll(std::string_view bytes, bool gzip, std::size_t readSize) {
  tagwise::MemoryInput memory(bytes);
  tagwise::GzipInput unpacked(memory);
  tagwise::InputSource& bytesIn = gzip ? static_cast<tagwise::InputSource&>(unpacked) : memory;
#ifdef FUZZ_ENDNOTE
  tagwise::EndnoteXmlInput input(bytesIn);
#else
  tagwise::PubmedXmlInput input(bytesIn);
#endif
  return ReadFrom(input, readSize);
}

#ifndef FUZZ_ENDNOTE
// The document read in blocks of at least blockSize bytes by two workers,
// where its head allows it; false when it does not.
bool ReadInBlocks(std::string_view bytes, bool gzip, std::size_t blockSize, Result& result) {
  std::string head(16384, '\0');
  tagwise::MemoryInput memory(bytes);
  tagwise::GzipInput unpacked(memory);
  if (gzip) {
    const long got = unpacked.Read(head.data(), head.size());
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  } else {
    head = bytes.substr(0, head.size());
  }
  const std::optional<std::size_t> header = tagwise::PubmedXmlHeaderLength(head);
  if (!header) return false;
  tagwise::MemoryInput file(bytes);
  tagwise::ParallelPubmedXmlInput input(file, gzip, head.substr(0, *header), 2, blockSize);
  if (!input.Start()) return false;
  result = ReadFrom(input, 4096);
  return true;
}
#endif

#ifndef FUZZ_ENDNOTE
// Lines of "TAG - value" with tags of up to four capitals, records ended by
// an empty line.
void CheckRecords(std::string_view text) {
  if (text.empty()) return;
  Check(text.ends_with("\n\n"), "the text ends with a whole record");
  bool lineStartsRecord = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Check(end != std::string_view::npos, "every line ended");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.empty()) {
      Check(!lineStartsRecord, "no empty record");
      lineStartsRecord = true;
      continue;
    }
    lineStartsRecord = false;
    Check(line.size() > 6 && line.substr(4, 2) == "- ", "a tag column");
    for (char c : line.substr(0, 4)) Check((c >= 'A' && c <= 'Z') || c == ' ', "a tag");
    Check(line[0] != ' ', "a tag begins the line");
    Check(line.find('\r') == std::string_view::npos, "no carriage return in a value");
  }
}

#else
// RIS records: "TY  - " first, "ER  - " last, each followed by an empty
// line; every other line "XX  - value" without a line end inside.
void CheckRisRecords(std::string_view text) {
  bool inRecord = false;
  bool afterEnd = false;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    Check(end != std::string_view::npos, "every line ended by CR LF");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (afterEnd) {
      Check(line.empty(), "an empty line after ER");
      afterEnd = false;
      continue;
    }
    Check(tagwise::fuzz::IsRisLine(line), "an RIS line");
    if (!inRecord) {
      Check(line.starts_with("TY  - "), "a record begins with TY");
      inRecord = true;
    } else if (line == "ER  - ") {
      inRecord = false;
      afterEnd = true;
    }
  }
  Check(!inRecord && !afterEnd, "the text ends with a whole record");
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool gzip = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Result first = ReadAll(bytes, gzip, READ_SIZES[(data[0] >> 1) % std::size(READ_SIZES)]);
#ifdef FUZZ_ENDNOTE
  CheckRisRecords(first.text);
#else
  CheckRecords(first.text);
#endif
  Check(first.error == 0 || first.error == EILSEQ || first.error == ENOMEM, "a known failure");
  const Result other = ReadAll(bytes, gzip, 4096);
  Check(first.text == other.text, "the same text whatever the read size");
  Check(first.error == other.error, "the same failure whatever the read size");
#ifndef FUZZ_ENDNOTE
  Result inBlocks;
  if (ReadInBlocks(bytes, gzip, 1 + (data[0] >> 4) * 37, inBlocks)) {
    Check(inBlocks.text == other.text, "the same text in blocks as on one thread");
    Check(inBlocks.error == other.error && inBlocks.errorText == other.errorText,
          "the same failure in blocks as on one thread");
  }
#endif
  return 0;
}
