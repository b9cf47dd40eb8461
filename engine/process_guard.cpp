/*
 * Fills closed descriptors among 0 to 2 from the lowest up, then sets two signals to be ignored
 * for the whole process.
 */
#include "engine/process_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace tagwise {

ClosedStreams GuardProcessForWriting() {
  ClosedStreams closed;
  bool* const wasClosed[] = {&closed.input, &closed.output, &closed.error};
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD only asks about the descriptor, so a stream that is already open is left untouched.
    if (::fcntl(fd, F_GETFD) != -1) continue;
    *wasClosed[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free number, which is fd itself.
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
  return closed;
}

}  // namespace tagwise
