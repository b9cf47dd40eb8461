#include "cli/console_host.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "cli/terminal_text.h"

namespace tagwise {

namespace {

// Read by every thread that runs a task or reads its input, so an atomic
// (a lock-free one, which a signal handler may set) rather than a
// volatile.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSignal(int) {
  // The handler may interrupt a call whose errno is still to be read.
  const int error = errno;
  interrupted.store(1);
  errno = error;
}

// The bar is redrawn at most this often.
constexpr auto DRAW_INTERVAL = std::chrono::milliseconds(100);

}  // namespace

ConsoleHost::ConsoleHost(TaskState& state, std::FILE* err, bool progress)
    : state_(state), err_(err), progress_(progress) {}

void ConsoleHost::InstallSignalHandlers() {
  // The handler stays for every further signal, so that a second one never
  // ends the process in the middle of a write; and a read or a lock that
  // waits is interrupted (no SA_RESTART), so that the task ends at once.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool ConsoleHost::Interrupted() { return interrupted.load() != 0; }

void ConsoleHost::PumpMessage() {
  if (interrupted.load() != 0) state_.abortTask = true;
}

void ConsoleHost::PumpMessages(std::uint32_t count) {
  if (count > 0) PumpMessage();
}

bool ConsoleHost::StopRequested() { return interrupted.load() != 0; }

void ConsoleHost::ShowTaskMessage(std::string_view text) {
  ClearLine();
  // One line per message: the line breaks of a message become blanks.
  std::string line(text);
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  // A file name may hold control characters; on a terminal they would act.
  if (::isatty(::fileno(err_)) == 1) line = EscapeControls(line);
  std::fprintf(err_, "tagwise-convert: %s\n", line.c_str());
  std::fflush(err_);
}

void ConsoleHost::ShowTaskFailure(const TaskFailure& failure) {
  ShowTaskMessage(FailureText(failure, true));
}

void ConsoleHost::RepaintStatus(const StatusDisplay& status) {
  if (!progress_) return;
  if (!status.taskRunning) {
    ClearLine();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (lineShown_ && now - lastDraw_ < DRAW_INTERVAL) return;
  lastDraw_ = now;
  // A bar of the percentage, then the status line.
  constexpr int BAR_WIDTH = 24;
  const int filled = std::clamp(status.task.percent, 0, 100) * BAR_WIDTH / 100;
  FormatStatusLine(status, line_);
  std::fprintf(err_, "\r\033[K[%.*s%.*s]%s", filled, "########################", BAR_WIDTH - filled,
               "                        ", line_.c_str());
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
