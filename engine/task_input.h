// The bytes that a task's reader takes from its input: the head read when
// the task opened the file, then the rest of it; uncompressed when the
// file is gzip, and translated to MEDLINE text when it is PubMed XML, to
// RIS when it is EndNote XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "engine/endnote_xml_input.h"
#include "engine/gzip_input.h"
#include "engine/pubmed_xml_input.h"
#include "engine/pubmed_xml_parallel.h"
#include "engine/reference_reader.h"

namespace tagwise {

// Bytes read ahead, then the input they were read from.
class PrimedInput : public InputSource {
 public:
  // Both must outlive the source.
  PrimedInput(std::string_view primed, InputSource& rest) : primed_(primed), rest_(rest) {}
  long Read(char* dest, std::size_t n) override;
  int Error() const override { return rest_.Error(); }
  std::string ErrorText() const override { return rest_.ErrorText(); }
  std::uint64_t Taken() const { return taken_; }

 private:
  std::string_view primed_;
  InputSource& rest_;
  std::uint64_t taken_ = 0;
};

// Where the start of a gzip input goes: when head, the bytes read from the
// file, begins a gzip stream, it moves to compressedHead and head takes the
// first bytes it holds uncompressed (as many as it gives). Returns false
// when the stream is damaged from its start.
bool UncompressHead(std::string& head, std::string& compressedHead, std::size_t limit);

class TaskInput {
 public:
  // file: the input after the head. head: its first bytes, uncompressed;
  // compressedHead: the bytes read when the file is gzip, else empty. All
  // must outlive the task input. The reader is to skip firstTagLine bytes
  // of head. jobs: the threads that may translate PubMed XML side by side,
  // in blocks of blockSize bytes at least; 1: the task's thread alone.
  TaskInput(InputSource& file, std::string_view head, std::string_view compressedHead,
            SourceType source, std::size_t firstTagLine, unsigned jobs = 1,
            std::size_t blockSize = 0);
  TaskInput(const TaskInput&) = delete;
  TaskInput& operator=(const TaskInput&) = delete;

  // What the reader reads, after the bytes it is to be primed with.
  InputSource& Source() { return *source_; }
  std::string_view Primed() const { return primed_; }
  // Whether a translated input (XML) gave no text at all: it holds no
  // record, or failed before one (then Source().Error() says so).
  bool HoldsNoText() const {
    return (pubmedXml_ || parallelXml_ || endnoteXml_) && primed_.empty();
  }

  // The bytes of the file taken so far, for the progress of the task;
  // readerTaken is what the reader counts.
  std::uint64_t FileBytesTaken(std::uint64_t readerTaken) const;

  // The PMIDs that a PubMed update file deletes, met so far.
  std::vector<std::string> DeletedPmids() const;

 private:
  std::optional<PrimedInput> primedFile_;
  std::optional<GzipInput> gzip_;
  std::optional<PubmedXmlInput> pubmedXml_;
  std::optional<ParallelPubmedXmlInput> parallelXml_;
  std::optional<EndnoteXmlInput> endnoteXml_;
  InputSource* source_;
  std::string_view primed_;
  std::string start_;  // the first text of a translated input
};

}  // namespace tagwise
