// How a task ended.
#pragma once

namespace tagwise {

// For hosts that report it (the command line says why a file converted
// nothing and sets its exit status); the desktop queue ignores it.
enum TaskOutcome : int {
  TASK_DONE = 0,          // the input was read to its end
  TASK_ABORTED = 1,       // abortTask ended it after a reference, or a stop request at once
  TASK_SETUP_FAILED = 2,  // a file could not be opened or written, nothing read
  TASK_WRITE_FAILED = 3,  // a write failed while references were written
  TASK_NO_MEMORY = 4,     // a filter ran out of memory
  TASK_TOO_SHORT = 5,     // the input is shorter than the shortest reference, nothing read
  TASK_READ_FAILED = 6,   // a read of the input failed after the references before it
};

// The input of a task shorter than this holds no reference.
inline constexpr unsigned INPUT_MIN_LENGTH = 16;

}  // namespace tagwise
