#include "cli/convert_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "core/sources.h"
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
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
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
    if (result == DELETE_FAILED) {
      std::fprintf(stderr, "tagwise-convert: Cannot overwrite %s: %s.\n", path.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  return true;
}

void PrintSummary(const TaskState& state) {
  const ConversionStats& s = state.stats;
  std::printf("Files processed:          %d\n", s.FilesProcessed);
  std::printf("References detected:      %d\n", s.ReferencesDetected);
  std::printf("References not converted: %d\n", s.ReferencesNotConverted);
  std::printf("Warnings:                 %d\n", s.Warnings);
  std::printf("Errors:                   %d\n", s.Errors);
  std::printf("Output file: %s\n", state.outputPath.c_str());
  std::printf("Log file:    %s\n", state.logPath.c_str());
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
  CLI::App app{"Converts MEDLINE-type reference exports into RIS import files.\n"
               "One task per FILE, in order; the references are appended to the output file\n"
               "and every suspect reference is listed in the log beside it.",
               "tagwise-convert"};
  app.set_version_flag("--version", std::string("tagwise-convert ") + VERSION);

  std::vector<std::string> files;
  std::optional<std::string> output, source, config;
  std::optional<int> rmVersion;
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
  app.add_option("--rm-version", rmVersion, "Reference Manager version")->check(CLI::IsMember({6, 7, 8}));
  addToggle("error-tag", errorTag, "Mark references with unknown tags (ErrorTag)");
  addToggle("error-author", errorAuthor,
            "A reference without author is an error; off: \"Anonymous\" (ErrorAuthor)");
  addToggle("report", report, "End each log section with the report lines (Notify)");
  app.add_option("--config", config, "Settings file to read instead of the user's")
      ->type_name("FILE");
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

  Settings settings = ReadSettings(config ? *config : DefaultSettingsPath());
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
  if (rmVersion) settings.RMVersion = *rmVersion - 6;
  if (errorTag) settings.ErrorTag = *errorTag ? 1 : 0;
  if (errorAuthor) settings.ErrorAuthor = *errorAuthor ? 1 : 0;
  if (report) settings.Notify = *report ? 1 : 0;
  TaskState state = MakeTaskState(settings);

  if (overwrite && !DeleteOldFiles(settings.DefOutfile, files)) return EXIT_TASK_FAILED;

  ConsoleHost::InstallSignalHandlers();
  ConsoleHost host(state, stderr, !quiet && ::isatty(STDERR_FILENO) == 1);
  bool failed = false;
  for (const std::string& file : files) {
    if (ConsoleHost::Interrupted()) break;
    const TaskOutcome outcome = ConvertTask(file, state, host);
    if (outcome != TASK_DONE && outcome != TASK_ABORTED) failed = true;
    // The engine fails a file too short to hold a reference without a
    // message; the command line says why it converted nothing.
    if (outcome == TASK_TOO_SHORT) {
      std::fprintf(stderr, "tagwise-convert: %s holds no reference: it is shorter than %u bytes.\n",
                   file.c_str(), INPUT_MIN_LENGTH);
    }
  }
  if (!quiet) PrintSummary(state);
  state.stats = ConversionStats{};
  if (ConsoleHost::Interrupted()) return EXIT_INTERRUPTED;
  return failed ? EXIT_TASK_FAILED : 0;
}

}  // namespace tagwise
