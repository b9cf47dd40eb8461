#include "engine/convert_task.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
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

// The report that ends a task's log section when the Notify setting is on:
// one write per line, so that on a full disk the lines that fit are kept
// whole. It is written without checking: the task is over either way.
void WriteReport(AppendFile& log, std::int32_t referencesRead, SourceType source,
                 const std::string& outputPath, std::int32_t suspects) {
  (void)log.Write(std::to_string(referencesRead) + " Reference(s) were converted with " +
                  std::string(FilterReportName(source)));
  (void)log.Write("Output went to " + outputPath + "\r\n");
  if (suspects > 0) {
    (void)log.Write(std::to_string(suspects) + " suspect reference(s) were detected\r\n");
  }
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

// Reads one reference and finishes it (FinishReference). Returns false when
// the reference was left out: a read of the input failed or was given up
// in its middle, or memory ran out (outOfMemory is then set); the counts
// and what was gathered of it are then as they were before it.
bool ConvertOneReference(ReferenceReader& reader, std::string& field, Reference& ref,
                         TaskState& state, TaskProgress& progress, GatheredWrites& writes,
                         std::string& scratch, long& readResult, bool& outOfMemory, Host& host) {
  const ConversionStats statsBefore = state.stats;
  const std::int32_t suspectsBefore = progress.suspects;
  try {
    readResult = ReadOneReference(reader, field, ref, state.currentSource, state, progress,
                                  outOfMemory, host);
    // A reference whose rest could not be read is not whole: neither its
    // record nor its entry is written.
    const bool cut = readResult == READ_END_OF_INPUT && reader.ReadError() != 0 &&
                     !reader.LastFieldEndedReference();
    if (!cut) {
      FinishReference(ref, progress, state.settings.ErrorAuthor != 0, writes.Output(), writes.Log(),
                      state.stats, scratch);
      return true;
    }
  } catch (const std::bad_alloc&) {
    // Outside the filters, which take their own back: the reader or the
    // writing of this reference. The task ends after the whole references
    // before it.
    outOfMemory = true;
    readResult = READ_END_OF_INPUT;
  }
  ref = Reference{};
  progress.conversionError = false;
  state.stats = statsBefore;
  progress.suspects = suspectsBefore;
  writes.DropUnfinished();
  return false;
}

// Reads the references of the opened input after its first tag line and
// writes each to the output or the log, until the input ends, a read or
// a write fails, memory runs out or the task is to stop.
TaskOutcome ConvertReferences(const std::string& inputPath, TaskFiles& files,
                              std::size_t firstTagLine, TaskState& state, Host& host) {
  ++state.stats.FilesProcessed;
  const SourceType source = state.currentSource;
  const std::function<bool()> stop = [&host] { return host.StopRequested(); };
  FileInput fileInput(files.input.fd(), &stop);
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
    progress.ordinal = referenceCounter - 1;
    const bool whole = ConvertOneReference(reader, field, ref, state, progress, writes, scratch,
                                           readResult, outOfMemory, host);
    if (!whole) --referenceCounter;
    if (writes.On()) {
      if (whole) writes.EndReference({state.stats, progress.suspects, referenceCounter});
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
    // The references read before a failed read are all delivered first: the
    // failure counts where the input ends.
    const int readError = readResult == READ_END_OF_INPUT ? reader.ReadError() : 0;
    if (readError == EINTR) {
      outcome = TASK_ABORTED;  // a stop request: no message
      break;
    }
    if (readError != 0) {
      host.ShowTaskFailure("Cannot read from " + inputPath + ".", readError);
      outcome = TASK_READ_FAILED;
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

  state.referencesRead = referenceCounter - 1;
  if (state.settings.Notify != 0) {
    // Nothing is left gathered here: the last reference's block was
    // written. The report goes straight to the log.
    writes.End();
    WriteReport(files.log, state.referencesRead, source, state.outputPath, progress.suspects);
  }
  state.stats.ReferencesDetected += state.referencesRead;
  return outcome;
}

}  // namespace

std::string LogPathFor(const std::string& outputPath) {
  const std::size_t slash = outputPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = outputPath.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  return (hasExtension ? outputPath.substr(0, dot) : outputPath) + ".LOG";
}

TaskOutcome ConvertTask(const std::string& inputPath, TaskState& state, Host& host, int inputFd) {
  state.outputPath = state.settings.DefOutfile;
  state.logPath = state.logFile.empty() ? LogPathFor(state.outputPath) : state.logFile;
  state.referencesRead = 0;
  TaskFiles files;
  TaskOutcome outcome;
  try {
    outcome = OpenTaskFiles(inputPath, state.outputPath, state.logPath,
                            LogHeader(state.settings.RMVersion), state.waitForFiles, host, files,
                            {inputFd, state.outputFd, state.logFd});
    state.currentSource = DetectSource(inputPath, files.head, state.settings);
    const std::size_t firstTagLine = FirstTagLine(files.head, state.currentSource);
    if (outcome == TASK_DONE)
      outcome = ConvertReferences(inputPath, files, firstTagLine, state, host);
  } catch (const std::bad_alloc&) {
    // Memory ran out around the references (they take it back themselves):
    // whatever the files hold is whole.
    host.ShowTaskMessage("Windows is out of memory");
    outcome = TASK_NO_MEMORY;
  }
  files.log.Close();
  files.output.Close();
  state.status.taskRunning = false;
  host.RepaintStatus(state.status);
  state.abortTask = false;
  return outcome;
}

}  // namespace tagwise
