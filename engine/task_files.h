// The files of a task: the input, and the output and log files that are
// only ever appended to.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_identity.h"
#include "engine/file_lock.h"
#include "engine/record_tail.h"

namespace tagwise {

class AppendFile;

// Descriptors that are already open and stand in for the files of a task
// (the command line's standard input, output or error); -1 for a file that
// is opened by its path. The paths still name them in messages and the log.
struct TaskStreams {
  int input = -1;
  int output = -1;
  int log = -1;
};

enum InputOpen : int {
  INPUT_OPEN = 0,        // open for reading
  INPUT_FAILED = 1,      // cannot be opened or is a directory; errno says why
  INPUT_NOT_A_FILE = 2,  // a character or block device: never read
};

// An input opened for reading: a regular file, a FIFO or standard input.
// A directory is refused, and so is a device that is not standard input.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens path for reading; a device is refused before it is opened, since
  // opening some devices already does something.
  [[nodiscard]] InputOpen Open(const std::string& path);
  // Takes fd, already open for reading (standard input, duplicated): the
  // input closes it. deviceAllowed: a terminal or another device is read
  // too, as standard input may be one by the user's choice.
  [[nodiscard]] InputOpen Take(int fd, bool deviceAllowed = false);
  // Reads the descriptor fd, already open (standard input), through a
  // duplicate, so that fd stays open when this file closes; a device is
  // read too.
  [[nodiscard]] InputOpen Adopt(int fd);
  int fd() const { return fd_; }
  // The length in bytes when it is a regular file, else 0.
  long long Length() const { return length_; }
  // Whether it is a FIFO opened without waiting for its writer, whose reads
  // wait instead (FileInput).
  bool WaitsForWriter() const { return waitsForWriter_; }
  // Whether file is open on this very file (also through another path or
  // a link).
  bool IsSameFile(const AppendFile& file) const;

 private:
  int fd_ = -1;
  long long length_ = 0;
  bool waitsForWriter_ = false;
  FileIdentity identity_;
};

