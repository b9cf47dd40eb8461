// The references of one task converted by several workers side by side:
// one thread reads the input and cuts it into blocks of whole references,
// the workers convert blocks into the texts of their records and log
// entries with their counts, and the task's own thread writes them in
// input order, deciding the duplicates, the pieces of a split output and
// the end of the task as the one-thread loop does, so that the files, the
// counts, the messages and the progress are the same.
#pragma once

#include <cstddef>
#include <optional>

#include "core/types.h"
#include "engine/task_outcome.h"
#include "engine/task_output.h"

namespace tagwise {

// The cores this process may run on: the default number of workers.
unsigned AvailableCores();

// Whether ConvertInParallel hands the references of an input of source to
// the workers: not those read in a way of their own (today's exports, XML,
// compressed: a gzip file).
[[nodiscard]] bool WorkersRead(SourceType source, bool compressed);
// Whether an input of length bytes (0 or less: not known, a FIFO) is large
// enough to gain from workers that take it in blocks of blockSize bytes.
[[nodiscard]] bool LargeEnoughForWorkers(long long length, std::size_t blockSize);

// Converts the references of task's opened input after its first tag line
// with task.state.options.jobs workers, until the input ends, a read or a
// write fails, memory runs out or the task is to stop; as the one-thread
// loop does. A change of the settings while it runs applies from a later
// block of references on. None: the file is too small to gain from workers,
// its references are read in a way of their own (today's exports, gzip,
// XML), or the threads could not be started; nothing was read or counted,
// and the one-thread loop takes the task.
[[nodiscard]] std::optional<TaskOutcome> ConvertInParallel(RunningTask& task,
                                                           std::size_t firstTagLine);

}  // namespace tagwise
