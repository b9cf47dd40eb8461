#include "engine/task_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tagwise {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

bool IsDevice(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); }

// The most parts given to one write (far below the system's limit).
constexpr int WRITE_VECTORS = 64;

// A file that has taken this many bytes since it was opened has its blocks
// reserved ahead of its writes, this many at a time. The file system then
// allocates the space of many writes at once instead of block by block in
// each write, which costs a writing thread a quarter of its time. A process
// killed before it gives the rest back leaves at most that much reserved
// beyond the file's end, and no byte of the file changed.
constexpr std::uint64_t RESERVE_AFTER = std::uint64_t{4} << 20;
constexpr off_t RESERVE_AHEAD = off_t{8} << 20;
// Blocks are reserved only while the file system has this much room left
// besides: on a disk nearly full, what one file holds reserved and does not
// fill could be what the other file, or another program, needs to finish.
constexpr std::uint64_t RESERVE_ROOM = std::uint64_t{256} << 20;

}  // namespace

InputOpen InputFile::Open(const std::string& path) {
  struct stat info {};
  const bool found = ::stat(path.c_str(), &info) == 0;
  if (found && IsDevice(info)) return INPUT_NOT_A_FILE;
  // A FIFO is opened without waiting for its writer, which the reads then
  // wait for in steps (FileInput), so that a window never hangs in open().
  const int wait = found && S_ISFIFO(info.st_mode) ? O_NONBLOCK : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait);
  if (fd < 0) return INPUT_FAILED;
  const InputOpen result = Take(fd);
  waitsForWriter_ = result == INPUT_OPEN && wait != 0;
  return result;
}

InputOpen InputFile::Adopt(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return INPUT_FAILED;
  return Take(copy, true);
}

InputOpen InputFile::Take(int fd, bool deviceAllowed) {
  struct stat info {};
  InputOpen result = INPUT_OPEN;
  if (::fstat(fd, &info) != 0) {
    result = INPUT_FAILED;
  } else if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    result = INPUT_FAILED;
  } else if (IsDevice(info) && !deviceAllowed) {
    result = INPUT_NOT_A_FILE;
  }
  if (result != INPUT_OPEN) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
  }
  fd_ = fd;
  length_ = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : 0;
  identity_ = FileIdentity::Of(info);
  return INPUT_OPEN;
}

bool InputFile::IsSameFile(const AppendFile& file) const { return identity_.Is(file.Identity()); }

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  // Read access lets a cut-off record at the end be found; a file that may
  // only be written is written all the same.
  openFlags_ = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  fd_ = ::open(path.c_str(), openFlags_, 0644);
  if (fd_ < 0 && errno == EACCES) {
    openFlags_ = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    fd_ = ::open(path.c_str(), openFlags_, 0644);
  }
  if (fd_ < 0) return false;
  if (::fstat(fd_, &info_) != 0) {
    const int error = errno;
    Close();
    errno = error;
    return false;
  }
  identity_ = FileIdentity::Of(info_);
  cutBack_ = S_ISREG(info_.st_mode);
  return true;
}

bool AppendFile::Adopt(int fd) {
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) errno = EBADF;
  if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) return false;
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // Written only: what the descriptor's file holds is its owner's, so no
  // cut-off record is looked for, and nothing is cut back.
  openFlags_ = O_WRONLY;
  cutBack_ = false;
  if (fd_ < 0) return false;
  if (::fstat(fd_, &info_) == 0) identity_ = FileIdentity::Of(info_);
  return true;
}

LockResult AppendFile::Lock(const std::string& path, bool wait) {
  const LockResult result = LockForWriting(fd_, path, openFlags_, wait, info_);
  // The lock may have opened the file again under its name.
  if (result == LOCK_TAKEN) identity_ = FileIdentity::Of(info_);
  // Far more blocks than bytes: a run killed while it wrote the file left
  // them reserved beyond its end. The file is this task's now; cutting it
  // to its own length gives them back.
  if (result == LOCK_TAKEN && cutBack_ &&
      static_cast<long long>(info_.st_blocks) * 512 > info_.st_size + RESERVE_AHEAD / 8) {
    (void)::ftruncate(fd_, info_.st_size);
  }
  return result;
}

