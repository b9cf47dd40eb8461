#include "engine/convert_task.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/reference.h"
#include "core/sources.h"
#include "engine/gathered_writes.h"
#include "engine/lamp_input.h"
#include "engine/reference_check.h"
#include "engine/reference_reader.h"
#include "engine/source_detection.h"
#include "engine/task_opening.h"
#include "engine/task_setup.h"
#include "filters/apply_filter.h"

namespace tagwise {

namespace {

int ProgressPercent(std::uint64_t taken, long long length) {
  if (length <= 0) return 0;
  const std::uint64_t percent = taken * 100 / static_cast<std::uint64_t>(length);
  return percent > 100 ? 100 : static_cast<int>(percent);
}

// The report that ends a task's log section when the Notify setting is on.
std::string Report(std::int32_t referencesRead, SourceType source, const std::string& outputPath,
                   std::int32_t suspects) {
  std::string report = std::to_string(referencesRead) + " Reference(s) were converted with " +
                       FilterReportName(source);
  report += "Output went to " + outputPath + "\r\n";
  if (suspects > 0) report += std::to_string(suspects) + " suspect reference(s) were detected\r\n";
  return report;
}

// Reads the fields of one reference into ref through the filter of
// source. Returns the reader's last result.
long ReadOneReference(ReferenceReader& reader, std::string& field, Reference& ref, SourceType source,
                      TaskState& state, TaskProgress& progress, bool& outOfMemory, Host& host) {
  long readResult;
  do {
    readResult = reader.ReadReference(field);
    if (reader.FieldWasCut()) ref.tooLong = true;
    const FilterResult result = ApplyFilter(field, ref, source, state.settings);
    if (result == FILTER_ERROR && readResult != READ_END_OF_REFERENCE) {
      progress.conversionError = true;
    } else if (result == FILTER_NO_MEMORY) {
      outOfMemory = true;
    }
    host.PumpMessage();
  } while (readResult > 0);
  return readResult;
}

// The message of a failed write of the output or the log.
std::string_view WriteFailure(int error) {
  return error == ENOSPC ? "Disk full.\nCannot write output or log file."
                         : "Invalid file handle\nCannot write output or log file.";
}

// Reads the references of the opened input after its first tag line and
// writes each to the output or the log, until the input ends, a write
// fails, memory runs out or the task is to stop.
TaskOutcome ConvertReferences(TaskFiles& files, std::size_t firstTagLine, TaskState& state,
                              Host& host) {
  ++state.stats.FilesProcessed;
  const SourceType source = state.currentSource;
  FileInput fileInput(files.input.fd());
  LampInput input(fileInput, state.status, host);
  ReferenceReader reader(input, source, state.readBlockSize);
  reader.Prime(std::string_view(files.head).substr(firstTagLine));
  reader.CountSkipped(firstTagLine);
  GatheredWrites writes(files.output, files.log, state.gatherWrites);
  state.status.taskRunning = true;
  state.status.task = {};

  TaskOutcome outcome = TASK_DONE;
  TaskProgress progress;
  std::int32_t referenceCounter = 1;
  bool outOfMemory = false;
  Reference ref;
  std::string field;
  std::string scratch;
  long readResult = static_cast<long>(files.head.size());
  while (readResult != READ_END_OF_INPUT) {
    ++referenceCounter;
    readResult = ReadOneReference(reader, field, ref, source, state, progress, outOfMemory, host);
    progress.ordinal = referenceCounter - 1;
    FinishReference(ref, progress, state.settings.ErrorAuthor != 0, files.output, files.log,
                    state.stats, scratch);
    if (writes.On()) {
      writes.EndReference({state.stats, progress.suspects, referenceCounter});
      // A block is written when it is large enough and before the task can
      // end: at the end of the input, when memory ran out or when it is to
      // stop.
      if (writes.BlockFull() || readResult == READ_END_OF_INPUT || outOfMemory || state.abortTask) {
        if (const std::optional<TaskCounts> kept = writes.Flush(progress)) {
          state.stats = kept->stats;
          progress.suspects = kept->suspects;
          referenceCounter = kept->referenceCounter;
        }
      }
    }
    if (progress.outputWriteFailed || progress.logWriteFailed) {
      host.ShowTaskMessage(WriteFailure(progress.lastWriteError));
      outcome = TASK_WRITE_FAILED;
      break;
    }
    if (outOfMemory) {
      host.ShowTaskMessage("Windows is out of memory");
      outcome = TASK_NO_MEMORY;
      break;
    }
    if (state.abortTask) {
      outcome = TASK_ABORTED;
      break;
    }
    state.status.task = {ProgressPercent(reader.BytesTaken(), files.input.Length()),
                         referenceCounter - 1, progress.suspects};
    host.RepaintStatus(state.status);
  }

  const std::int32_t referencesRead = referenceCounter - 1;
  if (state.settings.Notify != 0) {
    // Nothing is left gathered here: the last reference's block was
    // written. The report goes straight to the log, without checking: the
    // task is over either way.
    writes.End();
    (void)files.log.Write(Report(referencesRead, source, state.outputPath, progress.suspects));
  }
  state.stats.ReferencesDetected += referencesRead;
  return outcome;
}

}  // namespace

std::string LogPathFor(const std::string& outputPath) {
  const std::size_t dot = outputPath.rfind('.');
  return (dot == std::string::npos ? outputPath : outputPath.substr(0, dot)) + ".LOG";
}

TaskOutcome ConvertTask(const std::string& inputPath, TaskState& state, Host& host, int inputFd) {
  state.outputPath = state.settings.DefOutfile;
  state.logPath = state.logFile.empty() ? LogPathFor(state.outputPath) : state.logFile;
  TaskFiles files;
  TaskOutcome outcome =
      OpenTaskFiles(inputPath, state.outputPath, state.logPath, LogHeader(state.settings.RMVersion),
                    host, files, {inputFd, state.outputFd, state.logFd});
  state.currentSource = DetectSource(inputPath, files.head, state.settings);
  const std::size_t firstTagLine = FirstTagLine(files.head, state.currentSource);
  if (outcome == TASK_DONE) outcome = ConvertReferences(files, firstTagLine, state, host);
  files.log.Close();
  files.output.Close();
  state.status.taskRunning = false;
  host.RepaintStatus(state.status);
  state.abortTask = false;
  return outcome;
}

}  // namespace tagwise
