#include "cli/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/each_output.h"
#include "cli/run_summary.h"
#include "cli/terminal_text.h"
#include "core/sources.h"
#include "core/tag_shape.h"
#include "core/version.h"
#include "engine/convert_task.h"
#include "engine/task_setup.h"
#include "settings/settings_store.h"

namespace tagwise {

namespace {

constexpr int EXIT_TASK_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToCapital(a[i]) != ToCapital(b[i])) return false;
  }
  return true;
}

std::optional<SourceType> SourceByName(std::string_view text) {
  for (const SourceInfo& info : SOURCES) {
    if (EqualsIgnoringCase(text, info.prefix) || EqualsIgnoringCase(text, info.name)) {
      return info.source;
    }
  }
  return std::nullopt;
}

std::string SourceList() {
  std::string list;
  for (const SourceInfo& info : SOURCES) {
    if (!list.empty()) list += ", ";
    list += std::string(info.prefix) + " (" + std::string(info.name) + ")";
  }
  return list;
}

// Deletes the files of paths in their order (a log before its output, as
// the window does when the user chooses to overwrite). A file that does not
// exist is no error; one of the input files is never deleted.
bool DeleteOldFiles(const std::vector<std::string>& paths, const std::vector<std::string>& inputs) {
  for (const std::string& path : paths) {
    const DeleteResult result = DeleteUnlessHeld(path, inputs);
    if (result == DELETE_HELD) {
      std::fprintf(stderr, "tagwise-convert: Cannot overwrite %s: it is one of the input files.\n",
                   path.c_str());
      return false;
    }
    if (result == DELETE_LOCKED) {
      std::fprintf(stderr,
                   "tagwise-convert: Cannot overwrite %s: it is being written by another "
                   "conversion.\n",
                   path.c_str());
      return false;
    }
    if (result == DELETE_FAILED) {
      std::fprintf(stderr, "tagwise-convert: Cannot overwrite %s: %s.\n", path.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Whether every input can be opened for reading, checked before an
// overwrite deletes anything: a mistyped name must not cost the old output.
// A FIFO is not opened here, which would wait for its writer.
bool InputsReadable(const std::vector<std::string>& inputs, ConsoleHost& host) {
  for (const std::string& input : inputs) {
    if (input == "-") continue;  // standard input
    struct stat info {};
    const bool found = ::stat(input.c_str(), &info) == 0;
    if (found && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
      host.ShowTaskMessage("Cannot read from " + input + ": not a file.");
      return false;
    }
    if (!found || S_ISDIR(info.st_mode) || ::access(input.c_str(), R_OK) != 0) {
      host.ShowTaskFailure("Cannot read from " + input + ".",
                           found && S_ISDIR(info.st_mode) ? EISDIR : errno);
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
  for (const std::string& warning : problems.warnings) {
    std::fprintf(stderr, "tagwise-convert: %s: %s\n", shown.c_str(), warning.c_str());
  }
  if (problems.tooLarge) {
    std::fprintf(stderr, "tagwise-convert: %s is larger than 1 MiB: not a settings file.\n",
                 shown.c_str());
  }
  return !problems.tooLarge;
}

// Whether path names a file that a task could read: an input that cannot
// be read keeps the old output that an overwrite would delete. A FIFO is
// not opened here, which would wait for its writer.
bool Readable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}

// What the command line was asked for.
struct Options {
  std::vector<std::string> files;
  std::optional<std::string> output, log, outputDir, source, config, rmVersion;
  std::optional<bool> errorTag, errorAuthor, report, skipDuplicates;
  std::optional<std::int64_t> split;
  std::optional<std::string> summaryJson;
  bool each = false, append = false, overwrite = false, quiet = false, wait = false;

  bool OutputOnStdout() const { return output && *output == "-"; }
  bool LogOnStdout() const { return log && *log == "-"; }
  bool SummaryJsonOnStdout() const { return summaryJson && *summaryJson == "-"; }
  // The log goes to standard error when the records go to standard output
  // and no log is named.
  bool LogOnStderr() const { return OutputOnStdout() && !log; }
  // The log that every task writes instead of its own: a file, or an empty
  // text for a stream; none when each task has its own.
  std::optional<std::string> SharedLog() const {
    if (log) return *log == "-" ? std::string() : *log;
    if (LogOnStderr()) return std::string();
    return std::nullopt;
  }
};

// The checks that the option table cannot make. Returns the message of the
// first that fails, or an empty text.
std::string UsageProblem(const Options& options) {
  const auto stdinCount = std::count(options.files.begin(), options.files.end(), "-");
  if (stdinCount > 1) return "standard input (-) can be read only once.";
  if (options.each && stdinCount > 0) {
    return "--each names every output after its input, and standard input (-) has no name.";
  }
  if (options.OutputOnStdout() && options.LogOnStdout()) {
    return "-o - and --log - cannot both write to standard output.";
  }
  // Standard output cannot be continued in numbered files.
  if (options.OutputOnStdout() && options.split) {
    return "--split needs an output file: standard output cannot be split.";
  }
  if (options.SummaryJsonOnStdout() && (options.OutputOnStdout() || options.LogOnStdout())) {
    return "--summary-json - and the records or the log cannot both write to standard output.";
  }
  return {};
}

// A standard stream that the run reads or writes but that was closed at
// the start, and now reads or writes /dev/null: nothing would be
// converted, or every record or log entry lost, with exit status 0.
// Returns the message, or an empty text.
std::string ClosedStreamProblem(const Options& options, const ClosedStreams& closed) {
  const bool readsStdin = std::count(options.files.begin(), options.files.end(), "-") > 0;
  if (readsStdin && closed.input) return "Cannot read from standard input: it is closed.";
  if ((options.OutputOnStdout() || options.LogOnStdout()) && closed.output) {
    return "Cannot write to standard output: it is closed.";
  }
  if (options.LogOnStderr() && closed.error) return "Cannot write to standard error: it is closed.";
  return {};
}

// Prints the summary to out; false when it cannot take it (a closed pipe),
// which is then said on standard error.
bool PrintSummary(std::FILE* out, const TaskState& state, const Options& options,
                  const std::vector<TaskSummary>& summaries) {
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
  // Every file of the run, each once (the pieces of a split output); a run
  // that opened none names the files it meant to write.
  std::vector<std::string> outputs, logs;
  auto addOnce = [](std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  };
  for (const TaskSummary& task : summaries) {
    for (const std::string& path : task.outputs) addOnce(outputs, path);
    for (const std::string& path : task.logs) addOnce(logs, path);
  }
  if (outputs.empty()) outputs.push_back(state.outputPath);
  if (logs.empty()) logs.push_back(state.logPath);
  if (options.each) {
    std::fprintf(out, "Output files: one per input, %s%s\n",
                 options.outputDir ? "in " : "beside it",
                 options.outputDir ? shown(*options.outputDir).c_str() : "");
  } else {
    if (options.OutputOnStdout()) {
      std::fprintf(out, "Output file: standard output\n");
    } else {
      for (const std::string& path : outputs)
        std::fprintf(out, "Output file: %s\n", shown(path).c_str());
    }
  }
  if (options.LogOnStdout() || options.LogOnStderr()) {
    std::fprintf(out, "Log file:    %s\n",
                 options.LogOnStdout() ? "standard output" : "standard error");
  } else if (options.each && !options.log) {
    std::fprintf(out, "Log files:   beside the outputs\n");
  } else {
    for (const std::string& path : logs)
      std::fprintf(out, "Log file:    %s\n", shown(path).c_str());
  }
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return true;
  std::fprintf(stderr, "tagwise-convert: Cannot write to standard %s: %s.\n",
               out == stdout ? "output" : "error", std::strerror(errno));
  return false;
}

// The option table: what --help lists and the manual page describes.
void AddOptions(CLI::App& app, Options& options) {
  app.set_version_flag("--version", std::string("tagwise-convert ") + VERSION);
  // A pair of flags that turns a setting on or off for this run; neither
  // leaves the stored setting as it is.
  auto addToggle = [&app](const std::string& name, std::optional<bool>& value,
                          const std::string& help) {
    CLI::Option* on = app.add_flag_callback(
        "--" + name, [&value] { value = true; }, help);
    CLI::Option* off = app.add_flag_callback("--no-" + name, [&value] { value = false; });
    on->excludes(off);
  };

  app.add_option("FILE", options.files, "Input files to convert; - reads standard input")
      ->required();
  CLI::Option* output =
      app.add_option("-o,--output", options.output,
                     "Output file (DefOutfile); the log is named after it; - writes the records to "
                     "standard output, the log and the summary to standard error")
          ->type_name("PATH");
  app.add_option("--log", options.log,
                 "Log file instead of the one named after the output; - is standard output")
      ->type_name("PATH");
  CLI::Option* each =
      app.add_flag(
             "--each", options.each,
             "One output per input, named after it with the extension .ris, and its log beside "
             "it; each starts empty unless --append")
          ->excludes(output);
  // The folder must exist; its check adds no name of its own to DIR.
  CLI::Validator existingFolder = CLI::ExistingDirectory;
  existingFolder.description("");
  app.add_option("--output-dir", options.outputDir,
                 "With --each: the folder of the outputs and their logs")
      ->type_name("DIR")
      ->check(existingFolder)
      ->needs(each);
  CLI::Option* append =
      app.add_flag("--append", options.append, "With --each: append to the outputs that exist");
  app.add_option("-s,--source", options.source,
                 "Data source of every file, by name or prefix: " + SourceList())
      ->type_name("SOURCE");
  app.add_option(
         "--rm-version", options.rmVersion,
         "Reference Manager version; today: the RIS of Zotero, EndNote, Mendeley and others")
      ->check(CLI::IsMember({"6", "7", "8", "today"}))
      ->type_name("6|7|8|today");
  addToggle("error-tag", options.errorTag, "Mark references with unknown tags (ErrorTag)");
  addToggle("error-author", options.errorAuthor,
            "A reference without author is an error; off: \"Anonymous\" (ErrorAuthor)");
  addToggle("report", options.report, "End each log section with the report lines (Notify)");
  addToggle("skip-duplicates", options.skipDuplicates,
            "Log a reference whose PMID, DOI or title, year and first author were already written "
            "in this run or are in the output appended to, instead of writing it (SkipDuplicates)");
  app.add_option("--split", options.split,
                 "Write at most N references per output file, continuing in numbered files beside "
                 "it (rm001.txt, ...; NAME-001.txt, ...), each with its own log")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--summary-json", options.summaryJson,
                 "Write the counts per input file and in total, with the files written, as JSON "
                 "to FILE (\"-\": standard output, in place of the summary)")
      ->type_name("FILE");
  app.add_option("--config", options.config, "Settings file to read instead of the user's")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_flag("--wait", options.wait,
               "When another conversion writes the output or the log, wait for it to end");
  app.add_flag("--overwrite", options.overwrite,
               "Delete the log and the output file before the first task")
      ->excludes(append);
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
}

// The stored settings with the options of this run. Returns false, with a
// message, for an unknown source.
bool ApplyOptions(const Options& options, Settings& settings) {
  if (options.output) settings.DefOutfile = *options.output;
  if (options.source) {
    const std::optional<SourceType> chosen = SourceByName(*options.source);
    if (!chosen) {
      std::fprintf(stderr, "tagwise-convert: unknown source \"%s\"; one of %s.\n",
                   options.source->c_str(), SourceList().c_str());
      return false;
    }
    settings.AutoDetect = 0;
    settings.DefFilter = *chosen;
  }
  // The RMVersion of each name the option takes.
  static const std::map<std::string, int> RM_VERSIONS = {
      {"6", 0}, {"7", 1}, {"8", 2}, {"today", RM_VERSION_TODAY}};
  if (options.rmVersion) settings.RMVersion = RM_VERSIONS.at(*options.rmVersion);
  if (options.errorTag) settings.ErrorTag = *options.errorTag ? 1 : 0;
  if (options.errorAuthor) settings.ErrorAuthor = *options.errorAuthor ? 1 : 0;
  if (options.report) settings.Notify = *options.report ? 1 : 0;
  if (options.skipDuplicates) settings.SkipDuplicates = *options.skipDuplicates ? 1 : 0;
  return true;
}

// Points the tasks' output and log at the standard streams or at the log
// file that the options name.
void SetStreams(const Options& options, TaskState& state) {
  if (options.OutputOnStdout()) state.outputFd = STDOUT_FILENO;
  if (options.LogOnStdout()) {
    state.logFd = STDOUT_FILENO;
    state.logFile = "standard output";
  } else if (options.LogOnStderr()) {
    state.logFd = STDERR_FILENO;
    state.logFile = "standard error";
  } else if (options.log) {
    state.logFile = *options.log;
  }
}

// The numbered pieces that follow output in a split run, with their logs
// unless the run has a log of its own, each log before its piece.
void AddLaterPieces(const std::string& output, bool withLogs, std::vector<std::string>& paths) {
  std::error_code ignored;
  for (int piece = 1;; ++piece) {
    const std::string path = PiecePath(output, piece);
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return;
    if (withLogs) paths.push_back(LogPathFor(path));
    paths.push_back(path);
  }
}

// The files deleted before the first task: the one output and its log at
// --overwrite (with --split, every piece), the shared log of --each unless
// it is appended to. (The output of each input, and its own log, go just
// before its task.)
std::vector<std::string> FilesToDeleteFirst(const Options& options, const std::string& outputPath) {
  std::vector<std::string> paths;
  const std::optional<std::string> sharedLog = options.SharedLog();
  if (options.overwrite && !options.each) {
    if (!sharedLog) paths.push_back(LogPathFor(outputPath));
    if (sharedLog && !sharedLog->empty()) paths.push_back(*sharedLog);
    if (!options.OutputOnStdout()) paths.push_back(outputPath);
    if (options.split) AddLaterPieces(outputPath, !sharedLog, paths);
  }
  if (options.each && !options.append && sharedLog && !sharedLog->empty()) {
    paths.push_back(*sharedLog);
  }
  return paths;
}

}  // namespace

int RunConvertCommand(int argc, char** argv, const ClosedStreams& closed) {
  CLI::App app{
      "Converts MEDLINE-type reference exports into RIS import files.\n"
      "One task per FILE, in order; the references are appended to the output file\n"
      "and every suspect reference is listed in the log beside it.",
      "tagwise-convert"};
  Options options;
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
  state.waitForFiles = options.wait;
  SetStreams(options, state);
  if (options.split) state.series.SetLimit(*options.split);

  // The tasks: one output for all, or one per input.
  std::vector<EachTask> tasks;
  if (options.each) {
    std::string problem;
    tasks =
        PlanEachTasks(options.files, options.outputDir.value_or(""), options.SharedLog(), problem);
    if (tasks.empty()) {
      std::fprintf(stderr, "tagwise-convert: %s\n", problem.c_str());
      return EXIT_USAGE;
    }
  } else {
    for (const std::string& file : options.files) tasks.push_back({file, settings.DefOutfile, {}});
  }

  ConsoleHost::InstallSignalHandlers();
  ConsoleHost host(state, stderr,
                   !options.quiet && !options.LogOnStderr() && ::isatty(STDERR_FILENO) == 1);
  const std::vector<std::string> deletedFirst = FilesToDeleteFirst(options, settings.DefOutfile);
  if ((options.overwrite && !InputsReadable(options.files, host)) ||
      !DeleteOldFiles(deletedFirst, options.files)) {
    return EXIT_TASK_FAILED;
  }
  bool failed = false;
  std::vector<TaskSummary> summaries;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const EachTask& task = tasks[i];
    if (ConsoleHost::Interrupted()) break;
    if (options.each) {
      state.settings.DefOutfile = task.output;
      // Each output starts empty, with its own log; an input that cannot be
      // read keeps what they hold.
      std::vector<std::string> startEmpty{task.output};
      if (!options.SharedLog()) startEmpty.insert(startEmpty.begin(), task.log);
      if (options.split) AddLaterPieces(task.output, !options.SharedLog(), startEmpty);
      if (!options.append && Readable(task.input) && !DeleteOldFiles(startEmpty, options.files)) {
        failed = true;
        continue;
      }
    }
    const ConversionStats before = state.stats;
    const TaskOutcome outcome =
        ConvertTask(task.input, state, host, task.input == "-" ? STDIN_FILENO : -1);
    summaries.push_back({task.input, outcome, StatsBetween(before, state.stats), state.taskOutputs,
                         state.taskLogs});
    if (outcome != TASK_DONE && outcome != TASK_ABORTED) failed = true;
    // After a failed write the files are full or broken (or the reader of
    // the output has gone): a later file would leave a gap in the output
    // behind the references that were lost.
    if (outcome == TASK_WRITE_FAILED && i + 1 < tasks.size()) {
      host.ShowTaskMessage("The run stopped at reference " + std::to_string(state.referencesRead) +
                           " of " + task.input + "; the files after it were not converted.");
      break;
    }
    // The engine fails a file too short to hold a reference without a
    // message; the command line says why it converted nothing.
    if (outcome == TASK_TOO_SHORT) {
      host.ShowTaskMessage(task.input + " holds no reference: it is shorter than " +
                           std::to_string(INPUT_MIN_LENGTH) + " bytes.");
    }
  }
  if (!options.quiet && !options.SummaryJsonOnStdout() &&
      !PrintSummary(options.OutputOnStdout() || options.LogOnStdout() ? stderr : stdout, state,
                    options, summaries)) {
    failed = true;
  }
  if (options.summaryJson) {
    std::string error;
    if (!WriteWhole(*options.summaryJson, SummaryJson(summaries, state.stats), stdout, error)) {
      std::fprintf(stderr, "tagwise-convert: Cannot write to %s: %s.\n",
                   options.summaryJson->c_str(), error.c_str());
      failed = true;
    }
  }
  state.EndRun();
  if (ConsoleHost::Interrupted()) return EXIT_INTERRUPTED;
  return failed ? EXIT_TASK_FAILED : 0;
}

}  // namespace tagwise
