// What a run of tagwise-convert did, per input file and in total, for the
// summary on standard output and the machine-readable summary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"
#include "engine/convert_task.h"

namespace tagwise {

// One task of the run: its input, how it ended, what it counted (its share
// of the run's counters) and the files it wrote.
struct TaskSummary {
  std::string input;
  TaskOutcome outcome = TASK_DONE;
  ConversionStats counts;
  std::vector<std::string> outputs;
  std::vector<std::string> logs;
};

// The counters after minus the counters before.
ConversionStats StatsBetween(const ConversionStats& before, const ConversionStats& after);
// Adds share (the counters of one task) to total.
void AddStats(ConversionStats& total, const ConversionStats& share);

// The summary as JSON: {"files": [one object per task], "total": {...}},
// each with "read", "written", "not_converted", "duplicates_skipped",
// "warnings", "errors", "outputs" and "logs"; a file's also with "input"
// and "result", the total's with "files_processed". With tally, the total
// also has "databases": per database (as the records name it) "database",
// "identified", "duplicates_removed", "kept_from" (per database of the
// copies kept, how many), "not_converted", "not_written" and "left"; and
// "duplicates_audit", the audit files written. Paths that are not UTF-8
// have their odd bytes replaced; an input's name that is not has its bytes
// in hexadecimal as "input_bytes" too.
std::string SummaryJson(const std::vector<TaskSummary>& tasks, const ConversionStats& total,
                        const DatabaseTally* tally = nullptr);

// Writes text to path whole or not at all: into a new file beside it that
// then takes its name (beside the file that a link names, when path is a
// link). What is not a regular file (a FIFO, a terminal) is written into as
// it is, never replaced; a block device is refused. A descriptor of the
// process by its name (/dev/stdout, /dev/fd/N) is written to where it
// stands. "-" writes to out. Returns false when it could not be written; error then
// holds the errno.
[[nodiscard]] bool WriteWhole(const std::string& path, const std::string& text, std::FILE* out,
                              int& error);

}  // namespace tagwise
