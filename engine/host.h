// The one door from the engine to whatever hosts it: a desktop window, the
// command line or a test.
#pragma once

#include <string>
#include <string_view>

namespace tagwise {

// What the status bar shows: the progress line of the running task (empty
// when none runs) and whether the reader is idle (the green lamp) or
// refilling its buffer from the file (the red lamp).
struct StatusDisplay {
  std::string statusText;
  bool inputIdle = true;
};

class Host {
 public:
  virtual ~Host() = default;
  // Called after every field: handle at most what is waiting (events,
  // signals). Handlers may change the settings or set the abort flag of the
  // task state; they never start another task.
  virtual void PumpMessage() = 0;
  // A task-level failure ("Cannot read from %s."); the engine goes on when
  // this returns.
  virtual void ShowTaskMessage(std::string_view text) = 0;
  // statusText has changed.
  virtual void RepaintStatus(const StatusDisplay& status) = 0;
  // inputIdle has changed.
  virtual void RepaintIndicator(const StatusDisplay& status) = 0;
};

}  // namespace tagwise
