#include "cli/convert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/console_host.h"
#include "cli/convert_options.h"
#include "cli/each_output.h"
#include "cli/run_summary.h"
#include "cli/side_by_side.h"
#include "cli/terminal_text.h"
#include "core/file_identity.h"
#include "engine/convert_task.h"
#include "engine/duplicate_audit.h"
#include "engine/file_names.h"
#include "engine/gzip_input.h"
#include "engine/parallel_convert.h"
#include "engine/source_detection.h"
#include "engine/task_setup.h"
#include "settings/settings_store.h"

namespace tagwise {

namespace {

constexpr int EXIT_TASK_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;

// Deletes the files of paths in their order (a log before its output, as
// the window does when the user chooses to overwrite). A file that does not
// exist is no error; one of the input files is never deleted.
bool DeleteOldFiles(const std::vector<std::string>& paths, const std::vector<FileIdentity>& inputs,
                    bool wait, Host& host) {
  for (const std::string& path : paths) {
    const DeleteResult result = DeleteUnlessHeld(path, inputs, wait);
    if (result == DELETE_INTERRUPTED) return false;  // Ctrl-C during --wait: no message
    if (!DeleteFailed(result)) continue;
    const int error = errno;
    host.ShowTaskFailure({FAILED_OVERWRITE, path, error,
                          result == DELETE_HELD     ? "it is one of the input files"
                          : result == DELETE_LOCKED ? "it is being written by another conversion"
                                                    : ""});
    return false;
  }
  return true;
}

// Whether every input can be opened for reading, checked before an
// overwrite deletes anything: a mistyped name must not cost the old output.
// A FIFO is not opened here, which would wait for its writer.
bool InputsReadable(const std::vector<std::string>& inputs, Host& host) {
  for (const std::string& input : inputs) {
    if (input == "-") continue;  // standard input
    struct stat info {};
    const bool found = ::stat(input.c_str(), &info) == 0;
    if (found && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
      host.ShowTaskFailure({FAILED_READ, input, 0, "not a file"});
      return false;
    }
    if (!found || S_ISDIR(info.st_mode) || ::access(input.c_str(), R_OK) != 0) {
      const int error = found && S_ISDIR(info.st_mode) ? EISDIR : errno;
      host.ShowTaskFailure(CannotRead(input, error));
      return false;
    }
  }
  return true;
}

// Reads the settings file; each key that fell back to its default is named
// on standard error. Returns false when the file is refused.
bool ReadSettingsFile(const std::string& path, Settings& settings) {
  SettingsProblems problems;
  settings = ReadSettings(path, &problems);
  const std::string shown = ::isatty(STDERR_FILENO) == 1 ? EscapeControls(path) : path;
  for (const std::string& line : SettingsProblemLines(problems, shown)) {
    std::fprintf(stderr, "tagwise-convert: %s\n", line.c_str());
  }
  return !problems.tooLarge;
}

// The files that the tasks of a run wrote, each once (the pieces of a split
// output), in the order they were first written.
struct RunFiles {
  std::vector<std::string> outputs;
  std::vector<std::string> logs;

  void Add(const std::vector<std::string>& taskOutputs, const std::vector<std::string>& taskLogs) {
    AddOnce(outputs, outputsSeen_, taskOutputs);
    AddOnce(logs, logsSeen_, taskLogs);
  }

 private:
  // A run of many files looks each up in a set, not in the list.
  static void AddOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                      const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      if (seen.insert(path).second) list.push_back(path);
    }
  }

  std::unordered_set<std::string> outputsSeen_, logsSeen_;
};

// Prints one line per file of paths, each after label; many files (the
// pieces of a split output) as the first, a count and the last.
template <typename Shown>
void PrintFiles(std::FILE* out, const char* label, const std::vector<std::string>& paths,
                const Shown& shown) {
  constexpr std::size_t LISTED = 4;
  if (paths.size() <= LISTED) {
    for (const std::string& path : paths) std::fprintf(out, "%s%s\n", label, shown(path).c_str());
    return;
  }
  std::fprintf(out, "%s%s\n", label, shown(paths.front()).c_str());
  std::fprintf(out, "%s... %zu more, the last %s\n", label, paths.size() - 1,
               shown(paths.back()).c_str());
}

