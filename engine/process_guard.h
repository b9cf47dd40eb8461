// What a process that writes the task's files sets up before anything
// else, so that a fault of the surroundings becomes a failed write that the
// task reports instead of a dead process or a stray write.
#pragma once

namespace tagwise {

// The standard streams that were closed when the program started.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens /dev/null on standard input, output and error where they are
// closed: otherwise the output or the log, opened first, would take their
// numbers and receive the messages. Ignores SIGXFSZ and SIGPIPE, so that a
// file size limit gives EFBIG and a closed pipe EPIPE on the write that
// meets it, which the writer then handles after whole records. Returns
// which streams were closed: a program that was to write its records
// there must not write them into /dev/null.
ClosedStreams GuardProcessForWriting();

}  // namespace tagwise
