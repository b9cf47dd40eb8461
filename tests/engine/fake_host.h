// A host for tests: records what the engine shows and can set the abort
// flag at a chosen pump, as Delete Task would in the middle of a file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/convert_task.h"
#include "engine/host.h"

namespace tagwise {

class FakeHost : public Host {
 public:
  explicit FakeHost(TaskState& state) : state_(state) {}

  void PumpMessage() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  void ShowTaskMessage(std::string_view text) override { messages.emplace_back(text); }
  void RepaintStatus(const StatusDisplay& status) override {
    std::string line;
    FormatStatusLine(status, line);
    statusTexts.push_back(line);
  }
  void RepaintIndicator(const StatusDisplay& status) override { lamps.push_back(status.inputIdle); }

  TaskState& state() { return state_; }

  int pumps = 0;
  std::function<void(int)> onPump;
  std::vector<std::string> messages;
  std::vector<std::string> statusTexts;
  std::vector<bool> lamps;

 private:
  TaskState& state_;
};

}  // namespace tagwise