// Prints the summary to out; false when it cannot take it (a closed pipe),
// which is then said on standard error.
bool PrintSummary(std::FILE* out, const TaskState& state, const ConvertOptions& options,
                  const RunFiles& written) {
  const bool terminal = ::isatty(::fileno(out)) == 1;
  auto shown = [terminal](const std::string& text) {
    return terminal ? EscapeControls(text) : text;
  };
  const ConversionStats& s = state.stats;
  std::fprintf(out, "Files processed:          %d\n", s.FilesProcessed);
  std::fprintf(out, "References detected:      %d\n", s.ReferencesDetected);
  std::fprintf(out, "References not converted: %d\n", s.ReferencesNotConverted);
  std::fprintf(out, "Warnings:                 %d\n", s.Warnings);
  std::fprintf(out, "Errors:                   %d\n", s.Errors);
  if (state.settings.SkipDuplicates != 0 || s.DuplicatesSkipped != 0) {
    std::fprintf(out, "Duplicates skipped:       %d\n", s.DuplicatesSkipped);
  }
  // Every file of the run; a run that opened none names the files it meant
  // to write.
  const std::vector<std::string> meantOutputs{state.outputPath}, meantLogs{state.logPath};
  const std::vector<std::string>& outputs =
      written.outputs.empty() ? meantOutputs : written.outputs;
  const std::vector<std::string>& logs = written.logs.empty() ? meantLogs : written.logs;
  if (options.each) {
    std::fprintf(out, "Output files: one per input, %s%s\n",
                 options.outputDir ? "in " : "beside it",
                 options.outputDir ? shown(*options.outputDir).c_str() : "");
  } else {
    if (options.OutputOnStdout()) {
      std::fprintf(out, "Output file: standard output\n");
    } else {
      PrintFiles(out, "Output file: ", outputs, shown);
    }
  }
  if (options.LogOnStdout() || options.LogOnStderr()) {
    std::fprintf(out, "Log file:    %s\n",
                 options.LogOnStdout() ? "standard output" : "standard error");
  } else if (options.each && !options.log) {
    std::fprintf(out, "Log files:   beside the outputs\n");
  } else {
    PrintFiles(out, "Log file:    ", logs, shown);
  }
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return true;
  std::fprintf(stderr, "tagwise-convert: Cannot write to standard %s: %s.\n",
               out == stdout ? "output" : "error", std::strerror(errno));
  return false;
}

// An input of the run that no task read: after a stop, or when the files
// its task was to write first could not be emptied.
TaskSummary NotStarted(const std::string& input) { return {input, TASK_SETUP_FAILED, {}, {}, {}}; }

// Points the tasks' output and log at the standard streams or at the log
// file that the options name.
void SetStreams(const ConvertOptions& options, TaskState& state) {
  RunOptions& run = state.options;
  if (options.OutputOnStdout()) run.outputFd = STDOUT_FILENO;
  if (options.LogOnStdout()) {
    run.logFd = STDOUT_FILENO;
    run.logFile = "standard output";
  } else if (options.LogOnStderr()) {
    run.logFd = STDERR_FILENO;
    run.logFile = "standard error";
  } else if (options.log) {
    run.logFile = *options.log;
  }
  if (options.duplicatesAudit) run.duplicatesAudit = *options.duplicatesAudit;
}

// The audit file of the duplicates that the run writes before its first
// task, when it is one file (--duplicates-audit, or beside the one log);
// empty when each output has its own or there is none.
std::string RunAudit(const ConvertOptions& options, const std::string& outputPath) {
  if (options.duplicatesAudit) return *options.duplicatesAudit;
  const std::optional<std::string> sharedLog = options.SharedLog();
  if (sharedLog) return sharedLog->empty() ? std::string() : AuditPathBesideLog(*sharedLog);
  if (options.each) return {};
  return AuditPathBesideLog(LogPathFor(outputPath));
}

// Whether the audit file named on the command line is none of the run's
// other files: an input, the output, its log or a piece of it. Appending
// rows to one of them would change it.
bool AuditClashes(const ConvertOptions& options, const std::string& outputPath) {
  if (!options.duplicatesAudit) return false;
  const std::string& audit = *options.duplicatesAudit;
  std::vector<std::string> others = options.files;
  if (!options.OutputOnStdout() && !options.each) {
    const std::vector<std::string> files = OutputFiles(outputPath, !options.SharedLog(), true);
    others.insert(others.end(), files.begin(), files.end());
  }
  if (const std::optional<std::string> log = options.SharedLog(); log && !log->empty()) {
    others.push_back(*log);
  }
  for (const std::string& other : others) {
    if (other == audit || SameFile(other, audit)) return true;
  }
  return false;
}

