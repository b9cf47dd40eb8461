#include "cli/convert_options.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "core/sources.h"
#include "core/tag_shape.h"
#include "core/version.h"
#include "engine/task_failure.h"

namespace tagwise {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToCapital(a[i]) != ToCapital(b[i])) return false;
  }
  return true;
}

std::optional<SourceType> SourceByName(std::string_view text) {
  for (const SourceInfo& info : SOURCES) {
    if ((!info.prefix.empty() && EqualsIgnoringCase(text, info.prefix)) ||
        EqualsIgnoringCase(text, info.name)) {
      return info.source;
    }
  }
  return std::nullopt;
}

std::string SourceList() {
  std::string list;
  for (const SourceInfo& info : SOURCES) {
    if (!list.empty()) list += ", ";
    list += info.prefix.empty() ? std::string(info.name)
                                : std::string(info.prefix) + " (" + std::string(info.name) + ")";
  }
  return list;
}

}  // namespace

std::string UsageProblem(const ConvertOptions& options) {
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
std::string ClosedStreamProblem(const ConvertOptions& options, const ClosedStreams& closed) {
  const bool readsStdin = std::count(options.files.begin(), options.files.end(), "-") > 0;
  std::optional<TaskFailure> failure;
  if (readsStdin && closed.input) {
    failure = {FAILED_READ, "standard input", 0, "it is closed"};
  } else if ((options.OutputOnStdout() || options.LogOnStdout() || options.SummaryJsonOnStdout()) &&
             closed.output) {
    failure = {FAILED_WRITE, "standard output", 0, "it is closed"};
  } else if (options.LogOnStderr() && closed.error) {
    failure = {FAILED_WRITE, "standard error", 0, "it is closed"};
  }
  return failure ? FailureText(*failure, false) : std::string();
}

void AddOptions(CLI::App& app, ConvertOptions& options) {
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
  app.add_option("--rm-version", options.rmVersion,
                 "Reference Manager version; today: the RIS of Zotero, EndNote, Mendeley and "
                 "others; zotero: the RIS of today with what only Zotero reads (RMVersion, "
                 "TodayManager)")
      ->check(CLI::IsMember({"6", "7", "8", "today", "zotero"}))
      ->type_name("6|7|8|today|zotero");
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
      ->transform(CLI::Validator(
          [](std::string& text) -> std::string {
            // Decimal digits only: no sign, no "0x", nothing that does not
            // fit; the message names the value, not a range of doubles.
            const bool digits =
                !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            const std::size_t first = text.find_first_not_of('0');
            const bool zero = digits && first == std::string::npos;
            const std::string_view value =
                digits && !zero ? std::string_view(text).substr(first) : std::string_view();
            const std::string_view largest = "9223372036854775807";
            const bool fits = value.size() < largest.size() ||
                              (value.size() == largest.size() && value <= largest);
            if (!digits || zero) return "N must be a whole number of 1 or more, not " + text;
            if (!fits) return "N must be at most 9223372036854775807, not " + text;
            text = std::string(value);  // a leading 0 is no octal number
            return {};
          },
          ""));
  app.add_option("--summary-json", options.summaryJson,
                 "Write the counts per input file and in total, with the files written, as JSON "
                 "to FILE (\"-\": standard output, in place of the summary)")
      ->type_name("FILE");
  app.add_option("--duplicates-audit", options.duplicatesAudit,
                 "With --skip-duplicates, append a CSV row per duplicate skipped (the reference, "
                 "the copy kept, the key that matched) to FILE instead of NAME-duplicates.csv "
                 "beside the log")
      ->type_name("FILE");
  app.add_option("--config", options.config, "Settings file to read instead of the user's")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("-j,--jobs", options.jobs,
                 "Convert the references of each input with N workers side by side, or with "
                 "--each up to N inputs side by side (default: the cores available; 1: one after "
                 "another); the files are the same either way")
      ->type_name("N")
      ->check(CLI::Range(1u, 256u));
  app.add_option("--block-size", options.blockSize,
                 "With more than one worker: hand them the input in blocks of whole references of "
                 "at least BYTES bytes (default 262144)")
      ->type_name("BYTES")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30));
  app.add_flag("--wait", options.wait,
               "When another conversion writes the output or the log, wait for it to end");
  app.add_flag("--overwrite", options.overwrite,
               "Delete the log and the output file before the first task")
      ->excludes(append);
  app.add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
}

bool ApplyOptions(const ConvertOptions& options, Settings& settings) {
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
  // The RMVersion of each name the option takes; "today" and "zotero" also
  // name the manager the RIS of today is for.
  static const std::map<std::string, RmVersion> RM_VERSIONS = {{"6", RM_VERSION_6},
                                                               {"7", RM_VERSION_7},
                                                               {"8", RM_VERSION_8},
                                                               {"today", RM_VERSION_TODAY},
                                                               {"zotero", RM_VERSION_TODAY}};
  if (options.rmVersion) {
    settings.RMVersion = RM_VERSIONS.at(*options.rmVersion);
    if (*options.rmVersion == "today") settings.TodayManager = TODAY_FOR_ANY;
    if (*options.rmVersion == "zotero") settings.TodayManager = TODAY_FOR_ZOTERO;
  }
  if (options.errorTag) settings.ErrorTag = *options.errorTag ? 1 : 0;
  if (options.errorAuthor) settings.ErrorAuthor = *options.errorAuthor ? 1 : 0;
  if (options.report) settings.Notify = *options.report ? 1 : 0;
  if (options.skipDuplicates) settings.SkipDuplicates = *options.skipDuplicates ? 1 : 0;
  return true;
}

}  // namespace tagwise
