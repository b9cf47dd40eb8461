// The files of a task: the input, and the output and log files that are
// only ever appended to.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tagwise {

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
  dev_t device_ = 0;
  ino_t inode_ = 0;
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
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes all of text. Returns false when the write failed; then lastError
  // holds its errno and whatever part of text was stored is taken back, so
  // that the file never ends in a cut piece.
  [[nodiscard]] bool Write(std::string_view text);
  int LastError() const { return lastError_; }

  void Close();

 private:
  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace tagwise
