// The first step of a task: its input, output and log files opened, the
// start of the input read and the log section begun.
#pragma once

#include <string>

#include "engine/host.h"
#include "engine/task_files.h"
#include "engine/task_outcome.h"

namespace tagwise {

// The files of one task.
struct TaskFiles {
  InputFile input;
  AppendFile output;
  AppendFile log;
  // The first bytes of the input, which decide its source; the reader takes
  // them before the rest.
  std::string head;
};

// Opens inputPath and reads its head, opens (or creates) outputPath and
// logPath for appending and writes logHeader and the input path to the log;
// a descriptor of streams is taken instead of opening its path. The output
// and the log are opened whether or not the input could be read; neither
// may be the input itself, or the task would read its own output. Failures
// are shown through host. Returns TASK_DONE when the task can read its
// input, TASK_TOO_SHORT when all is open but the input holds too few bytes
// for a reference, else TASK_SETUP_FAILED.
[[nodiscard]] TaskOutcome OpenTaskFiles(const std::string& inputPath, const std::string& outputPath,
                                        const std::string& logPath, const std::string& logHeader,
                                        Host& host, TaskFiles& files,
                                        const TaskStreams& streams = {});

}  // namespace tagwise