// The files deleted before the first task: the one output and its log at
// --overwrite (with --split, every piece), the shared log of --each unless
// it is appended to. (The output of each input, and its own log, go just
// before its task.)
std::vector<std::string> FilesToDeleteFirst(const ConvertOptions& options,
                                            const std::string& outputPath) {
  std::vector<std::string> paths;
  const std::optional<std::string> sharedLog = options.SharedLog();
  if (options.overwrite && !options.each) {
    if (sharedLog && !sharedLog->empty()) paths.push_back(*sharedLog);
    if (!options.OutputOnStdout()) {
      const std::vector<std::string> files =
          OutputFiles(outputPath, !sharedLog, options.split.has_value());
      paths.insert(paths.end(), files.begin(), files.end());
    } else if (!sharedLog) {
      paths.push_back(LogPathFor(outputPath));
    }
  }
  if (options.each && !options.append && sharedLog && !sharedLog->empty()) {
    paths.push_back(*sharedLog);
  }
  return paths;
}

// The tasks of a run, one per input with --each, one per input into the
// one output without it, and what they did: each task makes its files
// ready and converts its input, then the run takes in what it did, in
// input order, for the summaries.
class RunOfInputs : public RunTasks {
 public:
  // All must outlive the run.
  RunOfInputs(const ConvertOptions& options, const std::vector<EachTask>& tasks,
              const std::vector<FileIdentity>& inputIdentities, const TaskState& state)
      : options_(options),
        tasks_(tasks),
        inputIdentities_(inputIdentities),
        settings_(state.settings),
        blockSize_(state.options.parallelBlockSize) {}

  std::size_t Count() const { return options_.each ? tasks_.size() : options_.files.size(); }
  const std::string& InputOf(std::size_t i) const {
    return options_.each ? tasks_[i].input : options_.files[i];
  }

  TaskResult Run(std::size_t i, TaskState& state, Host& host) override {
    TaskResult result;
    const std::string& input = InputOf(i);
    // An input of its own output that cannot be read leaves no empty output
    // and no log behind.
    if (options_.each && input != "-" && !InputsReadable({input}, host)) return result;
    if (options_.each) {
      const EachTask& task = tasks_[i];
      state.settings.DefOutfile = task.output;
      // Each output starts empty, with its own log; an input that cannot be
      // read keeps what they hold.
      // (The input can be read: it was looked at above.)
      std::vector<std::string> startEmpty =
          OutputFiles(task.output, !options_.SharedLog(), options_.split.has_value());
      // So does the audit of its duplicates beside its own log.
      if (state.settings.SkipDuplicates != 0 && !options_.duplicatesAudit &&
          !options_.SharedLog()) {
        startEmpty.push_back(AuditPathBesideLog(LogPathFor(task.output)));
      }
      if (!options_.append && input != "-" &&
          !DeleteOldFiles(startEmpty, inputIdentities_, options_.wait, host)) {
        return result;
      }
    }
    result.began = true;
    result.report = ConvertTask(input, state, host, input == "-" ? STDIN_FILENO : -1);
    return result;
  }

  bool Take(std::size_t i, const TaskResult& result, Host& host) override {
    const std::string& input = InputOf(i);
    if (!result.began) {
      failed_ = true;
      if (options_.summaryJson) summaries_.push_back(NotStarted(input));
      return true;
    }
    const TaskReport& report = result.report;
    const TaskOutcome outcome = report.outcome;
    written_.Add(report.outputs, report.logs);
    if (options_.summaryJson) {
      summaries_.push_back({input, outcome, result.counts, report.outputs, report.logs});
    }
    if (outcome != TASK_DONE && outcome != TASK_ABORTED) failed_ = true;
    // After a failed write the files are full or broken (or the reader of
    // the output has gone): a later file would leave a gap in the output
    // behind the references that were lost.
    if (outcome == TASK_WRITE_FAILED) {
      if (!stop_) stop_ = Stop{i, report.referencesRead};
      return false;
    }
    // The engine fails a file too short to hold a reference without a
    // message; the command line says why it converted nothing.
    if (outcome == TASK_TOO_SHORT) {
      host.ShowTaskMessage(input + " holds no reference: it is shorter than " +
                           std::to_string(INPUT_MIN_LENGTH) + " bytes.");
    }
    return true;
  }

