#include "cli/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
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

bool DeleteOutputAndLog(const std::string& outputPath, const std::vector<std::string>& inputs) {
  for (const std::string& path : {LogPathFor(outputPath), outputPath}) {
    const DeleteResult result = DeleteUnlessHeld(path, inputs);
    if (result == DELETE_HELD) {
      std::fprintf(stderr, "tagwise-convert: Cannot overwrite %s: it is one of the input files.\n",
                   path.c_str());
      return false;
    }
    if (result == DELETE_LOCKED) {
      std::fprintf(stderr, "tagwise-convert: Cannot overwrite %s: it is being written by another conversion.\n",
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

// Deletes the log and then the output file before the first task, as the
// window does when the user chooses to overwrite; for a split output also
// every numbered piece that follows it. A file that does not exist is no
// error; one of the input files is never deleted.
bool DeleteOldFiles(const std::string& base, bool split, const std::vector<std::string>& inputs) {
  for (int piece = 0;; ++piece) {
    const std::string outputPath = PiecePath(base, piece);
    if (piece > 0 && (!split || !std::filesystem::exists(std::filesystem::symlink_status(outputPath)))) {
      return true;
    }
    if (!DeleteOutputAndLog(outputPath, inputs)) return false;
  }
}

// Whether every input can be opened for reading, checked before an
// overwrite deletes anything: a mistyped name must not cost the old output.
// A FIFO is not opened here, which would wait for its writer.
bool InputsReadable(const std::vector<std::string>& inputs, ConsoleHost& host) {
  for (const std::string& input : inputs) {
    struct stat info {};
    const bool found = ::stat(input.c_str(), &info) == 0;
    if (found && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
      host.ShowTaskMessage("Cannot read from " + input + ": not a file.");
      return false;
    }
    if (!found || S_ISDIR(info.st_mode) || ::access(input.c_str(), R_OK) != 0) {
      host.ShowTaskFailure("Cannot read from " + input + ".", found && S_ISDIR(info.st_mode) ? EISDIR : errno);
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

// Prints the summary with every file of the run, each once; false when
// standard output cannot take it (a closed pipe), which is then said on
// standard error.
bool PrintSummary(const TaskState& state, const std::vector<TaskSummary>& tasks) {
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  auto shown = [terminal](const std::string& path) { return terminal ? EscapeControls(path) : path; };
  const ConversionStats& s = state.stats;
  std::printf("Files processed:          %d\n", s.FilesProcessed);
  std::printf("References detected:      %d\n", s.ReferencesDetected);
  std::printf("References not converted: %d\n", s.ReferencesNotConverted);
  std::printf("Warnings:                 %d\n", s.Warnings);
  std::printf("Errors:                   %d\n", s.Errors);
  if (state.settings.SkipDuplicates != 0 || s.DuplicatesSkipped != 0) {
    std::printf("Duplicates skipped:       %d\n", s.DuplicatesSkipped);
  }
  // A run that opened no file names the files it meant to write.
  std::vector<std::string> outputs, logs;
  auto addOnce = [](std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  };
  for (const TaskSummary& task : tasks) {
    for (const std::string& path : task.outputs) addOnce(outputs, path);
    for (const std::string& path : task.logs) addOnce(logs, path);
  }
  if (outputs.empty()) outputs.push_back(state.outputPath);
  if (logs.empty()) logs.push_back(state.logPath);
  for (const std::string& path : outputs) std::printf("Output file: %s\n", shown(path).c_str());
  for (const std::string& path : logs) std::printf("Log file:    %s\n", shown(path).c_str());
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  std::fprintf(stderr, "tagwise-convert: Cannot write to standard output: %s.\n", std::strerror(errno));
  return false;
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
  CLI::App app{"Converts MEDLINE-type reference exports into RIS import files.\n"
               "One task per FILE, in order; the references are appended to the output file\n"
               "and every suspect reference is listed in the log beside it.",
               "tagwise-convert"};
  app.set_version_flag("--version", std::string("tagwise-convert ") + VERSION);

  std::vector<std::string> files;
  std::optional<std::string> output, source, config, rmVersion;
  std::optional<bool> errorTag, errorAuthor, report, skipDuplicates;
  std::optional<std::int64_t> split;
  std::optional<std::string> summaryJson;
  // A pair of flags that turns a setting on or off for this run; neither
  // leaves the stored setting as it is.
  auto addToggle = [&app](const std::string& name, std::optional<bool>& value,
                          const std::string& help) {
    CLI::Option* on = app.add_flag_callback("--" + name, [&value] { value = true; }, help);
    CLI::Option* off = app.add_flag_callback("--no-" + name, [&value] { value = false; });
    on->excludes(off);
  };
  bool overwrite = false, quiet = false;

  app.add_option("FILE", files, "Input files to convert")->required();
  app.add_option("-o,--output", output, "Output file (DefOutfile); the log is named after it");
  app.add_option("-s,--source", source, "Data source of every file, by name or prefix: " + SourceList())
      ->type_name("SOURCE");
  // The RMVersion of each name the option takes.
  const std::map<std::string, int> rmVersions = {
      {"6", 0}, {"7", 1}, {"8", 2}, {"today", RM_VERSION_TODAY}};
  app.add_option("--rm-version", rmVersion,
                 "Reference Manager version; today: the RIS of Zotero, EndNote, Mendeley and others")
      ->check(CLI::IsMember({"6", "7", "8", "today"}))
      ->type_name("6|7|8|today");
  addToggle("error-tag", errorTag, "Mark references with unknown tags (ErrorTag)");
  addToggle("error-author", errorAuthor,
            "A reference without author is an error; off: \"Anonymous\" (ErrorAuthor)");
  addToggle("report", report, "End each log section with the report lines (Notify)");
  addToggle("skip-duplicates", skipDuplicates,
            "Log a reference whose PMID, DOI or title, year and first author were already written "
            "in this run or are in the output appended to, instead of writing it (SkipDuplicates)");
  app.add_option("--split", split,
                 "Write at most N references per output file, continuing in numbered files beside "
                 "it (rm001.txt, ...; NAME-001.txt, ...), each with its own log")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--summary-json", summaryJson,
                 "Write the counts per input file and in total, with the files written, as JSON "
                 "to FILE (\"-\": standard output, in place of the summary)")
      ->type_name("FILE");
  app.add_option("--config", config, "Settings file to read instead of the user's")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  bool wait = false;
  app.add_flag("--wait", wait,
               "When another conversion writes the output or the log, wait for it to end");
  app.add_flag("--overwrite", overwrite, "Delete the log and the output file before the first task");
  app.add_flag("-q,--quiet", quiet, "No progress bar and no summary");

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

  // Standard output can take only one of the run's texts, and cannot be
  // continued in numbered files.
  const bool outputToStdout = output && *output == "-";
  if (outputToStdout && split) {
    std::fprintf(stderr, "tagwise-convert: --split needs an output file: standard output cannot be split.\n");
    return EXIT_USAGE;
  }
  if (outputToStdout && summaryJson && *summaryJson == "-") {
    std::fprintf(stderr,
                 "tagwise-convert: --summary-json - and -o - both want standard output; give the "
                 "summary a file.\n");
    return EXIT_USAGE;
  }

  Settings settings;
  if (!ReadSettingsFile(config ? *config : DefaultSettingsPath(), settings) && config) return EXIT_USAGE;
  if (output) settings.DefOutfile = *output;
  if (source) {
    const std::optional<SourceType> chosen = SourceByName(*source);
    if (!chosen) {
      std::fprintf(stderr, "tagwise-convert: unknown source \"%s\"; one of %s.\n", source->c_str(),
                   SourceList().c_str());
      return EXIT_USAGE;
    }
    settings.AutoDetect = 0;
    settings.DefFilter = *chosen;
  }
  if (rmVersion) settings.RMVersion = rmVersions.at(*rmVersion);
  if (errorTag) settings.ErrorTag = *errorTag ? 1 : 0;
  if (errorAuthor) settings.ErrorAuthor = *errorAuthor ? 1 : 0;
  if (report) settings.Notify = *report ? 1 : 0;
  if (skipDuplicates) settings.SkipDuplicates = *skipDuplicates ? 1 : 0;
  TaskState state = MakeTaskState(settings);
  state.waitForFiles = wait;
  if (split) state.series.SetLimit(*split);
  const bool jsonToStdout = summaryJson && *summaryJson == "-";

  ConsoleHost::InstallSignalHandlers();
  ConsoleHost host(state, stderr, !quiet && ::isatty(STDERR_FILENO) == 1);
  if (overwrite && (!InputsReadable(files, host) ||
                    !DeleteOldFiles(settings.DefOutfile, split.has_value(), files))) {
    return EXIT_TASK_FAILED;
  }
  bool failed = false;
  std::vector<TaskSummary> tasks;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (ConsoleHost::Interrupted()) break;
    const ConversionStats before = state.stats;
    const TaskOutcome outcome = ConvertTask(file, state, host);
    tasks.push_back({file, outcome, StatsBetween(before, state.stats), state.taskOutputs, state.taskLogs});
    if (outcome != TASK_DONE && outcome != TASK_ABORTED) failed = true;
    // After a failed write the files are full or broken: a later file
    // would leave a gap in the output behind the references that were lost.
    if (outcome == TASK_WRITE_FAILED && i + 1 < files.size()) {
      host.ShowTaskMessage("The run stopped at reference " + std::to_string(state.referencesRead) +
                           " of " + file + "; the files after it were not converted.");
      break;
    }
    // The engine fails a file too short to hold a reference without a
    // message; the command line says why it converted nothing.
    if (outcome == TASK_TOO_SHORT) {
      host.ShowTaskMessage(file + " holds no reference: it is shorter than " +
                           std::to_string(INPUT_MIN_LENGTH) + " bytes.");
    }
  }
  if (!quiet && !jsonToStdout && !PrintSummary(state, tasks)) failed = true;
  if (summaryJson) {
    std::string error;
    if (!WriteWhole(*summaryJson, SummaryJson(tasks, state.stats), stdout, error)) {
      std::fprintf(stderr, "tagwise-convert: Cannot write to %s: %s.\n", summaryJson->c_str(),
                   error.c_str());
      failed = true;
    }
  }
  state.EndRun();
  if (ConsoleHost::Interrupted()) return EXIT_INTERRUPTED;
  return failed ? EXIT_TASK_FAILED : 0;
}

}  // namespace tagwise
