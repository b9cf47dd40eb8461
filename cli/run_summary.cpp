#include "cli/run_summary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tagwise {

namespace {

using nlohmann::ordered_json;

const char* OutcomeName(TaskOutcome outcome) {
  switch (outcome) {
    case TASK_DONE:
      return "done";
    case TASK_ABORTED:
      return "interrupted";
    case TASK_SETUP_FAILED:
      return "not_started";
    case TASK_WRITE_FAILED:
      return "write_failed";
    case TASK_NO_MEMORY:
      return "out_of_memory";
    case TASK_TOO_SHORT:
      return "too_short";
    case TASK_READ_FAILED:
      return "read_failed";
  }
  return "unknown";
}

void PutCounts(ordered_json& object, const ConversionStats& s) {
  object["read"] = s.ReferencesDetected;
  object["written"] = s.ReferencesWritten;
  object["not_converted"] = s.ReferencesNotConverted;
  object["duplicates_skipped"] = s.DuplicatesSkipped;
  object["warnings"] = s.Warnings;
  object["errors"] = s.Errors;
}

// Whether text is UTF-8 throughout (no stray, overlong or surrogate
// sequence), as a JSON string must be.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xE  ? 3
                         : (c >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t point = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The bytes of text in hexadecimal.
std::string Hex(std::string_view text) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    hex += DIGITS[static_cast<unsigned char>(c) >> 4];
    hex += DIGITS[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

void AddOnce(std::vector<std::string>& list, const std::string& path) {
  for (const std::string& p : list) {
    if (p == path) return;
  }
  list.push_back(path);
}

}  // namespace

ConversionStats StatsBetween(const ConversionStats& before, const ConversionStats& after) {
  ConversionStats d;
  d.FilesProcessed = after.FilesProcessed - before.FilesProcessed;
  d.ReferencesDetected = after.ReferencesDetected - before.ReferencesDetected;
  d.ReferencesNotConverted = after.ReferencesNotConverted - before.ReferencesNotConverted;
  d.Warnings = after.Warnings - before.Warnings;
  d.Errors = after.Errors - before.Errors;
  d.DuplicatesSkipped = after.DuplicatesSkipped - before.DuplicatesSkipped;
  d.ReferencesWritten = after.ReferencesWritten - before.ReferencesWritten;
  return d;
}

void AddStats(ConversionStats& total, const ConversionStats& share) {
  total.FilesProcessed += share.FilesProcessed;
  total.ReferencesDetected += share.ReferencesDetected;
  total.ReferencesNotConverted += share.ReferencesNotConverted;
  total.Warnings += share.Warnings;
  total.Errors += share.Errors;
  total.DuplicatesSkipped += share.DuplicatesSkipped;
  total.ReferencesWritten += share.ReferencesWritten;
}

std::string SummaryJson(const std::vector<TaskSummary>& tasks, const ConversionStats& total,
                        const DatabaseTally* tally) {
  ordered_json files = ordered_json::array();
  std::vector<std::string> outputs, logs;
  for (const TaskSummary& task : tasks) {
    ordered_json file;
    file["input"] = task.input;
    // A name that is not UTF-8 has its odd bytes replaced in "input"; its
    // bytes as they are tell it from another name replaced alike.
    if (!IsUtf8(task.input)) file["input_bytes"] = Hex(task.input);
    file["result"] = OutcomeName(task.outcome);
    PutCounts(file, task.counts);
    file["outputs"] = task.outputs;
    file["logs"] = task.logs;
    files.push_back(std::move(file));
    for (const std::string& p : task.outputs) AddOnce(outputs, p);
    for (const std::string& p : task.logs) AddOnce(logs, p);
  }
  ordered_json all;
  all["files_processed"] = total.FilesProcessed;
  PutCounts(all, total);
  all["outputs"] = outputs;
  all["logs"] = logs;
  if (tally != nullptr) {
    const std::vector<DatabaseCount>& counts = tally->Counts();
    ordered_json databases = ordered_json::array();
    for (const DatabaseCount& count : counts) {
      if (count.identified == 0) continue;
      ordered_json database;
      database["database"] = count.database;
      database["identified"] = count.identified;
      database["duplicates_removed"] = count.duplicates;
      ordered_json keptFrom = ordered_json::object();
      for (std::size_t kept = 0; kept < count.keptFrom.size(); ++kept) {
        if (count.keptFrom[kept] != 0) keptFrom[counts[kept].database] = count.keptFrom[kept];
      }
      database["kept_from"] = std::move(keptFrom);
      database["not_converted"] = count.notConverted;
      database["not_written"] = count.notWritten;
      database["left"] = count.left;
      databases.push_back(std::move(database));
    }
    all["databases"] = std::move(databases);
    all["duplicates_audit"] = tally->AuditFiles();
  }
  ordered_json summary;
  summary["files"] = std::move(files);
  summary["total"] = std::move(all);
  return summary.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

namespace {

// Writes all of text to fd; false with errno when a write failed.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes text into what path names that is not a regular file (a FIFO, a
// terminal, standard output by its name), as it is.
bool WriteInto(const std::string& path, const std::string& text, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  bool ok = fd >= 0 && WriteAll(fd, text);
  if (!ok) error = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

// The descriptor of this process that path names (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N), or -1: what it is open on is written where
// the descriptor stands, also when it is a file appended to.
int OwnDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix) || path.size() == prefix.size() ||
        path.size() > prefix.size() + 6)
      continue;
    int fd = 0;
    for (const char c : std::string_view(path).substr(prefix.size())) {
      if (c < '0' || c > '9') return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// Writes text into a new file beside path that then takes its name.
bool ReplaceWhole(const std::string& path, const std::string& text, int& error) {
  // The new text goes to a file of its own in the same folder first, so
  // that a reader never sees half of it and an old summary stays whole
  // until the new one replaces it.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  if (!ok) error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // mkstemp makes the file readable by its owner only; a summary is read
  // like the output beside it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (ok && ::chmod(temporary.c_str(), 0666 & ~mask) != 0) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

bool WriteWhole(const std::string& path, const std::string& text, std::FILE* out, int& error) {
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
      error = errno;
      return false;
    }
    return true;
  }
  if (const int fd = OwnDescriptor(path); fd >= 0) {
    if (!WriteAll(fd, text)) {
      error = errno;
      return false;
    }
    return true;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = errno;
      return false;
    }
    // A link that leads nowhere yet is replaced itself.
    return ReplaceWhole(path, text, error);
  }
  if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
    return false;
  }
  // A disk or partition is never written, let alone replaced.
  if (S_ISBLK(info.st_mode)) {
    error = ENOTSUP;
    return false;
  }
  if (!S_ISREG(info.st_mode)) return WriteInto(path, text, error);
  // A regular file behind a link is replaced where it is, and the link
  // stays.
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return WriteInto(path, text, error);
    const std::string target(real);
    std::free(real);
    return ReplaceWhole(target, text, error);
  }
  return ReplaceWhole(path, text, error);
}

}  // namespace tagwise
