// A whole task on a whole file. The first byte picks the source, the second
// the toggles and the read block size; the rest is the input file. The task
// runs twice, with the default block size and a small one, after output and
// log files that already hold text. Checks: the appended output is whole RIS
// records; every reference read is either a record appended or a reference
// logged as not converted; what the files held before is unchanged; the
// block size changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/convert_task.h"
#include "engine/host.h"
#include "engine/sources.h"
#include "fuzz/ris_shape.h"

namespace {

using tagwise::fuzz::Check;

constexpr std::size_t SMALL_BLOCKS[] = {1, 2, 7, 64};
constexpr std::string_view OUTPUT_BEFORE = "\r\nTY  - JOUR\r\nT1  - Before\r\nER  - \r\n";
constexpr std::string_view LOG_BEFORE = "an earlier log section\r\n";

class QuietHost : public tagwise::Host {
 public:
  void PumpMessage() override {}
  void ShowTaskMessage(std::string_view text) override { messages.append(text).append("|"); }
  void RepaintStatus(const tagwise::StatusDisplay&) override {}
  void RepaintIndicator(const tagwise::StatusDisplay&) override {}
  std::string messages;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tagwise-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    return std::filesystem::path(made);
  }();
  return dir;
}

struct Run {
  std::string output;  // what the task appended
  std::string log;
  tagwise::ConversionStats stats;
  tagwise::TaskOutcome outcome;
  std::string messages;
};

Run RunTask(const std::string& inputPath, const tagwise::Settings& settings, std::size_t blockSize) {
  const std::string outputPath = (WorkDir() / "out.txt").string();
  WriteWhole(outputPath, OUTPUT_BEFORE);
  WriteWhole(tagwise::LogPathFor(outputPath), LOG_BEFORE);
  tagwise::TaskState state;
  state.settings = settings;
  state.settings.DefOutfile = outputPath;
  state.readBlockSize = blockSize;
  QuietHost host;
  Run run;
  run.outcome = tagwise::ConvertTask(inputPath, state, host);
  run.stats = state.stats;
  run.messages = host.messages;
  const std::string output = ReadWhole(outputPath);
  const std::string log = ReadWhole(state.logPath);
  Check(std::string_view(output).starts_with(OUTPUT_BEFORE), "the output is only appended to");
  Check(std::string_view(log).starts_with(LOG_BEFORE), "the log is only appended to");
  run.output = output.substr(OUTPUT_BEFORE.size());
  run.log = log.substr(LOG_BEFORE.size());
  return run;
}

// Counts the log entries of references that were not converted: each holds
// the reference's lines, ended by "ER  - ".
long NotConvertedEntries(std::string_view log) {
  long entries = 0;
  for (std::size_t at = log.find("\r\nER  - \r\n"); at != std::string_view::npos;
       at = log.find("\r\nER  - \r\n", at + 1)) {
    ++entries;
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // One source past the known ones: no filter at all.
  const int source = data[0] % static_cast<int>(tagwise::SOURCES.size() + 1);
  tagwise::Settings settings;
  settings.AutoDetect = 0;
  settings.DefFilter = source;
  settings.ErrorTag = data[1] & 1;
  settings.ErrorAuthor = (data[1] >> 1) & 1;
  settings.Notify = (data[1] >> 2) & 1;
  settings.RMVersion = (data[1] >> 3) % 3;
  const std::size_t smallBlock = SMALL_BLOCKS[(data[1] >> 5) % std::size(SMALL_BLOCKS)];

  const std::string inputPath = (WorkDir() / "input.txt").string();
  WriteWhole(inputPath, std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

  const Run run = RunTask(inputPath, settings, tagwise::READ_BLOCK_SIZE);
  Check(run.messages.empty(), "no task message when every file can be read and written");
  Check(run.outcome == tagwise::TASK_DONE || run.outcome == tagwise::TASK_SETUP_FAILED,
        "the task runs to its end");

  const long records = tagwise::fuzz::CheckRecords(run.output);
  Check(run.stats.ReferencesDetected == records + run.stats.ReferencesNotConverted,
        "every reference read is in the output or logged as not converted");
  Check(NotConvertedEntries(run.log) == run.stats.ReferencesNotConverted,
        "each reference not converted has its lines in the log");
  if (run.outcome == tagwise::TASK_SETUP_FAILED) {
    Check(size - 2 < 16 && run.output.empty(), "only a short input fails in setup");
  }

  const Run small = RunTask(inputPath, settings, smallBlock);
  Check(small.output == run.output, "the block size does not change the output");
  Check(small.log == run.log, "the block size does not change the log");
  return 0;
}