long long AppendFile::Length() const {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

TailResult AppendFile::RemoveCutOffRecord() {
  if ((openFlags_ & O_ACCMODE) != O_RDWR) return TAIL_WHOLE;
  return tagwise::RemoveCutOffRecord(fd_, info_);
}

bool AppendFile::Write(std::string_view text) {
  if (Gathers()) {
    pending_.append(text);
    GrewOwn(text.size());
    return true;
  }
  return WriteNow(text);
}

namespace {

// Copies count parts behind the end of text, growing it at most once.
// The parts are appended one by one into the room made first: growing by
// their whole length would first fill the room with zeros.
void AppendParts(std::string& text, const std::string_view* parts, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += parts[i].size();
  if (text.capacity() < text.size() + length) text.reserve(text.size() + length);
  for (std::size_t i = 0; i < count; ++i) text.append(parts[i]);
}

}  // namespace

bool AppendFile::WriteParts(const std::string_view* parts, std::size_t count) {
  if (Gathers()) {
    const std::size_t before = pending_.size();
    AppendParts(pending_, parts, count);
    GrewOwn(pending_.size() - before);
    return true;
  }
  joined_.clear();
  AppendParts(joined_, parts, count);
  return WriteNow(joined_);
}

void AppendFile::GrewOwn(std::size_t length) {
  if (length == 0) return;
  if (!pieces_.empty() && pieces_.back().text == nullptr) {
    pieces_.back().length += length;
  } else {
    pieces_.push_back({nullptr, pending_.size() - length, length});
  }
  pendingBytes_ += length;
}

bool AppendFile::WriteInPlace(std::string_view text) {
  if (!Gathers()) return WriteNow(text);
  if (text.empty()) return true;
  if (!pieces_.empty() && pieces_.back().text != nullptr &&
      pieces_.back().text + pieces_.back().length == text.data()) {
    pieces_.back().length += text.size();
  } else {
    pieces_.push_back({text.data(), 0, text.size()});
  }
  pendingBytes_ += text.size();
  return true;
}

bool AppendFile::KeepsInPlace() const {
  for (const Piece& piece : pieces_) {
    if (piece.text != nullptr) return true;
  }
  return false;
}

void AppendFile::Own() {
  if (!KeepsInPlace()) return;
  std::string own;
  own.reserve(pendingBytes_);
  for (const Piece& piece : pieces_) {
    own.append(piece.text != nullptr ? piece.text : pending_.data() + piece.offset, piece.length);
  }
  pending_.swap(own);
  pieces_.assign(1, {nullptr, 0, pendingBytes_});
}

void AppendFile::SwapPending(std::string& text) {
  Own();
  pending_.swap(text);
  pieces_.clear();
  pendingBytes_ = 0;
  GrewOwn(pending_.size());
  referenceEnds_.clear();
}

void AppendFile::CutPending(std::size_t length) {
  while (pendingBytes_ > length) {
    Piece& last = pieces_.back();
    const std::size_t cut = std::min(last.length, pendingBytes_ - length);
    last.length -= cut;
    pendingBytes_ -= cut;
    // The pieces kept in pending_ stand there in order: the last one ends it.
    if (last.text == nullptr) pending_.resize(last.offset + last.length);
    if (last.length == 0) pieces_.pop_back();
  }
}

bool AppendFile::WriteNow(std::string_view text) { return WriteNowParts(&text, 1); }

bool AppendFile::WritePending(std::size_t begin, std::size_t end) {
  views_.clear();
  std::size_t at = 0;
  for (const Piece& piece : pieces_) {
    const std::size_t from = std::max(begin, at);
    const std::size_t to = std::min(end, at + piece.length);
    if (from < to) {
      const char* text = piece.text != nullptr ? piece.text : pending_.data() + piece.offset;
      views_.emplace_back(text + (from - at), to - from);
    }
    at += piece.length;
  }
  return WriteNowParts(views_.data(), views_.size());
}

bool AppendFile::WriteNowParts(const std::string_view* parts, std::size_t count) {
  if (fd_ < 0) {
    lastError_ = EBADF;
    return false;
  }
  // Only a file that can be cut back needs its length; the position of any
  // other is where its owner left it.
  const off_t before = cutBack_ ? ::lseek(fd_, 0, SEEK_END) : -1;
  writeStart_ = before;
  if (before >= 0 && written_ >= RESERVE_AFTER) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) length += parts[i].size();
    ReserveAhead(before, length);
  }
  // The parts go in with as few writes as the system takes: the page cache
  // stores one large write in fewer and larger pieces of memory than the
  // same bytes written part by part, which costs the writing thread much
  // of its time.
  std::size_t done = 0;
  std::size_t part = 0;      // the first part not written whole
  std::size_t partDone = 0;  // how much of it is written
  for (;;) {
    iovec vectors[WRITE_VECTORS];
    int used = 0;
    for (std::size_t i = part; i < count && used < WRITE_VECTORS; ++i) {
      const std::size_t skip = i == part ? partDone : 0;
      if (parts[i].size() > skip) {
        vectors[used++] = {const_cast<char*>(parts[i].data()) + skip, parts[i].size() - skip};
      }
    }
    if (used == 0) break;
    const ssize_t wrote = ::writev(fd_, vectors, used);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      // A piece that was stored before the failure is taken back; where
      // it cannot be, it stays.
      if (done > 0 && before >= 0 && ::ftruncate(fd_, before) == 0) {
        done = 0;
        reservedTo_ = 0;  // cutting gave them back
      }
      stored_ = done;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
    written_ += static_cast<std::size_t>(wrote);
    // A short write goes on behind the last byte that went in.
    for (std::size_t left = static_cast<std::size_t>(wrote); part < count;) {
      const std::size_t rest = parts[part].size() - partDone;
      if (left < rest) {
        partDone += left;
        break;
      }
      left -= rest;
      ++part;
      partDone = 0;
    }
  }
  stored_ = done;
  return true;
}

