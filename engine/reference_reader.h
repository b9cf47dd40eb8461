// The reader: turns the input into fields and references, line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace tagwise {

// Results of ReadReference besides a field's length (greater than 0, the
// next line begins another field of the same reference).
enum ReadResult : int {
  READ_END_OF_INPUT = -1,     // the input is exhausted; the field is its last, or empty
  READ_END_OF_REFERENCE = 0,  // the field ends its reference; more input follows
};

enum FillResult : int {
  FILL_EXHAUSTED = 0,  // the end of the input has been reached
  FILL_FAILED = 1,     // the read failed; the input ends there (see ReadError)
  FILL_FULL = 2,       // a whole block came; more may follow
};

// Where the reader takes its bytes from.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Reads up to n bytes into dest. Returns the number read (fewer than n
  // at the end of the input, or when a read failed after some bytes came)
  // or -1 when the read failed before any came.
  virtual long Read(char* dest, std::size_t n) = 0;
  // The errno of the failed read that ended the input early; 0 while none
  // failed. EINTR: the read was given up at a stop request.
  virtual int Error() const { return 0; }
  // What was wrong with the bytes, when Error() is EILSEQ: the input is not
  // what it says it is ("the XML is not well-formed at line 12 ..."); empty
  // for a failure that the errno says all of.
  virtual std::string ErrorText() const { return {}; }
};

// Reads from an open file descriptor, which must outlive the source: a
// file, a FIFO or standard input.
class FileInput : public InputSource {
 public:
  // stopRequested, when given, is asked before every read and whenever a
  // signal interrupts one: true gives the read up (Error() is then EINTR),
  // so that a reader waiting on a FIFO, or inside a line without end, stops
  // at once. waitsForWriter: fd is a FIFO opened without waiting for its
  // writer (O_NONBLOCK), which is waited for here instead, in steps of
  // INPUT_WAIT_MS; stopWaiting, when given, is asked after each step (and
  // may handle the window's events), and true gives the read up as well.
  // Both functions must outlive the source.
  explicit FileInput(int fd, const std::function<bool()>* stopRequested = nullptr,
                     const std::function<bool()>* stopWaiting = nullptr,
                     bool waitsForWriter = false)
      : fd_(fd),
        stopRequested_(stopRequested),
        stopWaiting_(stopWaiting),
        waitsForWriter_(waitsForWriter) {}
  long Read(char* dest, std::size_t n) override;
  int Error() const override { return error_; }

  static constexpr int INPUT_WAIT_MS = 100;

 private:
  bool StopRequested() const { return stopRequested_ != nullptr && (*stopRequested_)(); }
  // Waits one step for the FIFO to deliver; false when the wait is given up.
  bool WaitStep();
  // Whether a writer of the FIFO has come and gone: its end is the input's.
  bool WriterGone() const;

  int fd_;
  const std::function<bool()>* stopRequested_;
  const std::function<bool()>* stopWaiting_;
  bool waitsForWriter_;
  int error_ = 0;
};

// Reads from bytes in memory, which must outlive the source.
class MemoryInput : public InputSource {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  long Read(char* dest, std::size_t n) override;

 private:
  std::string_view bytes_;
};

class ReferenceReader {
 public:
  // source decides the continuation rule (of the text an XML export is
  // read as); blockSize is the most taken from input per read. input must
  // outlive the reader.
  ReferenceReader(InputSource& input, SourceType source, std::size_t blockSize);

  // Puts bytes that were read ahead (the probe) in front of the input.
  void Prime(std::string_view bytes);
  // Takes the first size bytes of memory as the whole input, read where
  // they stand, with its zero bytes made blanks, before anything was read;
  // the input ended there, with error (an errno, or 0). memory gets the
  // reader's own buffer in exchange, and must not be used until
  // SwapBuffer gives it back; nothing in it moves while the reader reads.
  void PrimeWhole(std::vector<char>& memory, std::size_t size, int error);
  // Exchanges the reader's buffer with buffer (to take back the memory of
  // PrimeWhole).
  void SwapBuffer(std::vector<char>& buffer) { buffer_.swap(buffer); }
  // Counts bytes of the input that were read and skipped in BytesTaken.
  void CountSkipped(std::uint64_t bytes) { bytesTaken_ += bytes; }

  // Delivers the next field, continuation lines joined, no line ends.
  // Returns the field's length, READ_END_OF_REFERENCE or READ_END_OF_INPUT.
  // Once it has returned READ_END_OF_INPUT it must not be called again.
  [[nodiscard]] long ReadReference(std::string& field);

  // Whether the last field was longer than FIELD_MAX_LENGTH; its rest was
  // read and left out.
  bool FieldWasCut() const { return fieldCut_; }

  // The errno of a read of the input that failed (EINTR: given up at a stop
  // request); 0 when none did. The input then ended where the failure came,
  // and the reference read when READ_END_OF_INPUT came is whole only when
  // LastFieldEndedReference().
  int ReadError() const { return readError_; }
  // Whether the last field delivered was followed by the empty line that
  // ends a reference.
  bool LastFieldEndedReference() const { return endedReference_; }

  // Bytes taken from the input so far, primed bytes included.
  std::uint64_t BytesTaken() const { return bytesTaken_; }
  // The offset, counted from the first byte primed or read, of the first
  // character not yet delivered: after a field that ended its reference,
  // the next reference's first.
  std::uint64_t Position() const { return bytesTaken_ - (end_ - cursor_); }

 private:
  // The rules of today's MEDLINE format: tags of up to four letters, wrapped
  // lines joined with one blank, an empty line ends the reference whatever
  // the line ends.
  long ReadMedlineField(std::string& field);
  // The rules of the exports of today's databases (RIS, Web of Science
  // plain text, Ovid tagged text): a record runs from its first tag line to
  // its end line ("ER"), to the next record's first line, or to the end of
  // the input; what stands between records (numbering lines, header blocks,
  // "EF") is skipped. Every field is delivered as "XX  - value".
  long ReadExportField(std::string& field);
  // Takes the next line of the input into line_, without its line end (a
  // CR LF pair is one). False at the end of the input.
  bool NextLine();
  // Skips lines up to the first line of the next record, which stays in
  // line_. False when the input ends first.
  bool SkipToRecord();
  // The record has ended before line_ (or at the end of the input): the
  // result for its last field, once what follows has been skipped.
  long EndRecord();
  // Appends the line at the cursor to field and consumes its line end
  // character, which it returns; 0 when the input ended the line instead.
  char TakeLine(std::string& field);
  FillResult FillInputBuffer();
  // Makes at least n characters available from the cursor on, unless the
  // input ends first.
  void Ensure(std::size_t n);
  void AppendToField(std::string& field, const char* begin, std::size_t length);
  bool AtEnd() const { return cursor_ == end_ && inputEnded_; }

  InputSource& input_;
  SourceType source_;
  std::size_t blockSize_;
  std::vector<char> buffer_;
  std::size_t cursor_ = 0;  // first character not yet consumed
  std::size_t end_ = 0;     // end of the text in the buffer
  bool inputEnded_ = false;
  bool fieldCut_ = false;
  bool endedReference_ = false;
  int readError_ = 0;
  std::uint64_t bytesTaken_ = 0;
  // The export reader's line: read ahead when lineHeld_, and whether its
  // text was cut at the field cap.
  std::string line_;
  bool lineHeld_ = false;
  bool lineCut_ = false;
};

}  // namespace tagwise
