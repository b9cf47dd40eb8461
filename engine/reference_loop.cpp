#include "engine/reference_loop.h"

#include <cerrno>
#include <new>
#include <string_view>

#include "core/file_identity.h"
#include "core/sources.h"
#include "engine/file_names.h"
#include "engine/gathered_writes.h"
#include "engine/task_failure.h"
#include "filters/apply_filter.h"

namespace tagwise {

namespace {

int ProgressPercent(std::uint64_t taken, long long length) {
  if (length <= 0) return 0;
  const std::uint64_t percent = taken * 100 / static_cast<std::uint64_t>(length);
  return percent > 100 ? 100 : static_cast<int>(percent);
}

}  // namespace

ReferenceLoop::ReferenceLoop(RunningTask& task, std::size_t firstTagLine)
    : task_(task),
      state_(task.state),
      stop_([&host = task.host] { return host.StopRequested(); }),
      stopWaiting_([&host = task.host] { return host.StopWaitingForInput(); }),
      fileInput_(task.files.input.fd(), &stop_, &stopWaiting_, task.files.input.WaitsForWriter()),
      input_(fileInput_, task.state.status, task.host),
      taskInput_(input_, task.files.head, task.files.compressedHead, task.report.source,
                 firstTagLine, task.state.options.jobs, task.state.options.parallelBlockSize),
      reader_(taskInput_.Source(), task.report.source, task.state.options.readBlockSize),
      output_(task, referenceCounter_),
      readResult_(static_cast<long>(task.files.head.size())) {
  reader_.Prime(taskInput_.Primed());
  BeginTally();
  reader_.CountSkipped(firstTagLine);
  // An XML export may hold no record (an update file that only deletes):
  // then no reference is read, and a failure of the file still counts.
  if (taskInput_.HoldsNoText()) readResult_ = READ_END_OF_INPUT;
  state_.status.taskRunning = true;
  state_.status.task = {};
}

void ReferenceLoop::Next() {
  ++referenceCounter_;
  progress_.ordinal = referenceCounter_ - 1;
  const std::int32_t writtenBefore = state_.stats.ReferencesWritten;
  const bool whole = ConvertReference();
  if (!whole) --referenceCounter_;
  if (state_.stats.ReferencesWritten > writtenBefore) state_.series.RecordWritten();
  Commit(whole);
}

long ReferenceLoop::ReadFields() {
  long readResult;
  do {
    readResult = reader_.ReadReference(field_);
    if (reader_.FieldWasCut()) ref_.tooLong = true;
    const FilterResult result = ApplyFilter(field_, ref_, task_.report.source, state_.settings);
    if (result == FILTER_ERROR && readResult != READ_END_OF_REFERENCE) {
      progress_.conversionError = true;
    } else if (result == FILTER_NO_MEMORY) {
      outOfMemory_ = true;
    }
    task_.host.PumpMessage();
  } while (readResult > 0);
  return readResult;
}

void BeginTaskTally(RunningTask& task) {
  // References without a "DB" line are counted under the database their
  // source names: PubMed for today's PubMed exports, the service for the
  // older sources; the exports of today name theirs in each record.
  const SourceType source = task.report.source;
  std::string_view unnamed;
  if (source == SRC_MEDLINE) {
    unnamed = "PubMed";
  } else if (source != SRC_RIS && source != SRC_WOS && source != SRC_OVID) {
    for (const SourceInfo& info : SOURCES) {
      if (info.source == source) unnamed = info.name;
    }
  }
  std::string audit;
  if (task.state.settings.SkipDuplicates != 0) {
    const RunOptions& options = task.state.options;
    if (!options.duplicatesAudit.empty()) {
      audit = options.duplicatesAudit;
    } else if (options.logFd < 0) {
      // Beside the log of the output's first piece, so that the pieces of
      // a split output share one audit.
      audit = AuditPathBesideLog(TaskLogPath(
          task.state.series.Base().empty() ? task.state.outputPath : task.state.series.Base(),
          options.logFile));
    }
    // A file of the task's own is never written over by the audit.
    const std::string* const own[] = {&task.inputPath, &task.state.outputPath, &task.state.logPath};
    for (const std::string* path : own) {
      if (!audit.empty() && (audit == *path || SameFile(audit, *path))) {
        task.host.ShowTaskFailure(CannotWrite(audit));
        audit.clear();
      }
    }
  }
  task.state.tally.BeginTask(task.inputPath, unnamed, std::move(audit));
}

void CommitTaskTally(RunningTask& task) {
  const bool hadError = task.state.tally.AuditError() != 0;
  // The audit's own failure is shown once, in the order it happened beside
  // a failed write of the output or the log: its rows are those of the
  // references whose records went in, whether written in blocks or not.
  if (!task.state.tally.Commit() && !hadError) {
    task.host.ShowTaskFailure(
        CannotWrite(task.state.tally.AuditPath(), task.state.tally.AuditError()));
  }
}

void CommitGathered(RunningTask& task, GatheredWrites& writes, TaskProgress& progress,
                    std::int32_t& referenceCounter, bool whole, bool ending) {
  TaskState& state = task.state;
  if (whole) {
    writes.EndReference({state.stats, progress.suspects, referenceCounter, state.tally.Mark()});
  }
  if (!writes.BlockFull() && !ending && !state.abortTask && !state.series.Full()) return;
  if (const std::optional<TaskCounts> kept = writes.Flush(progress)) {
    state.stats = kept->stats;
    progress.suspects = kept->suspects;
    referenceCounter = kept->referenceCounter;
    state.tally.RollBack(kept->tallyMark);
  }
  CommitTaskTally(task);
}

std::optional<TaskOutcome> WriteOrMemoryStop(const TaskProgress& progress, bool outOfMemory,
                                             Host& host) {
  if (progress.outputWriteFailed || progress.logWriteFailed) {
    host.ShowTaskFailure({FAILED_WRITE_REFERENCES, {}, progress.lastWriteError, {}});
    return TASK_WRITE_FAILED;
  }
  if (outOfMemory) {
    host.ShowTaskFailure({FAILED_MEMORY, {}, 0, {}});
    return TASK_NO_MEMORY;
  }
  return std::nullopt;
}

void ReferenceLoop::BeginTally() { BeginTaskTally(task_); }

void ReferenceLoop::CommitTally() { CommitTaskTally(task_); }

bool ReferenceLoop::ConvertReference() {
  const ConversionStats statsBefore = state_.stats;
  const std::size_t tallyBefore = state_.tally.Mark();
  const std::int32_t suspectsBefore = progress_.suspects;
  GatheredWrites& writes = output_.Writes();
  try {
    readResult_ = ReadFields();
    // A reference whose rest could not be read is not whole: neither its
    // record nor its entry is written.
    const bool cut = readResult_ == READ_END_OF_INPUT && reader_.ReadError() != 0 &&
                     !reader_.LastFieldEndedReference();
    if (!cut) {
      // Today's managers take a reference that can be cited without all
      // of Reference Manager's fields; what it lacks is in the log.
      const IncompleteReferences incomplete = state_.settings.RMVersion == RM_VERSION_TODAY
                                                  ? IncompleteReferences::WrittenWhenCitable
                                                  : IncompleteReferences::Withheld;
      FinishReference(ref_, progress_, {state_.settings.ErrorAuthor != 0, incomplete},
                      {writes.Output(), writes.Log(), output_.Duplicates(), &state_.tally},
                      state_.stats, scratch_);
      return true;
    }
  } catch (const std::bad_alloc&) {
    // Outside the filters, which take their own back: the reader or the
    // writing of this reference. The task ends after the whole references
    // before it.
    outOfMemory_ = true;
    readResult_ = READ_END_OF_INPUT;
  }
  ref_ = Reference{};
  progress_.conversionError = false;
  state_.stats = statsBefore;
  state_.tally.RollBack(tallyBefore);
  progress_.suspects = suspectsBefore;
  writes.DropUnfinished();
  return false;
}

void ReferenceLoop::Commit(bool whole) {
  GatheredWrites& writes = output_.Writes();
  if (!writes.On()) {
    CommitTally();
    return;
  }
  CommitGathered(task_, writes, progress_, referenceCounter_, whole, InputEnded() || outOfMemory_);
}

std::optional<TaskOutcome> ReferenceLoop::StopReason() {
  Host& host = task_.host;
  if (const std::optional<TaskOutcome> stop = WriteOrMemoryStop(progress_, outOfMemory_, host)) {
    return stop;
  }
  // The references read before a failed read are all delivered first: the
  // failure counts where the input ends.
  const int readError = !InputEnded()              ? 0
                        : taskInput_.HoldsNoText() ? taskInput_.Source().Error()
                                                   : reader_.ReadError();
  if (readError == EINTR) return TASK_ABORTED;  // a stop request: no message
  if (readError != 0) {
    // A file that is not what it says it is (damaged XML or gzip) is named
    // with what is wrong and where.
    host.ShowTaskFailure(
        {FAILED_READ, task_.inputPath, readError, taskInput_.Source().ErrorText()});
    return TASK_READ_FAILED;
  }
  if (state_.abortTask) return TASK_ABORTED;
  return std::nullopt;
}

void ReferenceLoop::ShowProgress() {
  state_.status.task = {
      ProgressPercent(taskInput_.FileBytesTaken(reader_.BytesTaken()), task_.files.input.Length()),
      referenceCounter_ - 1, progress_.suspects};
  task_.host.RepaintStatus(state_.status);
}

bool ReferenceLoop::NextPieceWhenFull() {
  // A full piece ends its section; the next reference goes to the next
  // piece. The last reference of the input leaves no empty piece behind.
  if (!state_.series.Full() || InputEnded()) return true;
  return output_.NextPiece(referenceCounter_, progress_);
}

std::int32_t ReferenceLoop::End(bool stopped) {
  // Nothing is left gathered here: the last reference's block was written.
  // The citations that a PubMed update file deletes, and the report, go
  // straight to the log.
  output_.Writes().End();
  for (const std::string& pmid : taskInput_.DeletedPmids()) {
    (void)task_.files.log.Write("Deleted citation: PMID " + pmid + "\r\n");
  }
  output_.EndSection(referenceCounter_, progress_, stopped);
  CommitTally();
  return referenceCounter_ - 1;
}

}  // namespace tagwise