// A file opened for appending: every write goes to its end.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Opens the file, creating it empty when it does not exist. Returns false
  // when it cannot be opened or created for writing, is a directory or
  // cannot be stat'ed; errno says why.
  [[nodiscard]] bool Open(const std::string& path);
  // Writes to the descriptor fd, which is already open (standard output or
  // error), through a duplicate, so that fd stays open when this file
  // closes. The writes go where fd points, and nothing written there is
  // ever cut back. Returns false when fd is not open for writing.
  [[nodiscard]] bool Adopt(int fd);
  int fd() const { return fd_; }
  // Takes the exclusive lock of the file opened from path (see
  // LockForWriting), waiting for another conversion when wait is set.
  [[nodiscard]] LockResult Lock(const std::string& path, bool wait);
  // Removes a record cut off at the end of the file by an earlier
  // interruption (see RemoveCutOffRecord); the file must be locked.
  [[nodiscard]] TailResult RemoveCutOffRecord();

  // Writes all of text. Returns false when the write failed; then lastError
  // holds its errno, and whatever part of text was stored is taken back
  // when the file can be cut back, so that it never ends in a cut piece.
  // While the file gathers, text is only kept (see Gather) and the result
  // is true.
  [[nodiscard]] bool Write(std::string_view text);
  // Writes the concatenation of count parts as Write writes one text; while
  // the file gathers, the parts are copied straight behind what is kept.
  [[nodiscard]] bool WriteParts(const std::string_view* parts, std::size_t count);
  int LastError() const { return lastError_; }

  // Whether a failed write can be taken back: the file is a regular file
  // opened by its path. Writes to a pipe, a terminal or an adopted
  // descriptor stay where they went.
  bool CanCutBack() const { return cutBack_; }
  // The length of the open file now; -1 when it cannot be stat'ed.
  long long Length() const;
  // The file that is open; after Lock, the file that was locked.
  const FileIdentity& Identity() const { return identity_; }
  // Whether other is open on this very file.
  bool IsSameFile(const AppendFile& other) const { return identity_.Is(other.identity_); }

  // Gathering: Write keeps the texts of several references in memory and
  // Flush writes them in one go. EndReference marks where the current
  // reference's texts end (also when it wrote none), so that after a failed
  // Flush each reference can be written again on its own.
  void Gather(bool on) { gathering_ = on; }
  void EndReference() { referenceEnds_.push_back(pendingBytes_); }
  // Forgets what was gathered since the last EndReference.
  void DropUnfinishedReference() { CutPending(referenceEnds_.empty() ? 0 : referenceEnds_.back()); }
  std::size_t PendingBytes() const { return pendingBytes_; }
  // Writes what was gathered; the texts are kept until DiscardPending.
  // Returns false when the write failed: a file that can be cut back is
  // then cut back to its length before the flush, any other keeps the part
  // that went in, so that WritePendingReference can write the rest again
  // one reference at a time.
  [[nodiscard]] bool Flush();
  // Cuts the file back to its length before the last Flush, which
  // succeeded (the other file's flush failed). Returns false when it could
  // not be cut; the file then keeps the whole block.
  [[nodiscard]] bool TakeBackFlush();
  // Writes the texts of the index-th gathered reference as Write does
  // without gathering, unless the last Flush left them in the file. Returns
  // false when the write failed, and also when the file holds a cut piece
  // of them that could not be taken back (lastError is then the flush's).
  [[nodiscard]] bool WritePendingReference(std::size_t index);
  // Forgets what was gathered.
  void DiscardPending();

  // Writes text as Write does; while the file gathers, text is kept where
  // it stands instead of copied: it must stay there until the next Flush,
  // DiscardPending or Own.
  [[nodiscard]] bool WriteInPlace(std::string_view text);
  // Whether some of what was gathered is kept where it stands.
  bool KeepsInPlace() const;
  // Copies what is kept in place into the file's own memory.
  void Own();

  // Keeps every write in memory, as gathering does, in a file that is never
  // opened: the texts of references converted ahead of their turn, which
  // SwapPending hands over.
  void KeepInMemory() {
    inMemory_ = true;
    gathering_ = true;
  }
  // Exchanges what was gathered with text; the marks of the references'
  // ends are forgotten.
  void SwapPending(std::string& text);

  void Close();

 private:
  [[nodiscard]] bool WriteNow(std::string_view text);
  // Writes the gathered bytes from begin to end as WriteNow writes a text.
  [[nodiscard]] bool WritePending(std::size_t begin, std::size_t end);
  [[nodiscard]] bool WriteNowParts(const std::string_view* parts, std::size_t count);
  // Reserves the file's blocks ahead of a write of length bytes at offset
  // end, once the file has taken a few MB since it was opened.
  void ReserveAhead(off_t end, std::size_t length);
  // Gives back the blocks reserved beyond the end of the file.
  void ReleaseReserved();
  bool Gathers() const { return gathering_ && (fd_ >= 0 || inMemory_); }
  // Notes that length bytes were appended to pending_.
  void GrewOwn(std::size_t length);
  // Forgets what was gathered behind the first length bytes.
  void CutPending(std::size_t length);

  int fd_ = -1;
  int openFlags_ = 0;
  int lastError_ = 0;
  bool cutBack_ = false;
  // The stat of the open file, taken when it was opened and again after its
  // lock, where the length is the one the lock found.
  struct stat info_ {};
  FileIdentity identity_;
  off_t writeStart_ = -1;      // the file's length before the last write
  std::uint64_t written_ = 0;  // since the file was opened
  // Where the blocks reserved beyond the file's end end; 0: none are.
  off_t reservedTo_ = 0;
  bool reserves_ = true;    // until the file system refuses
  std::size_t stored_ = 0;  // how much of the last write's text is in the file
  std::size_t kept_ = 0;    // how much of the gathered texts the last Flush left in the file
  bool gathering_ = false;
  bool inMemory_ = false;
  // What was gathered, in pieces in order: each kept in pending_ (text is
  // null) or where it stands outside (WriteInPlace).
  struct Piece {
    const char* text;
    std::size_t offset;  // in pending_, for a piece kept there
    std::size_t length;
  };
  std::string pending_;
  std::vector<Piece> pieces_;
  std::size_t pendingBytes_ = 0;
  std::vector<std::string_view> views_;  // the pieces to write, reused
  std::string joined_;                   // the parts of WriteParts when not gathering
  std::vector<std::size_t> referenceEnds_;
};

}  // namespace tagwise