  // Whether the input of task i may be converted by workers: a file large
  // enough that is not read in a way of its own, or what is no file (a
  // FIFO, whose length is not known). Only a guess of which tasks share
  // the cores: what the task writes is the same either way.
  bool UsesWorkers(std::size_t i) override {
    const std::string& input = InputOf(i);
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) return false;  // the task says why
    if (!S_ISREG(info.st_mode)) return !S_ISDIR(info.st_mode);
    if (!LargeEnoughForWorkers(info.st_size, blockSize_)) return false;
    // The head as the task reads it, for its source.
    constexpr std::size_t HEAD = 16384;
    std::string head(HEAD, '\0');
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return WorkersRead(DetectSource(input, head, settings_), IsGzip(head));
  }

  // The inputs from begun on, which no task read, in the summary too, so
  // that its counts per file or database miss none; and the message of a
  // run that a failed write stopped before the inputs behind it.
  void EndRun(std::size_t begun, Host& host) {
    if (options_.summaryJson) {
      for (std::size_t i = begun; i < Count(); ++i) summaries_.push_back(NotStarted(InputOf(i)));
    }
    if (!stop_ || begun >= Count()) return;
    const std::string stopped = "The run stopped at reference " +
                                std::to_string(stop_->referencesRead) + " of " +
                                InputOf(stop_->task) + "; the files after ";
    // Beside the task that failed, later ones may have begun and run to
    // their end.
    host.ShowTaskMessage(stopped + (begun == stop_->task + 1 ? "it" : InputOf(begun - 1)) +
                         " were not converted.");
  }

  bool Failed() const { return failed_; }
  const RunFiles& Written() const { return written_; }
  const std::vector<TaskSummary>& Summaries() const { return summaries_; }

 private:
  // Where a failed write stopped the run.
  struct Stop {
    std::size_t task;
    std::int32_t referencesRead;
  };

  const ConvertOptions& options_;
  const std::vector<EachTask>& tasks_;
  const std::vector<FileIdentity>& inputIdentities_;
  const Settings& settings_;
  const std::size_t blockSize_;
  bool failed_ = false;
  RunFiles written_;
  // Each task's share is kept only for the machine-readable summary, so that
  // a run of many files keeps no more than the files it wrote.
  std::vector<TaskSummary> summaries_;
  std::optional<Stop> stop_;
};

}  // namespace

