// The end of every reference: is it clean, suspect but convertible, or not
// convertible; what goes into the output file and what into the log.
#pragma once

#include <cstdint>
#include <string>

#include "core/reference.h"
#include "engine/task_files.h"
#include "core/types.h"

namespace tagwise {

// What one task keeps while its references are finished.
struct TaskProgress {
  std::int32_t ordinal = 0;        // of the current reference, 1 for the first
  std::int32_t suspects = 0;       // references of this task that went to the log
  bool conversionError = false;    // of the current reference
  bool outputWriteFailed = false;
  bool logWriteFailed = false;
  int lastWriteError = 0;          // errno of the last failed write
};

// Ends the record of ref with the line its filter held back, if any, then
// writes the finished reference to output as an RIS record, or into
// log with the reasons, or both; counts it in stats and clears ref and the
// conversion-error flag. errorAuthor is the setting of that name. A failed
// write sets the write-failure flag of its file; the remaining writes of
// the reference are still made. scratch is reused between calls.
void FinishReference(Reference& ref, TaskProgress& progress, bool errorAuthor,
                     AppendFile& output, AppendFile& log, ConversionStats& stats,
                     std::string& scratch);

}  // namespace tagwise
