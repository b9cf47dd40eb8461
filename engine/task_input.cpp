#include "engine/task_input.h"

#include <algorithm>
#include <cstring>

namespace tagwise {

namespace {

// The text read ahead of a translated input: a record or two.
constexpr std::size_t XML_START_LENGTH = 4096;

}  // namespace

long PrimedInput::Read(char* dest, std::size_t n) {
  const std::size_t count = std::min(n, primed_.size());
  std::memcpy(dest, primed_.data(), count);
  primed_.remove_prefix(count);
  std::size_t done = count;
  if (done < n) {
    const long got = rest_.Read(dest + done, n - done);
    if (got < 0 && done == 0) return -1;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  taken_ += done;
  return static_cast<long>(done);
}

bool UncompressHead(std::string& head, std::string& compressedHead, std::size_t limit) {
  if (!IsGzip(head)) return true;
  compressedHead = std::move(head);
  MemoryInput compressed(compressedHead);
  GzipInput gzip(compressed);
  head.assign(limit, '\0');
  const long got = gzip.Read(head.data(), limit);
  head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  // The head may cut the stream anywhere, and a whole stream may hold
  // nothing (too short, then); one that fails before it gives a byte is
  // damaged.
  return !(head.empty() && gzip.Error() != 0);
}

TaskInput::TaskInput(InputSource& file, std::string_view head, std::string_view compressedHead,
                     SourceType source, std::size_t firstTagLine, unsigned jobs,
                     std::size_t blockSize)
    : source_(&file), primed_(head.substr(std::min(firstTagLine, head.size()))) {
  const bool compressed = !compressedHead.empty();
  const bool xml = source == SRC_PUBMED_XML || source == SRC_ENDNOTE_XML;
  if (!compressed && !xml) return;  // the reader takes the head, then the file
  // The layers read the file from its start again: the head was read from
  // it but not through them.
  primedFile_.emplace(compressed ? compressedHead : head, file);
  InputSource* bytes = &*primedFile_;
  if (compressed) {
    gzip_.emplace(*primedFile_);
    bytes = &*gzip_;
  }
  primed_ = {};
  if (xml) {
    const std::optional<std::size_t> header =
        source == SRC_PUBMED_XML && jobs > 1 ? PubmedXmlHeaderLength(head) : std::nullopt;
    if (header && parallelXml_
                      .emplace(*primedFile_, compressed, std::string(head.substr(0, *header)), jobs,
                               blockSize)
                      .Start()) {
      // The file's bytes are inflated where the XML is cut, not here.
      gzip_.reset();
      source_ = &*parallelXml_;
    } else if (source == SRC_PUBMED_XML) {
      parallelXml_.reset();
      source_ = &pubmedXml_.emplace(*bytes);
    } else {
      source_ = &endnoteXml_.emplace(*bytes);
    }
    // The first block of text is read now, so that a document without a
    // record is known before the reader takes an empty reference from it.
    start_.resize(XML_START_LENGTH);
    const long got = source_->Read(start_.data(), start_.size());
    start_.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    primed_ = start_;
    return;
  }
  // Text in a gzip file: what the reader would skip of the head is read
  // and dropped here.
  char skipped[4096];
  for (std::size_t left = firstTagLine; left > 0;) {
    const long got = bytes->Read(skipped, std::min(left, sizeof skipped));
    if (got <= 0) break;
    left -= static_cast<std::size_t>(got);
  }
  source_ = bytes;
}

std::uint64_t TaskInput::FileBytesTaken(std::uint64_t readerTaken) const {
  if (gzip_) return gzip_->CompressedTaken();
  if (primedFile_) return primedFile_->Taken();
  return readerTaken;
}

std::vector<std::string> TaskInput::DeletedPmids() const {
  if (parallelXml_) return parallelXml_->DeletedPmids();
  return pubmedXml_ ? pubmedXml_->DeletedPmids() : std::vector<std::string>{};
}

}  // namespace tagwise