int RunConvertCommand(int argc, char** argv, const ClosedStreams& closed) {
  CLI::App app{
      "Converts MEDLINE-type reference exports into RIS import files.\n"
      "One task per FILE, in order; the references are appended to the output file\n"
      "and every suspect reference is listed in the log beside it.",
      "tagwise-convert"};
  ConvertOptions options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return EXIT_USAGE;
  }
  if (const std::string problem = UsageProblem(options); !problem.empty()) {
    std::fprintf(stderr, "tagwise-convert: %s\n", problem.c_str());
    return EXIT_USAGE;
  }
  if (const std::string problem = ClosedStreamProblem(options, closed); !problem.empty()) {
    std::fprintf(stderr, "tagwise-convert: %s\n", problem.c_str());
    return EXIT_TASK_FAILED;
  }

  Settings settings;
  if (!ReadSettingsFile(options.config ? *options.config : DefaultSettingsPath(), settings) &&
      options.config) {
    return EXIT_USAGE;
  }
  if (!ApplyOptions(options, settings)) return EXIT_USAGE;
  TaskState state = MakeTaskState(settings);
  state.options.waitForFiles = options.wait;
  state.options.jobs = options.jobs ? *options.jobs : AvailableCores();
  if (options.blockSize) state.options.parallelBlockSize = *options.blockSize;
  SetStreams(options, state);
  if (options.split) state.series.SetLimit(*options.split);

  // With --each, the files of each task; without, every input goes to the
  // one output, and the inputs are the tasks.
  // No file that a task writes may be read by a later one, nor be written
  // by two of them; the summary is none of them.
  RunWrites writes{options.split.has_value(), {}};
  if (options.summaryJson && !options.SummaryJsonOnStdout()) writes.summary = *options.summaryJson;
  std::vector<EachTask> tasks;
  std::string problem;
  if (options.each) {
    tasks = PlanEachTasks(options.files, options.outputDir.value_or(""), options.SharedLog(),
                          problem, writes);
  } else {
    problem = OneOutputProblem(options.files, options.OutputOnStdout() ? "" : settings.DefOutfile,
                               options.SharedLog(), writes);
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "tagwise-convert: %s\n", problem.c_str());
    return EXIT_USAGE;
  }
  const std::size_t taskCount = options.each ? tasks.size() : options.files.size();

  if (AuditClashes(options, settings.DefOutfile)) {
    std::fprintf(stderr,
                 "tagwise-convert: --duplicates-audit %s is an input, the output, a log or a "
                 "piece of the output of this run.\n",
                 options.duplicatesAudit->c_str());
    return EXIT_USAGE;
  }

  ConsoleHost::InstallSignalHandlers();
  ConsoleHost host(state, stderr,
                   !options.quiet && !options.LogOnStderr() && ::isatty(STDERR_FILENO) == 1);
  std::vector<std::string> deletedFirst = FilesToDeleteFirst(options, settings.DefOutfile);
  // The audit of the duplicates goes with the output it describes.
  if (options.overwrite && !options.each && settings.SkipDuplicates != 0) {
    if (const std::string audit = RunAudit(options, settings.DefOutfile); !audit.empty()) {
      deletedFirst.push_back(audit);
    }
  }
  // No input is ever deleted, by any of its names.
  const std::vector<FileIdentity> inputIdentities = IdentitiesOf(options.files);
  if ((options.overwrite && !InputsReadable(options.files, host)) ||
      !DeleteOldFiles(deletedFirst, inputIdentities, options.wait, host)) {
    return ConsoleHost::Interrupted() ? EXIT_INTERRUPTED : EXIT_TASK_FAILED;
  }
  RunOfInputs run(options, tasks, inputIdentities, state);
  std::size_t begun = 0;  // the tasks begun, in order
  // Tasks of outputs of their own run side by side where nothing else is
  // shared between them: no duplicates skipped across them, no log of
  // every task. Their files, messages and summaries are those of tasks
  // one after another.
  const bool sideBySide = options.each && taskCount > 1 && state.options.jobs > 1 &&
                          settings.SkipDuplicates == 0 && !options.SharedLog();
  std::optional<std::size_t> begunBeside;
  if (sideBySide) begunBeside = RunSideBySide(run, taskCount, state.options.jobs, state, host);
  if (begunBeside) {
    begun = *begunBeside;
  } else {
    for (std::size_t i = 0; i < taskCount; ++i) {
      if (ConsoleHost::Interrupted()) break;
      begun = i + 1;
      const ConversionStats before = state.stats;
      TaskResult result = run.Run(i, state, host);
      result.counts = StatsBetween(before, state.stats);
      if (!run.Take(i, result, host)) break;
    }
  }
  run.EndRun(begun, host);
  bool failed = run.Failed();
  const RunFiles& written = run.Written();
  const std::vector<TaskSummary>& summaries = run.Summaries();
  if (!options.quiet && !options.SummaryJsonOnStdout() &&
      !PrintSummary(options.OutputOnStdout() || options.LogOnStdout() ? stderr : stdout, state,
                    options, written)) {
    failed = true;
  }
  if (options.summaryJson) {
    int error = 0;
    if (!WriteWhole(*options.summaryJson, SummaryJson(summaries, state.stats, &state.tally), stdout,
                    error)) {
      const bool onStdout = options.SummaryJsonOnStdout();
      host.ShowTaskFailure(CannotWrite(onStdout ? "standard output" : *options.summaryJson, error));
      failed = true;
    }
  }
  // The audit of the duplicates was reported when it could not be written;
  // a reviewer relies on it as on the log.
  if (state.tally.AuditError() != 0) failed = true;
  state.EndRun();
  if (ConsoleHost::Interrupted()) return EXIT_INTERRUPTED;
  return failed ? EXIT_TASK_FAILED : 0;
}

}  // namespace tagwise
