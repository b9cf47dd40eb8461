// The references of one task, read from its input one after another,
// converted and handed to its output and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/reference.h"
#include "engine/lamp_input.h"
#include "engine/reference_check.h"
#include "engine/reference_reader.h"
#include "engine/task_input.h"
#include "engine/task_output.h"

namespace tagwise {

// Converting a reference (its fields through the filter, its checks, the
// texts of its record or log entry and its counts: ConvertReference) is
// kept apart from handing those texts to the files (Commit). While the
// writes are gathered, converting writes nothing: the texts wait in memory
// Begins the count of task's references by their databases in the run's
// tally, with the audit file of its duplicates when they are skipped.
void BeginTaskTally(RunningTask& task);
// Runs a reference loop (the one-thread loop or the workers') to its stop:
// the next reference, then its stop test, the progress and the next piece
// of a split output, until the input ends or the task is to stop. Counts
// the references read in the task's report and the run's counters.
template <class Loop>
TaskOutcome RunReferenceLoop(Loop& loop, RunningTask& task, std::optional<TaskOutcome> stop) {
  while (!stop && !loop.InputEnded()) {
    loop.Next();
    stop = loop.StopReason();
    if (stop) break;
    loop.ShowProgress();
    if (!loop.NextPieceWhenFull()) stop = TASK_WRITE_FAILED;
  }
  const bool aborted = stop.has_value() && *stop == TASK_ABORTED;
  task.report.referencesRead = loop.End(aborted);
  task.state.stats.ReferencesDetected += task.report.referencesRead;
  return stop.value_or(TASK_DONE);
}

// The stop after a failed write of the output or the log, or when memory
// ran out, shown through the host; nullopt when neither happened.
std::optional<TaskOutcome> WriteOrMemoryStop(const TaskProgress& progress, bool outOfMemory,
                                             Host& host);
// What the tally holds stays; the first failed write of the audit is
// shown.
void CommitTaskTally(RunningTask& task);
// Marks the end of a converted reference in writes (whole: it was written
// there) and writes the block when it is due: when it is large enough and
// before the task can end or leave its output (ending: the input ended or
// memory ran out; a stop asked for; a piece of a split output full). After
// a failed write the counts are those after the last reference written.
// What the files hold stays counted per database.
void CommitGathered(RunningTask& task, GatheredWrites& writes, TaskProgress& progress,
                    std::int32_t& referenceCounter, bool whole, bool ending);

// with the counts after them until a block is written.
class ReferenceLoop {
 public:
  // task's files must be open and its input read up to firstTagLine of its
  // head; task outlives the loop.
  ReferenceLoop(RunningTask& task, std::size_t firstTagLine);
  ReferenceLoop(const ReferenceLoop&) = delete;
  ReferenceLoop& operator=(const ReferenceLoop&) = delete;

  // Whether the input has ended: its last reference has been read.
  bool InputEnded() const { return readResult_ == READ_END_OF_INPUT; }
  // Reads, converts and commits the next reference.
  void Next();
  // How the task ends after the last reference, when it must end there: a
  // write failed, memory ran out, a read failed (shown through the host),
  // or the task is to stop. Nothing when it goes on.
  std::optional<TaskOutcome> StopReason();
  // Shows the progress after the last reference.
  void ShowProgress();
  // Goes on in the next piece of a split output when the current one is
  // full and the input goes on. False: the next piece cannot be used (shown
  // through the host).
  [[nodiscard]] bool NextPieceWhenFull();
  // Ends the log section; nothing is left gathered. stopped: the task was
  // stopped (Delete Task, Exit, an interrupt), which its section says.
  // Returns the number of references read.
  std::int32_t End(bool stopped);

 private:
  // Reads the fields of one reference into ref_ through the filter of the
  // task's source. Returns the reader's last result.
  long ReadFields();
  // Reads one reference and finishes it (FinishReference). Returns false
  // when it was left out: a read of the input failed or was given up in its
  // middle, or memory ran out; the counts and what was gathered of it are
  // then as they were before it.
  bool ConvertReference();
  // Names the task's input, the database of references that name none and
  // the audit file of its duplicates to the run's tally.
  void BeginTally();
  // What the tally holds stays; a failed write of the audit is shown.
  void CommitTally();
  // Marks the end of the converted reference in the gathered writes and
  // writes the block when it is due.
  void Commit(bool whole);

  RunningTask& task_;
  TaskState& state_;
  std::function<bool()> stop_;
  std::function<bool()> stopWaiting_;
  FileInput fileInput_;
  LampInput input_;
  // The bytes the reader takes: the head, then the file, through gzip and
  // the XML readers as the input needs.
  TaskInput taskInput_;
  ReferenceReader reader_;
  TaskProgress progress_;
  // The number of the reference being read, counted from 2 as the
  // references are numbered in the log; one more than those read.
  std::int32_t referenceCounter_ = 1;
  TaskOutput output_;
  bool outOfMemory_ = false;
  long readResult_;
  Reference ref_;
  std::string field_;
  std::string scratch_;
};

}  // namespace tagwise
