// A stand-in for read(2), loaded with LD_PRELOAD by the tests: reads of
// the file whose path ends in $TAGWISE_FAIL_READ_OF fail with EIO once
// $TAGWISE_FAIL_READ_AFTER bytes of it have been read (0: at once). The
// read that reaches that count is cut to end exactly there. Every other
// read goes straight to the kernel.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned long long served = 0;

bool IsFailingFile(int fd) {
  const char* suffix = std::getenv("TAGWISE_FAIL_READ_OF");
  if (suffix == nullptr || *suffix == '\0') return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const std::size_t length = std::strlen(suffix);
  return static_cast<std::size_t>(n) >= length &&
         std::strcmp(target + n - static_cast<ssize_t>(length), suffix) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  if (!IsFailingFile(fd)) return ::syscall(SYS_read, fd, buffer, count);
  const char* after = std::getenv("TAGWISE_FAIL_READ_AFTER");
  const unsigned long long limit = after != nullptr ? std::strtoull(after, nullptr, 10) : 0;
  if (served >= limit) {
    errno = EIO;
    return -1;
  }
  if (count > limit - served) count = static_cast<std::size_t>(limit - served);
  const ssize_t got = ::syscall(SYS_read, fd, buffer, count);
  if (got > 0) served += static_cast<unsigned long long>(got);
  return got;
}
