// The reader: turns the input into fields and references, line by line.
#pragma once

#include <cstddef>
#include <cstdint>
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
  FILL_FAILED = 1,     // the read failed; taken as the end of the input
  FILL_FULL = 2,       // a whole block came; more may follow
};

// Where the reader takes its bytes from.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Reads up to n bytes into dest. Returns the number read (fewer than n
  // only at the end of the input) or -1 when the read failed.
  virtual long Read(char* dest, std::size_t n) = 0;
};

// Reads from an open file descriptor, which must outlive the source.
class FileInput : public InputSource {
 public:
  explicit FileInput(int fd) : fd_(fd) {}
  long Read(char* dest, std::size_t n) override;

 private:
  int fd_;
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
  // source decides the continuation rule; blockSize is the most taken from
  // input per read. input must outlive the reader.
  ReferenceReader(InputSource& input, SourceType source, std::size_t blockSize);

  // Puts bytes that were read ahead (the probe) in front of the input.
  void Prime(std::string_view bytes);
  // Counts bytes of the input that were read and skipped in BytesTaken.
  void CountSkipped(std::uint64_t bytes) { bytesTaken_ += bytes; }

  // Delivers the next field, continuation lines joined, no line ends.
  // Returns the field's length, READ_END_OF_REFERENCE or READ_END_OF_INPUT.
  // Once it has returned READ_END_OF_INPUT it must not be called again.
  [[nodiscard]] long ReadReference(std::string& field);

  // Whether the last field was longer than FIELD_MAX_LENGTH; its rest was
  // read and left out.
  bool FieldWasCut() const { return fieldCut_; }

  // Bytes taken from the input so far, primed bytes included.
  std::uint64_t BytesTaken() const { return bytesTaken_; }

 private:
  // The rules of today's MEDLINE format: tags of up to four letters, wrapped
  // lines joined with one blank, an empty line ends the reference whatever
  // the line ends.
  long ReadMedlineField(std::string& field);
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
  std::uint64_t bytesTaken_ = 0;
};

}  // namespace tagwise
