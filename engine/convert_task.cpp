#include "engine/convert_task.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/reference.h"
#include "engine/reference_check.h"
#include "engine/reference_reader.h"
#include "engine/source_detection.h"
#include "core/sources.h"
#include "engine/task_files.h"
#include "filters/apply_filter.h"

namespace tagwise {

namespace {

// The output and the log are written in blocks of about this many bytes.
constexpr std::size_t GATHER_BLOCK_SIZE = 256 * 1024;

int ProgressPercent(std::uint64_t taken, long long length) {
  if (length <= 0) return 0;
  const std::uint64_t percent = taken * 100 / static_cast<std::uint64_t>(length);
  return percent > 100 ? 100 : static_cast<int>(percent);
}

// The status line " Bytes: 12% - Refs: 345 - Suspect: 6", built in place:
// it is set after every reference, and the text keeps its room.
void SetStatusText(std::string& text, int percent, std::int32_t references, std::int32_t suspects) {
  char digits[16];
  auto appendNumber = [&](long long n) {
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
    text.append(digits, static_cast<std::size_t>(end - digits));
  };
  text.assign(" Bytes: ");
  appendNumber(percent);
  text.append("% - Refs: ");
  appendNumber(references);
  text.append(" - Suspect: ");
  appendNumber(suspects);
}

std::string CannotWrite(const std::string& path) { return "Cannot write to " + path + "."; }

}  // namespace

std::string TaskState::BuildLogHeader(int rmVersion) {
  std::string header = "\r\nTagwise (2.2/RefMan6) log for input file:\r\n";
  header[header.find("RefMan") + 6] = static_cast<char>('6' + rmVersion);
  return header;
}

std::string LogPathFor(const std::string& outputPath) {
  const std::size_t dot = outputPath.rfind('.');
  return (dot == std::string::npos ? outputPath : outputPath.substr(0, dot)) + ".LOG";
}

TaskOutcome ConvertTask(const std::string& inputPath, TaskState& state, Host& host) {
  TaskProgress progress;
  std::int32_t referenceCounter = 1;
  bool setupFailed = false;
  bool outOfMemory = false;
  bool aborted = false;

  state.outputPath = state.settings.DefOutfile;

  // The start of the file: the probe for the first tag line looks at its
  // first PROBE_LENGTH bytes, the choice of the source at more.
  InputFile input;
  std::string head;
  std::size_t firstTagLine = 0;
  if (!input.Open(inputPath)) {
    host.ShowTaskMessage("Cannot read from " + inputPath + ".");
    setupFailed = true;
  } else {
    FileInput headSource(input.fd());
    head.resize(HEAD_LENGTH);
    const long got = headSource.Read(head.data(), HEAD_LENGTH);
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    if (got < 0 || head.size() < PROBE_MIN_LENGTH) {
      setupFailed = true;
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
      // Text of two bytes a character holds no tag line this reader can
      // find: say so rather than log one reference with nothing in it.
      host.ShowTaskMessage("Cannot read from " + inputPath +
                           ": it is UTF-16 text. Save it as plain text or UTF-8 and convert it again.");
      setupFailed = true;
    }
  }
  state.currentSource = DetectSource(inputPath, head, state.settings);
  firstTagLine = FirstTagLine(head, state.currentSource);
  const SourceType source = state.currentSource;

  // The output and the log are opened whether or not the input could be
  // read. Neither may be the input itself: the task would read its own
  // output.
  AppendFile output;
  if (!output.Open(state.outputPath) || (input.fd() >= 0 && input.IsSameFile(output.fd()))) {
    output.Close();
    host.ShowTaskMessage(CannotWrite(state.outputPath));
    setupFailed = true;
  }
  state.logPath = LogPathFor(state.outputPath);
  AppendFile log;
  if (!log.Open(state.logPath) || (input.fd() >= 0 && input.IsSameFile(log.fd()))) {
    log.Close();
    host.ShowTaskMessage(CannotWrite(state.logPath));
    setupFailed = true;
  } else {
    const bool header = log.Write(state.logHeader);
    const bool path = log.Write(inputPath);
    const bool lineEnd = log.Write("\r\n");
    if (!header || !path || !lineEnd) {
      host.ShowTaskMessage(CannotWrite(state.logPath));
      setupFailed = true;
    }
  }

  if (!setupFailed) {
    ++state.stats.FilesProcessed;
    FileInput inputSource(input.fd());
    ReferenceReader reader(inputSource, source, state.readBlockSize, &state.status, &host);
    reader.Prime(std::string_view(head).substr(firstTagLine));
    reader.CountSkipped(firstTagLine);

    // The output and the log gather the texts of several references and
    // write them in blocks. The counts after every reference of a block are
    // kept: when a block cannot be written, the references are written
    // again one at a time, and the task ends after the first one whose
    // write failed, with the counts it had then, just as without gathering.
    // Only two distinct regular files gather: their writes can be cut back,
    // and the order of the texts across the two files does not matter.
    const bool gather = state.gatherWrites && output.IsRegular() && log.IsRegular() && !output.IsSameFile(log.fd());
    output.Gather(gather);
    log.Gather(gather);
    struct CountsAfter {
      ConversionStats stats;
      std::int32_t suspects;
      std::int32_t referenceCounter;
    };
    std::vector<CountsAfter> countsAfter;
    auto flushGathered = [&] {
      const bool logWritten = log.Flush();
      const bool outputWritten = logWritten && output.Flush();
      if (outputWritten) {
        log.DiscardPending();
        output.DiscardPending();
        countsAfter.clear();
        return;
      }
      // Neither file may keep any of the block before it is written again;
      // a log that cannot be cut back keeps its entries, which are then not
      // written twice.
      const bool logKept = logWritten && !log.TakeBackFlush();
      // Each reference as FinishReference writes it: its log entry, then its
      // record; the remaining writes of a reference are still made.
      for (std::size_t i = 0; i < countsAfter.size(); ++i) {
        if (!logKept && !log.WritePendingReference(i)) {
          progress.logWriteFailed = true;
          progress.lastWriteError = log.LastError();
        }
        if (!output.WritePendingReference(i)) {
          progress.outputWriteFailed = true;
          progress.lastWriteError = output.LastError();
        }
        if (progress.logWriteFailed || progress.outputWriteFailed) {
          state.stats = countsAfter[i].stats;
          progress.suspects = countsAfter[i].suspects;
          referenceCounter = countsAfter[i].referenceCounter;
          break;
        }
      }
      log.DiscardPending();
      output.DiscardPending();
      countsAfter.clear();
    };

    Reference ref;
    std::string field;
    std::string scratch;
    std::string statusText;
    long readResult = static_cast<long>(head.size());
    while (readResult != READ_END_OF_INPUT) {
      ++referenceCounter;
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

      progress.ordinal = referenceCounter - 1;
      FinishReference(ref, progress, state.settings.ErrorAuthor != 0, output, log, state.stats,
                      scratch);
      if (gather) {
        output.EndReference();
        log.EndReference();
        countsAfter.push_back({state.stats, progress.suspects, referenceCounter});
        // A block is written when it is large enough and before the task can
        // end: at the end of the input, when memory ran out or when it is
        // to stop.
        if (output.PendingBytes() + log.PendingBytes() >= GATHER_BLOCK_SIZE ||
            readResult == READ_END_OF_INPUT || outOfMemory || state.abortTask) {
          flushGathered();
        }
      }

      if (progress.outputWriteFailed || progress.logWriteFailed) {
        host.ShowTaskMessage(progress.lastWriteError == ENOSPC
                                 ? "Disk full.\nCannot write output or log file."
                                 : "Invalid file handle\nCannot write output or log file.");
        break;
      }
      if (outOfMemory) {
        host.ShowTaskMessage("Windows is out of memory");
        break;
      }
      if (state.abortTask) {
        aborted = true;
        break;
      }
      SetStatusText(state.status.statusText, ProgressPercent(reader.BytesTaken(), input.Length()),
                    referenceCounter - 1, progress.suspects);
      host.RepaintStatus(state.status);
    }

    // Nothing is left gathered here: the last reference's block was
    // written. The report goes straight to the log.
    flushGathered();
    output.Gather(false);
    log.Gather(false);

    const std::int32_t referencesRead = referenceCounter - 1;
    if (state.settings.Notify != 0) {
      // The report is written without checking: the task is over either way.
      std::string report = std::to_string(referencesRead) + " Reference(s) were converted with " +
                           FilterReportName(source);
      report += "Output went to " + state.outputPath + "\r\n";
      if (progress.suspects > 0) {
        report += std::to_string(progress.suspects) + " suspect reference(s) were detected\r\n";
      }
      (void)log.Write(report);
    }
    state.stats.ReferencesDetected += referencesRead;
  }

  log.Close();
  output.Close();
  state.status.statusText.clear();
  host.RepaintStatus(state.status);
  state.abortTask = false;

  if (setupFailed) return TASK_SETUP_FAILED;
  if (progress.outputWriteFailed || progress.logWriteFailed) return TASK_WRITE_FAILED;
  if (outOfMemory) return TASK_NO_MEMORY;
  return aborted ? TASK_ABORTED : TASK_DONE;
}

}  // namespace tagwise
