// The tasks of a run that writes each input to files of its own, carried
// out side by side: each with a state of its own, while what they show
// reaches the console, and what they did the run, in input order, as if
// they had run one after another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "core/types.h"
#include "engine/convert_task.h"
#include "engine/database_tally.h"

namespace tagwise {

// What one task of a run did.
struct TaskResult {
  // false: it did not begin, its input could not be read or its old files
  // not deleted (the message has been shown); the rest is then empty.
  bool began = false;
  TaskReport report;
  ConversionStats counts;  // its share of the run's counters
  std::vector<DatabaseCount>
      databases;                    // its share of the run's tally, when it had a state of its own
  std::string outputPath, logPath;  // the files it named (TaskState's), when it had one
};

// The tasks of a run, as the runner sees them.
class RunTasks {
 public:
  virtual ~RunTasks() = default;
  // Makes task i's files ready and converts it with state and host: in a
  // thread of its own, beside other tasks, with a state of its own.
  virtual TaskResult Run(std::size_t i, TaskState& state, Host& host) = 0;
  // The run takes what task i did, in input order, on the thread of the
  // console. Returns false when no later task is to begin.
  virtual bool Take(std::size_t i, const TaskResult& result, Host& host) = 0;
  // Whether task i may convert with more than one worker: it then takes
  // every share of the run's workers, and runs alone.
  virtual bool UsesWorkers(std::size_t i) = 0;
};

// Runs the count tasks of run, in input order and up to jobs at once: a
// task that UsesWorkers with jobs workers alone, any other with one beside
// the others. state is the run's: its settings and options for every task,
// and the counters, the tally and the paths of the last task taken in as
// the tasks are taken. No task begins after a signal or once a task
// failed to write; a signal reaches every running task. Returns how many
// tasks began (the first so many); nothing when no thread could be
// started, and no task began.
std::optional<std::size_t> RunSideBySide(RunTasks& run, std::size_t count, unsigned jobs,
                                         TaskState& state, ConsoleHost& console);

}  // namespace tagwise
