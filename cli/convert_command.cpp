#include "cli/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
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

// Deletes the log and then the output file before the first task, as the
// window does when the user chooses to overwrite. A file that does not
// exist is no error; one of the input files is never deleted.
bool DeleteOldFiles(const std::string& outputPath, const std::vector<std::string>& inputs) {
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

// Prints the summary; false when standard output cannot take it (a closed
// pipe), which is then said on standard error.
bool PrintSummary(const TaskState& state) {
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  const std::string outputPath = terminal ? EscapeControls(state.outputPath) : state.outputPath;
  const std::string logPath = terminal ? EscapeControls(state.logPath) : state.logPath;
  const ConversionStats& s = state.stats;
  std::printf("Files processed:          %d\n", s.FilesProcessed);
  std::printf("References detected:      %d\n", s.ReferencesDetected);
  std::printf("References not converted: %d\n", s.ReferencesNotConverted);
  std::printf("Warnings:                 %d\n", s.Warnings);
  std::printf("Errors:                   %d\n", s.Errors);
  std::printf("Output file: %s\n", outputPath.c_str());
  std::printf("Log file:    %s\n", logPath.c_str());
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
  std::optional<bool> errorTag, errorAuthor, report;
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
  TaskState state = MakeTaskState(settings);
  state.waitForFiles = wait;

  ConsoleHost::InstallSignalHandlers();
  ConsoleHost host(state, stderr, !quiet && ::isatty(STDERR_FILENO) == 1);
  if (overwrite && (!InputsReadable(files, host) || !DeleteOldFiles(settings.DefOutfile, files))) {
    return EXIT_TASK_FAILED;
  }
  bool failed = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (ConsoleHost::Interrupted()) break;
    const TaskOutcome outcome = ConvertTask(file, state, host);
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
  if (!quiet && !PrintSummary(state)) failed = true;
  state.stats = ConversionStats{};
  if (ConsoleHost::Interrupted()) return EXIT_INTERRUPTED;
  return failed ? EXIT_TASK_FAILED : 0;
}

}  // namespace tagwise
