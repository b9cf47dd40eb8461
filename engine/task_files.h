// The files of a task: the input, and the output and log files that are
// only ever appended to.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagwise {

// Whether the paths a and b name one existing file (through links too).
bool SameFile(const std::string& a, const std::string& b);

// An input file opened for reading. A directory cannot be opened.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Returns false when the path cannot be opened for reading.
  [[nodiscard]] bool Open(const std::string& path);
  int fd() const { return fd_; }
  // The length in bytes when it is a regular file, else 0.
  long long Length() const { return length_; }
  // Whether fd is this very file (also through another path or a link).
  bool IsSameFile(int fd) const;

 private:
  int fd_ = -1;
  long long length_ = 0;
  struct stat identity_ {};  // the device and inode of the open file
};

// A file opened for appending: every write goes to its end.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Opens the file, creating it empty when it does not exist. Returns false
  // when it cannot be opened or created for writing or is a directory.
  [[nodiscard]] bool Open(const std::string& path);
  int fd() const { return fd_; }

  // Writes all of text. Returns false when the write failed; then lastError
  // holds its errno and whatever part of text was stored is taken back, so
  // that the file never ends in a cut piece. While the file gathers, text
  // is only kept (see Gather) and the result is true.
  [[nodiscard]] bool Write(std::string_view text);
  // Writes the concatenation of count parts as Write writes one text; while
  // the file gathers, the parts are copied straight behind what is kept.
  [[nodiscard]] bool WriteParts(const std::string_view* parts, std::size_t count);
  int LastError() const { return lastError_; }

  // Whether the file is a regular file, which can be cut back after a
  // failed write; only such a file may gather.
  bool IsRegular() const;
  // Whether fd designates this very file.
  bool IsSameFile(int fd) const;

  // Gathering: Write keeps the texts of several references in memory and
  // Flush writes them in one go. EndReference marks where the current
  // reference's texts end (also when it wrote none), so that after a failed
  // Flush each reference can be written again on its own.
  void Gather(bool on) { gathering_ = on; }
  void EndReference() { referenceEnds_.push_back(pending_.size()); }
  std::size_t PendingBytes() const { return pending_.size(); }
  // Writes what was gathered; the texts are kept until DiscardPending.
  // Returns false when the write failed: the file is then cut back to its
  // length before the flush, so that WritePendingReference can write the
  // texts again one reference at a time.
  [[nodiscard]] bool Flush();
  // Cuts the file back to its length before the last Flush, which
  // succeeded (the other file's flush failed). Returns false when it could
  // not be cut.
  [[nodiscard]] bool TakeBackFlush();
  // Writes the texts of the index-th gathered reference as Write does
  // without gathering.
  [[nodiscard]] bool WritePendingReference(std::size_t index);
  // Forgets what was gathered.
  void DiscardPending();

  void Close();

 private:
  [[nodiscard]] bool WriteNow(std::string_view text);

  int fd_ = -1;
  int lastError_ = 0;
  off_t writeStart_ = -1;  // the file's length before the last write
  bool gathering_ = false;
  std::string pending_;
  std::string joined_;  // the parts of WriteParts when not gathering
  std::vector<std::size_t> referenceEnds_;
};

}  // namespace tagwise
