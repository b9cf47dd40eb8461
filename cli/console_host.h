// The command line's host: messages go to standard error with the reason
// of a system error, the progress line to a bar on a terminal, and SIGINT,
// SIGTERM or SIGHUP end the running task after its current reference.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/convert_task.h"
#include "engine/host.h"

namespace tagwise {

class ConsoleHost : public Host {
 public:
  // state must outlive the host. progress: draw the status line on err
  // (a terminal).
  ConsoleHost(TaskState& state, std::FILE* err, bool progress);

  void PumpMessage() override;
  void PumpMessages(std::uint32_t count) override;
  void ShowTaskMessage(std::string_view text) override;
  // The message with the system's reason behind it.
  void ShowTaskFailure(const TaskFailure& failure) override;
  // Whether SIGINT, SIGTERM or SIGHUP has arrived.
  bool StopRequested() override;
  void RepaintStatus(const StatusDisplay& status) override;
  void RepaintIndicator(const StatusDisplay&) override {}

  // Installs the handlers of SIGINT, SIGTERM and SIGHUP. Any of them ends
  // the running task after its current reference, or at once while it
  // waits for input or a lock; further signals change nothing.
  static void InstallSignalHandlers();
  // Whether SIGINT, SIGTERM or SIGHUP has arrived.
  static bool Interrupted();

 private:
  void ClearLine();

  TaskState& state_;
  std::FILE* err_;
  bool progress_;
  bool lineShown_ = false;
  std::string line_;  // the status line, kept between draws
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace tagwise
