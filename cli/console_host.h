// The command line's host: messages go to standard error, the progress
// line to a bar on a terminal, and SIGINT or SIGTERM end the running task
// after its current reference.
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
  void ShowTaskMessage(std::string_view text) override;
  void RepaintStatus(const StatusDisplay& status) override;
  void RepaintIndicator(const StatusDisplay&) override {}

  // Installs the handlers of SIGINT and SIGTERM (a second signal ends the
  // program at once) and ignores SIGPIPE.
  static void InstallSignalHandlers();
  // Whether SIGINT or SIGTERM has arrived.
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
