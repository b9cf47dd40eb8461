#include "engine/reference_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "core/export_lines.h"
#include "core/reference.h"
#include "core/sources.h"
#include "core/tag_shape.h"
#include "core/text.h"
#include "engine/line_scan.h"
#include "ris/line_reader.h"

namespace tagwise {

bool FileInput::WaitStep() {
  pollfd ready{fd_, POLLIN, 0};
  if (::poll(&ready, 1, INPUT_WAIT_MS) > 0) return true;
  return !StopRequested() && !(stopWaiting_ != nullptr && (*stopWaiting_)());
}

bool FileInput::WriterGone() const {
  // A FIFO reports its hang-up only once a writer has opened it after this
  // reader did, and closed it again: before, nobody has written yet.
  pollfd ready{fd_, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLHUP) != 0;
}

long FileInput::Read(char* dest, std::size_t n) {
  // A pipe may deliver less than asked for before its end: keep reading, so
  // that a short count means the end of the input or a failure.
  std::size_t done = 0;
  while (done < n) {
    if (StopRequested()) {
      error_ = EINTR;
      break;
    }
    const ssize_t got = ::read(fd_, dest + done, n - done);
    const bool waiting =
        waitsForWriter_ &&
        ((got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) || (got == 0 && !WriterGone()));
    if (waiting) {
      if (WaitStep()) continue;
      error_ = EINTR;
      break;
    }
    if (got < 0) {
      if (errno == EINTR) continue;  // the stop request is asked above
      error_ = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // The bytes that came before a failure are kept: they may end a reference.
  if (error_ != 0 && done == 0) return -1;
  return static_cast<long>(done);
}

long MemoryInput::Read(char* dest, std::size_t n) {
  const std::size_t count = std::min(n, bytes_.size());
  std::memcpy(dest, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return static_cast<long>(count);
}

namespace {

// Zero bytes are read as blanks. Input rarely holds any, so they are
// looked for with the library scan and only the ones found are rewritten.
void ZeroBytesToBlanks(char* begin, char* end) {
  while (begin != end) {
    auto* zero =
        static_cast<char*>(std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)));
    if (zero == nullptr) return;
    *zero = ' ';
    begin = zero + 1;
  }
}

}  // namespace

ReferenceReader::ReferenceReader(InputSource& input, SourceType source, std::size_t blockSize)
    : input_(input),
      // An XML export is read as the tagged text it is translated to.
      source_(TextSourceOf(source)),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      buffer_(blockSize_ + TAG_LOOKAHEAD + 1) {}

void ReferenceReader::Prime(std::string_view bytes) {
  if (bytes.empty()) return;
  if (end_ + bytes.size() > buffer_.size()) buffer_.resize(end_ + bytes.size() + blockSize_);
  std::memcpy(buffer_.data() + end_, bytes.data(), bytes.size());
  ZeroBytesToBlanks(buffer_.data() + end_, buffer_.data() + end_ + bytes.size());
  end_ += bytes.size();
  bytesTaken_ += bytes.size();
}

void ReferenceReader::PrimeWhole(std::vector<char>& memory, std::size_t size, int error) {
  buffer_.swap(memory);
  cursor_ = 0;
  end_ = size;
  if (size > 0) ZeroBytesToBlanks(buffer_.data(), buffer_.data() + size);
  bytesTaken_ += size;
  // As the one read behind them would end the input: the buffer is never
  // filled, so the bytes stay where they are.
  inputEnded_ = true;
  readError_ = error;
}

FillResult ReferenceReader::FillInputBuffer() {
  // The characters not yet consumed move to the front and the read goes
  // behind them.
  const std::size_t kept = end_ - cursor_;
  if (kept > 0 && cursor_ > 0) std::memmove(buffer_.data(), buffer_.data() + cursor_, kept);
  cursor_ = 0;
  end_ = kept;
  if (buffer_.size() < kept + blockSize_) buffer_.resize(kept + blockSize_);
  const long got = input_.Read(buffer_.data() + kept, blockSize_);
  FillResult result;
  if (got > 0) {
    char* first = buffer_.data() + kept;
    ZeroBytesToBlanks(first, first + got);
    end_ += static_cast<std::size_t>(got);
    bytesTaken_ += static_cast<std::uint64_t>(got);
  }
  if (got < 0 || input_.Error() != 0) {
    // The input ends where the failure came; the task learns of it.
    result = FILL_FAILED;
    readError_ = input_.Error() != 0 ? input_.Error() : EIO;
  } else {
    result = static_cast<std::size_t>(got) < blockSize_ ? FILL_EXHAUSTED : FILL_FULL;
  }
  if (result != FILL_FULL) inputEnded_ = true;
  return result;
}

void ReferenceReader::Ensure(std::size_t n) {
  while (end_ - cursor_ < n && !inputEnded_) FillInputBuffer();
}

void ReferenceReader::AppendToField(std::string& field, const char* begin, std::size_t length) {
  // A field longer than the cap keeps its beginning; the rest is read and
  // left out, and the caller learns of it.
  const std::size_t room = FIELD_MAX_LENGTH - std::min(FIELD_MAX_LENGTH, field.size());
  if (length > room) {
    fieldCut_ = true;
    length = room;
  }
  field.append(begin, length);
}

char ReferenceReader::TakeLine(std::string& field) {
  for (;;) {
    if (cursor_ == end_) {
      if (inputEnded_) return 0;
      FillInputBuffer();
      continue;
    }
    const char* text = buffer_.data();
    const char* lineEnd = FindLineEnd(text + cursor_, text + end_);
    AppendToField(field, text + cursor_, static_cast<std::size_t>(lineEnd - (text + cursor_)));
    cursor_ = static_cast<std::size_t>(lineEnd - text);
    if (lineEnd != text + end_) {
      ++cursor_;
      return *lineEnd;
    }
  }
}

long ReferenceReader::ReadReference(std::string& field) {
  field.clear();
  fieldCut_ = false;
  endedReference_ = false;
  if (source_ == SRC_MEDLINE) return ReadMedlineField(field);
  if (IsExportSource(source_)) return ReadExportField(field);
  // Set when the whitespace between two lines ended in two blanks for a
  // source that keeps one blank: the next line then begins with it.
  bool keptBlank = false;
  char lineEndChar = 0;
  for (;;) {
    if (keptBlank) AppendToField(field, " ", 1);

    // The end of the input also ends the last line, so a file without a
    // final line end keeps its last field.
    lineEndChar = TakeLine(field);
    if (lineEndChar == 0) return READ_END_OF_INPUT;

    // The whitespace W behind the line end; only its last three characters
    // and its length matter. The run is measured within the buffer; a refill
    // in the middle of it moves on.
    char last[3] = {0, 0, 0};
    std::size_t whitespace = 0;
    for (;;) {
      if (cursor_ == end_) {
        if (inputEnded_) break;
        FillInputBuffer();
        continue;
      }
      const char* text = buffer_.data();
      std::size_t runEnd = cursor_;
      while (runEnd != end_ && IsWhitespace(text[runEnd])) ++runEnd;
      // The run's last three characters, shifted in behind those of an
      // earlier piece of the run when it holds fewer.
      const std::size_t run = runEnd - cursor_;
      if (run >= 3) {
        last[0] = text[runEnd - 3];
        last[1] = text[runEnd - 2];
        last[2] = text[runEnd - 1];
      } else if (run == 2) {
        last[0] = last[2];
        last[1] = text[runEnd - 2];
        last[2] = text[runEnd - 1];
      } else if (run == 1) {
        last[0] = last[1];
        last[1] = last[2];
        last[2] = text[runEnd - 1];
      }
      whitespace += runEnd - cursor_;
      cursor_ = runEnd;
      if (runEnd != end_) break;
    }

    keptBlank = KeepsOneBlank(source_) && whitespace >= 2 && last[1] == ' ' && last[2] == ' ';
    if (keptBlank) continue;  // a continuation line that begins with one blank

    // An empty line of an LF-only file (two LFs in a row) also ends the
    // reference: LF is this platform's line end, and without this rule all
    // references of such a file would run together into one.
    const bool emptyLfLine =
        last[2] == '\n' && (whitespace >= 2 ? last[1] == '\n' : lineEndChar == '\n');
    const bool endsReference =
        (whitespace >= 1 && last[2] == '\r') ||
        (whitespace >= 3 && last[0] == '\n' && last[1] == '\r' && last[2] == '\n') || emptyLfLine;
    if (endsReference) {
      endedReference_ = true;
      return AtEnd() ? READ_END_OF_INPUT : READ_END_OF_REFERENCE;
    }
    if (AtEnd()) return READ_END_OF_INPUT;

    Ensure(TAG_LOOKAHEAD);
    const std::string_view next(buffer_.data() + cursor_, std::min(end_ - cursor_, TAG_LOOKAHEAD));
    if (BeginsOldTagLine(next)) return static_cast<long>(field.size());
    // Otherwise a continuation: the next line's text, without its leading
    // whitespace, is joined directly to the field.
  }
}

long ReferenceReader::ReadMedlineField(std::string& field) {
  for (bool firstLine = true;; firstLine = false) {
    // A CR LF pair is one line end.
    const char lineEndChar = TakeLine(field);
    // ERIC's "ISSN - EISSN-2375-5636" reaches the filter in the column of
    // the format's other four-letter tags, "ISSN- EISSN-2375-5636".
    if (firstLine && IsSpacedFourLetterTagColumn(field)) field.erase(4, 1);
    const bool lineEnded = lineEndChar != 0;
    if (lineEndChar == '\r') {
      Ensure(1);
      if (cursor_ < end_ && buffer_[cursor_] == '\n') ++cursor_;
    }
    // Wrapped lines end in a blank: the join below puts exactly one back.
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    if (!lineEnded) return READ_END_OF_INPUT;

    // Whitespace up to the next text: any line end in it means an empty
    // line, which ends the reference.
    bool emptyLine = false;
    bool indented = false;
    for (;;) {
      if (cursor_ == end_) {
        if (inputEnded_) break;
        FillInputBuffer();
        continue;
      }
      const char c = buffer_[cursor_];
      if (!IsWhitespace(c)) break;
      if (IsLineEnd(c)) {
        emptyLine = true;
      } else {
        indented = true;
      }
      ++cursor_;
    }
    endedReference_ = emptyLine;
    if (AtEnd()) return READ_END_OF_INPUT;
    if (emptyLine) return READ_END_OF_REFERENCE;
    if (!indented) {
      Ensure(MEDLINE_TAG_LOOKAHEAD);
      const std::string_view next(buffer_.data() + cursor_,
                                  std::min(end_ - cursor_, MEDLINE_TAG_LOOKAHEAD));
      if (IsMedlineTagColumn(next) || IsSpacedFourLetterTagColumn(next)) {
        return static_cast<long>(field.size());
      }
    }
    AppendToField(field, " ", 1);
  }
}

namespace {

constexpr std::string_view BLANKS = " \t";

std::string_view TrimmedBlanks(std::string_view text) { return Trimmed(text, BLANKS); }

bool IsBlank(std::string_view line) { return TrimmedBlanks(line).empty(); }

// The fields whose continuation lines are values of their own (a name, an
// address, a cited reference each); the lines of any other field are one
// text. Web of Science's:
constexpr std::string_view WOS_LIST_TAGS[] = {"AU", "AF", "BA", "BE", "BF", "C1", "CA", "CR"};

// Ovid writes each of a record's affiliations on a line of its own.
constexpr std::string_view OVID_LIST_TAGS[] = {"IN"};

// EndNote writes the further values of a field on lines of their own,
// without a tag: "DB  - Embase", "Medline"; "KW  - article", "dinosaur".
// Names, addresses, databases, keywords, numbers and links are lists; a
// title, an abstract or a note runs on.
constexpr std::string_view RIS_LIST_TAGS[] = {"A1", "A2", "A3", "A4", "AD", "AU", "DB", "ED",
                                              "KW", "L1", "L2", "L3", "L4", "SN", "UR"};

template <std::size_t N>
bool Holds(const std::string_view (&tags)[N], std::string_view tag) {
  return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

bool IsListTag(std::string_view tag, SourceType source) {
  if (source == SRC_WOS) return Holds(WOS_LIST_TAGS, tag);
  if (source == SRC_OVID) return Holds(OVID_LIST_TAGS, tag);
  return source == SRC_RIS && Holds(RIS_LIST_TAGS, tag);
}

// Whether line is a tag line of source's export.
bool IsExportTagLine(std::string_view line, SourceType source) {
  return source == SRC_WOS ? IsWosTagLine(line) : IsRisTagLine(line);
}

// The value of an export tag line: behind the tag and its column ("  -"
// for RIS and Ovid, one blank for Web of Science), without blanks at
// either end.
std::string_view ExportValue(std::string_view line, SourceType source) {
  const std::size_t column = source == SRC_WOS ? 2 : 5;
  return TrimmedBlanks(line.substr(std::min(line.size(), column)));
}

// Whether a tag line of source begins a record: RIS's type line, Web of
// Science's publication type; any tag line of Ovid, whose numbering lines
// are skipped. Web of Science's file header and end ("FN", "VR", "EF") and
// a stray end line are no record.
bool BeginsExportRecord(std::string_view line, SourceType source) {
  if (source != SRC_WOS) return true;
  for (std::string_view tag : {"FN", "VR", "EF", "ER"}) {
    if (line.starts_with(tag)) return false;
  }
  return true;
}

bool IsExportEndLine(std::string_view line, SourceType source) {
  if (source == SRC_WOS) return IsBareWosTag(line, "ER");
  return source == SRC_RIS && IsRecordEnd(line);
}

// Whether a tag line of source, met inside a record, is the first line of
// the next one: a record that lacks its end line ends there.
bool BeginsNextRecord(std::string_view line, SourceType source) {
  if (source == SRC_RIS) return line.starts_with(RIS_TYPE_COLUMN.substr(0, 5));
  if (source == SRC_WOS) return IsWosRecordStart(line) || IsBareWosTag(line, "EF");
  return false;
}

}  // namespace

bool ReferenceReader::NextLine() {
  line_.clear();
  // The line's own cap; a cut line makes the field that takes it cut.
  const bool cutBefore = fieldCut_;
  fieldCut_ = false;
  const char lineEnd = TakeLine(line_);
  lineCut_ = fieldCut_;
  fieldCut_ = cutBefore;
  if (lineEnd == '\r') {
    Ensure(1);
    if (cursor_ < end_ && buffer_[cursor_] == '\n') {
      ++cursor_;
    }
  }
  return lineEnd != 0 || !line_.empty();
}

bool ReferenceReader::SkipToRecord() {
  for (;;) {
    if (!lineHeld_ && !NextLine()) return false;
    lineHeld_ = false;
    if (IsExportTagLine(line_, source_) && BeginsExportRecord(line_, source_)) {
      lineHeld_ = true;
      return true;
    }
  }
}

long ReferenceReader::EndRecord() {
  endedReference_ = true;
  return SkipToRecord() ? READ_END_OF_REFERENCE : READ_END_OF_INPUT;
}

long ReferenceReader::ReadExportField(std::string& field) {
  if (!lineHeld_ && !SkipToRecord()) return READ_END_OF_INPUT;
  // The field's own line: the tag in the column of six characters.
  lineHeld_ = false;
  field.assign(line_, 0, 2);
  field.append("  - ");
  const std::string_view first = ExportValue(line_, source_);
  AppendToField(field, first.data(), first.size());
  fieldCut_ = fieldCut_ || lineCut_;
  if (IsExportEndLine(line_, source_)) return EndRecord();
  const std::string tag = field.substr(0, 2);
  bool afterBlank = false;
  for (;;) {
    if (!NextLine()) return READ_END_OF_INPUT;
    if (IsBlank(line_)) {
      afterBlank = true;
      continue;
    }
    const bool indented = line_[0] == ' ' || line_[0] == '\t';
    if (source_ == SRC_OVID && (IsOvidNumberLine(line_) || (afterBlank && !indented))) {
      // Ovid numbers its records; an export without numbers parts them by
      // an empty line before a tag line. An empty line inside a record is
      // followed by an indented line.
      lineHeld_ = true;
      return EndRecord();
    }
    if (!indented && IsExportTagLine(line_, source_)) {
      lineHeld_ = true;
      if (BeginsNextRecord(line_, source_)) return EndRecord();
      return static_cast<long>(field.size());
    }
    const std::string_view text = TrimmedBlanks(line_);
    // An RIS list's further values stand unindented as well.
    if ((indented || source_ == SRC_RIS) && IsListTag(tag, source_)) {
      // The next value of the same field comes as a field of its own.
      std::string next = tag + (source_ == SRC_WOS ? " " : "  - ");
      next.append(text);  // text lies in line_
      line_.swap(next);
      lineHeld_ = true;
      return static_cast<long>(field.size());
    }
    // A continuation line joins its field with one blank.
    afterBlank = false;
    AppendToField(field, " ", 1);
    AppendToField(field, text.data(), text.size());
    fieldCut_ = fieldCut_ || lineCut_;
  }
}

}  // namespace tagwise
