#include "cli/console_host.h"

#include <algorithm>
#include <csignal>

namespace tagwise {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnSignal(int) { interrupted = 1; }

// The bar is redrawn at most this often.
constexpr auto DRAW_INTERVAL = std::chrono::milliseconds(100);

}  // namespace

ConsoleHost::ConsoleHost(TaskState& state, std::FILE* err, bool progress)
    : state_(state), err_(err), progress_(progress) {}

void ConsoleHost::InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool ConsoleHost::Interrupted() { return interrupted != 0; }

void ConsoleHost::PumpMessage() {
  if (interrupted != 0) state_.abortTask = true;
}

void ConsoleHost::ShowTaskMessage(std::string_view text) {
  ++messagesShown_;
  ClearLine();
  // One line per message: the line breaks of a message become blanks.
  std::string line(text);
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  std::fprintf(err_, "tagwise-convert: %s\n", line.c_str());
  std::fflush(err_);
}

void ConsoleHost::RepaintStatus(const StatusDisplay& status) {
  if (!progress_) return;
  if (status.statusText.empty()) {
    ClearLine();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (lineShown_ && now - lastDraw_ < DRAW_INTERVAL) return;
  lastDraw_ = now;
  // A bar of the percentage that the status line begins with.
  int percent = 0;
  if (std::sscanf(status.statusText.c_str(), " Bytes: %d", &percent) != 1) percent = 0;
  constexpr int BAR_WIDTH = 24;
  const int filled = std::clamp(percent, 0, 100) * BAR_WIDTH / 100;
  std::fprintf(err_, "\r\033[K[%.*s%.*s]%s", filled, "########################",
               BAR_WIDTH - filled, "                        ", status.statusText.c_str());
  std::fflush(err_);
  lineShown_ = true;
}

void ConsoleHost::ClearLine() {
  if (!lineShown_) return;
  std::fprintf(err_, "\r\033[K");
  std::fflush(err_);
  lineShown_ = false;
}

}  // namespace tagwise
