// The one door from the engine to whatever hosts it: a desktop window, the
// command line or a test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/task_failure.h"

namespace tagwise {

// The progress of the running task, in numbers.
struct TaskStatus {
  int percent = 0;              // of the input's bytes taken, 0 to 100
  std::int32_t references = 0;  // read so far
  std::int32_t suspects = 0;    // of those, the ones that went to the log
};

// What the status bar shows: the progress of the running task (none when
// no task runs) and whether the reader is idle (the green lamp) or
// refilling its buffer from the file (the red lamp).
struct StatusDisplay {
  bool taskRunning = false;
  TaskStatus task;
  bool inputIdle = true;
};

// The status line " Bytes: 12% - Refs: 345 - Suspect: 6" of status, or
// nothing when no task runs. line keeps its room between calls.
void FormatStatusLine(const StatusDisplay& status, std::string& line);

class Host {
 public:
  virtual ~Host() = default;
  // Called after every field: handle at most what is waiting (events,
  // signals). Handlers may change the settings or set the abort flag of the
  // task state; they never start another task.
  virtual void PumpMessage() = 0;
  // count pumps in a row, with nothing done between them: those of the
  // fields of a reference converted ahead of its turn. A host whose pumps
  // only look at what is waiting may look once.
  virtual void PumpMessages(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) PumpMessage();
  }
  // A task-level message; the engine goes on when this returns.
  virtual void ShowTaskMessage(std::string_view text) = 0;
  // A task-level failure: what failed, on which file and why. By default
  // shown as ShowTaskMessage shows its text, without the system's reason; a
  // host may add it (FailureText).
  virtual void ShowTaskFailure(const TaskFailure& failure) {
    ShowTaskMessage(FailureText(failure, false));
  }
  // Whether the task is to end at once, also in the middle of a reference
  // (a signal on the command line): a read that waits for input is then
  // given up and the reference being read is left out. The window's Delete
  // Task is not such a stop: it ends the task after its reference.
  virtual bool StopRequested() { return false; }
  // Called about ten times a second while the task waits for input that has
  // not come (a FIFO whose writer has not written yet): a host may handle
  // what is waiting, as in PumpMessage. True ends the wait, and the task
  // at once, as a stop request does.
  virtual bool StopWaitingForInput() { return StopRequested(); }
  // The task's progress has changed, or the task has ended.
  virtual void RepaintStatus(const StatusDisplay& status) = 0;
  // inputIdle has changed.
  virtual void RepaintIndicator(const StatusDisplay& status) = 0;
};

}  // namespace tagwise