bool AppendFile::Flush() {
  writeStart_ = -1;
  kept_ = 0;
  if (pendingBytes_ == 0) return true;
  // WriteNow cuts a failed write back to the length it found where it can,
  // so such a file holds none of the block after a failure.
  const bool written = WritePending(0, pendingBytes_);
  kept_ = stored_;
  return written;
}

bool AppendFile::TakeBackFlush() {
  if (kept_ == 0) return true;  // none of the block is in the file
  if (writeStart_ < 0 || ::ftruncate(fd_, writeStart_) != 0) return false;
  kept_ = 0;
  reservedTo_ = 0;
  return true;
}

void AppendFile::ReserveAhead(off_t end, std::size_t length) {
  if (!reserves_ || end + static_cast<off_t>(length) <= reservedTo_) return;
  const off_t size = std::max(static_cast<off_t>(length), RESERVE_AHEAD);
  // Where it was measured to pay: on ext4, whose writes otherwise reserve
  // each block as they fill it.
  struct statfs disk {};
  const bool roomLeft =
      ::fstatfs(fd_, &disk) == 0 && disk.f_type == EXT4_SUPER_MAGIC &&
      static_cast<std::uint64_t>(disk.f_bavail) * static_cast<std::uint64_t>(disk.f_bsize) >=
          RESERVE_ROOM + static_cast<std::uint64_t>(size);
  // Beyond the end only: the file's length, and what a reader or a limit
  // on the file's size sees, stay those of the bytes written. A file system
  // that cannot, or a disk that fills, is written as before, with nothing
  // reserved: a reservation that failed part way is given back too.
  if (roomLeft && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, end, size) == 0) {
    reservedTo_ = end + size;
    return;
  }
  reserves_ = false;
  if (reservedTo_ > 0 || roomLeft) (void)::ftruncate(fd_, end);
  reservedTo_ = 0;
}

void AppendFile::ReleaseReserved() {
  if (reservedTo_ == 0) return;
  reservedTo_ = 0;
  // Cutting the file to its own length gives back what lies beyond it; the
  // lock on the file keeps other conversions from writing meanwhile.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end >= 0) (void)::ftruncate(fd_, end);
}

bool AppendFile::WritePendingReference(std::size_t index) {
  const std::size_t begin = index == 0 ? 0 : referenceEnds_[index - 1];
  const std::size_t end = referenceEnds_[index];
  if (end <= kept_) return true;    // the flush wrote them
  if (begin < kept_) return false;  // the flush failed inside them
  if (begin == end) return true;
  return WritePending(begin, end);
}

void AppendFile::DiscardPending() {
  pending_.clear();
  pieces_.clear();
  pendingBytes_ = 0;
  referenceEnds_.clear();
  kept_ = 0;
}

void AppendFile::Close() {
  if (fd_ >= 0) {
    ReleaseReserved();
    ::close(fd_);
  }
  fd_ = -1;
  identity_ = {};
  written_ = 0;
  reserves_ = true;
}

}  // namespace tagwise
