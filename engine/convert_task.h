// One conversion task: one input file appended to the output file as RIS
// records, with a section in the log beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "engine/duplicate_index.h"
#include "engine/host.h"
#include "engine/output_series.h"
#include "engine/source_detection.h"
#include "engine/task_outcome.h"

namespace tagwise {

// The read block of the reader: the input is taken from the file in blocks
// of this many bytes.
inline constexpr std::size_t READ_BLOCK_SIZE = 32767;

// What the tasks of one run share: the host's settings, the counters and
// the status display. The host owns it; ConvertTask reads the settings
// whenever it needs them, so a change between two fields applies from the
// next field on, and a task's log header shows the Reference Manager
// version set when it starts.
struct TaskState {
  Settings settings;
  ConversionStats stats;
  std::string outputPath = "rm000.txt";  // of the running or last task
  std::string logPath = "rm000.LOG";
  StatusDisplay status;
  bool abortTask = false;  // end the running task after its current reference
  SourceType currentSource = SRC_BIOMEDNET;
  std::size_t readBlockSize = READ_BLOCK_SIZE;
  // Whether the output and the log are written in blocks of several
  // references; off, every reference is written at once. Either way the
  // files, the counts and the messages are the same.
  bool gatherWrites = true;
  // Whether a task whose output or log another conversion is writing waits
  // for it; otherwise it fails in setup.
  bool waitForFiles = false;
  // The references read by the running or last task: where it stopped.
  std::int32_t referencesRead = 0;
  // Descriptors that stand in for the output and the log of every task (the
  // command line's standard output or error; -1: the file is opened by its
  // path), used as they are: never closed, moved or cut back.
  int outputFd = -1;
  int logFd = -1;
  // The log of every task instead of the one named after the output (empty:
  // named after it); with logFd, the name that messages give it.
  std::string logFile;

  // What the tasks of a run have written, for skipping duplicates, and
  // where a split output stands. Both belong to the run: EndRun forgets
  // them with the counters.
  DuplicateIndex duplicates;
  OutputSeries series;
  // The outputs and logs that the running or last task has opened, in
  // order (several when it filled pieces of a split output).
  std::vector<std::string> taskOutputs;
  std::vector<std::string> taskLogs;

  // The run is over: the counters back to 0, the written references and
  // the split position forgotten.
  void EndRun();
};

// Converts the file inputPath. Sets state.outputPath, state.logPath and
// state.currentSource at its start, counts in state.stats, shows task-level
// failures through host and clears state.abortTask before it returns.
// inputFd, when not -1, is an open descriptor (standard input) read instead
// of opening inputPath, which then only names it; it stays open.
[[nodiscard]] TaskOutcome ConvertTask(const std::string& inputPath, TaskState& state, Host& host,
                                      int inputFd = -1);

// The log file beside an output file: the extension of the file name (from
// its last "." on, unless the name begins with it) is replaced by ".LOG",
// or ".LOG" appended when the name has none; the folders stay as they are.
std::string LogPathFor(const std::string& outputPath);

}  // namespace tagwise
