#include "cli/side_by_side.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "cli/run_summary.h"
#include "engine/start_threads.h"
#include "engine/task_setup.h"

namespace tagwise {

namespace {

// How often the console looks at the first running task when nothing
// wakes it: its messages and its progress bar lag no more than this.
constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(50);

// How many tasks may have begun past the first that the run has not taken
// in yet, per share of the workers: what they hold back waits in memory.
constexpr std::size_t AHEAD_PER_JOB = 4;

// A message or a failure that a task showed.
struct Shown {
  bool failure = false;
  TaskFailure what;  // a failure
  std::string text;  // a message
};

// One task while it runs and until the run takes it in.
struct Slot {
  unsigned shares = 1;       // of the workers
  std::vector<Shown> shown;  // not shown on the console yet
  StatusDisplay status;
  bool ended = false;
  TaskResult result;
};

// The host of a task beside others: what it shows waits in its slot until
// the console takes it, in order; a signal ends it as it ends a task of
// the console.
class HeldHost : public Host {
 public:
  HeldHost(TaskState& state, std::mutex& mutex, std::condition_variable& changed, Slot& slot)
      : state_(state), mutex_(mutex), changed_(changed), slot_(slot) {}

  void PumpMessage() override {
    if (ConsoleHost::Interrupted()) state_.abortTask = true;
  }
  void ShowTaskMessage(std::string_view text) override {
    Shown shown;
    shown.text = text;
    Hold(std::move(shown));
  }
  // The reason of an error is looked up on the thread of the console.
  void ShowTaskFailure(const TaskFailure& failure) override {
    Shown shown;
    shown.failure = true;
    shown.what = failure;
    Hold(std::move(shown));
  }
  bool StopRequested() override { return ConsoleHost::Interrupted(); }
  void RepaintStatus(const StatusDisplay& status) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    slot_.status = status;
  }
  void RepaintIndicator(const StatusDisplay&) override {}

 private:
  void Hold(Shown shown) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot_.shown.push_back(std::move(shown));
    }
    changed_.notify_one();
  }

  TaskState& state_;
  std::mutex& mutex_;
  std::condition_variable& changed_;
  Slot& slot_;
};

class SideBySide {
 public:
  SideBySide(RunTasks& run, std::size_t count, unsigned jobs, TaskState& state,
             ConsoleHost& console)
      : run_(run),
        count_(count),
        jobs_(std::max(1u, jobs)),
        state_(state),
        console_(console),
        slots_(AHEAD_PER_JOB * jobs_),
        free_(jobs_) {}

  std::optional<std::size_t> Run() {
    // A thread that cannot be started (a limit of the system) leaves its
    // tasks to the others; with none, the tasks run one after another.
    StartThreads(threads_, std::min<std::size_t>(jobs_, count_), [this] { Work(); });
    if (threads_.empty()) return std::nullopt;
    std::unique_lock<std::mutex> lock(mutex_);
    while (head_ < next_ || MayBegin()) {
      BeginWhatFits(lock);
      if (head_ == next_) continue;
      Slot& slot = SlotOf(head_);
      std::vector<Shown> shown = std::move(slot.shown);
      slot.shown.clear();
      const bool ended = slot.ended;
      const StatusDisplay status = slot.status;
      lock.unlock();
      for (const Shown& s : shown) {
        if (s.failure) {
          console_.ShowTaskFailure(s.what);
        } else {
          console_.ShowTaskMessage(s.text);
        }
      }
      console_.RepaintStatus(status);
      if (ended) TakeIn(slot);
      lock.lock();
      if (ended) {
        ++head_;
        continue;
      }
      if (ConsoleHost::Interrupted()) Interrupt();
      changed_.wait_for(lock, LOOK_INTERVAL);
    }
    closing_ = true;
    lock.unlock();
    workReady_.notify_all();
    for (std::thread& t : threads_) t.join();
    return next_;
  }

 private:
  Slot& SlotOf(std::size_t task) { return slots_[task % slots_.size()]; }

  bool MayBegin() const {
    return next_ < count_ && !stopBeginning_ && !ConsoleHost::Interrupted() &&
           next_ < head_ + slots_.size();
  }

  // Begins the tasks, in order, for which the workers have room.
  void BeginWhatFits(std::unique_lock<std::mutex>& lock) {
    while (MayBegin()) {
      if (nextShares_ == 0) {
        // A look at the input, without the lock: one that may use workers
        // takes every share.
        lock.unlock();
        const bool workers = run_.UsesWorkers(next_);
        lock.lock();
        nextShares_ = workers ? jobs_ : 1;
        if (!MayBegin()) return;
      }
      if (free_ < nextShares_) return;
      Slot& slot = SlotOf(next_);
      slot = Slot{};
      slot.shares = nextShares_;
      free_ -= nextShares_;
      nextShares_ = 0;
      waiting_.push_back(next_++);
      workReady_.notify_one();
    }
  }

  // A thread of the pool: runs the tasks begun, each with a state of its
  // own made from the run's.
  void Work() {
    TaskState state = MakeTaskState(state_.settings);
    state.options = state_.options;
    state.series.SetLimit(state_.series.Limit());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workReady_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      const std::size_t task = waiting_.front();
      waiting_.pop_front();
      Slot& slot = SlotOf(task);
      const unsigned shares = slot.shares;
      lock.unlock();
      state.EndRun();
      state.options.jobs = shares;
      HeldHost host(state, mutex_, changed_, slot);
      TaskResult result = run_.Run(task, state, host);
      result.counts = state.stats;
      result.databases = state.tally.Counts();
      result.outputPath = state.outputPath;
      result.logPath = state.logPath;
      lock.lock();
      if (result.began && result.report.outcome == TASK_WRITE_FAILED) stopBeginning_ = true;
      slot.result = std::move(result);
      slot.ended = true;
      free_ += shares;
      changed_.notify_one();
    }
  }

  // The run takes in the first task that has not been, once it ended.
  void TakeIn(Slot& slot) {
    TaskResult& result = slot.result;
    if (result.began) {
      AddStats(state_.stats, result.counts);
      state_.tally.AddCounts(result.databases);
      state_.outputPath = result.outputPath;
      state_.logPath = result.logPath;
    }
    if (!run_.Take(head_, result, console_)) {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopBeginning_ = true;
    }
  }

  // A signal reaches one thread only; a task waiting for a lock or for a
  // FIFO to open gives up the wait only where it arrives. Each thread of
  // the pool gets one of its own (again at every look, in case it came
  // just before the wait began).
  void Interrupt() {
    for (std::thread& t : threads_) ::pthread_kill(t.native_handle(), SIGINT);
  }

  RunTasks& run_;
  const std::size_t count_;
  const unsigned jobs_;
  TaskState& state_;
  ConsoleHost& console_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;  // guards what follows, and the slots
  std::condition_variable workReady_, changed_;
  std::vector<Slot> slots_;          // of the tasks begun and not taken in, by number
  std::deque<std::size_t> waiting_;  // tasks begun that no thread has taken up yet
  std::size_t head_ = 0;             // the first task not taken in
  std::size_t next_ = 0;             // the first task not begun
  unsigned nextShares_ = 0;          // of the next task, once looked at; 0: not yet
  unsigned free_;                    // shares of the workers not in use
  bool stopBeginning_ = false;
  bool closing_ = false;
};

}  // namespace

std::optional<std::size_t> RunSideBySide(RunTasks& run, std::size_t count, unsigned jobs,
                                         TaskState& state, ConsoleHost& console) {
  return SideBySide(run, count, jobs, state, console).Run();
}

}  // namespace tagwise
