// The task writes the output and the log in blocks of many references.
// When a write fails in the middle of a block, the files, the counts and the
// message must be those of a task that writes every reference at once: it
// ends after the reference whose bytes failed, and nothing counted is
// missing. A file size limit makes every write past it fail (EFBIG).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "engine/convert_task.h"
#include "fake_host.h"
#include "test_files.h"

namespace tagwise {
namespace {

// count references; every convertEvery-th converts, the others lack their
// source and go to the log with their body. Every seventh lacks its
// publication type.
std::string Input(int count, int convertEvery) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "PMID- " + std::to_string(100000 + i) + "\r\n";
    text += "AU  - Smith JA\r\nAU  - Jones B\r\n";
    text += "TI  - Reference number " + std::to_string(i) + " of a long export.\r\n";
    text +=
        "AB  - An abstract that makes the record longer than its frame, with\r\n"
        "      a continuation line.\r\n";
    text += "MH  - *Heart Failure/diagnosis/therapy\r\n";
    if (i % 7 != 0) text += "PT  - Journal Article\r\n";
    if (i % convertEvery == 0) text += "SO  - Am J Med 1995 Mar;98(3):201-9\r\n";
    text += "\r\n";
  }
  return text;
}

struct TaskRun {
  TaskOutcome outcome;
  std::string output;
  std::string log;
  ConversionStats stats;
  std::vector<std::string> messages;
};

// Which file of the task is an open descriptor (as standard output or
// error are), which the task cannot cut back.
enum Stream { NO_STREAM, OUTPUT_STREAM, LOG_STREAM };

TaskRun Convert(const std::string& input, rlim_t fileSizeLimit, bool gather,
                Stream stream = NO_STREAM) {
  TempDir dir;
  WriteFile(dir / "PM001.TXT", input);
  TaskState state;
  state.settings.DefOutfile = dir / "out.txt";
  state.options.gatherWrites = gather;
  FakeHost host(state);
  // Opened as a shell opens a redirection: at the start, not for appending.
  const int streamFd =
      stream == NO_STREAM
          ? -1
          : ::open((dir / (stream == OUTPUT_STREAM ? "out.txt" : "out.LOG")).c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  (stream == OUTPUT_STREAM ? state.options.outputFd : state.options.logFd) = streamFd;

  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = fileSizeLimit;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limited);
  const TaskOutcome outcome = ConvertTask(dir / "PM001.TXT", state, host).outcome;
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  if (streamFd >= 0) ::close(streamFd);

  std::string log = ReadFile(dir / "out.LOG");
  // The paths differ between the two runs.
  for (std::size_t at; (at = log.find(dir.path().string())) != std::string::npos;) {
    log.replace(at, dir.path().string().size(), "DIR");
  }
  return {outcome, ReadFile(dir / "out.txt"), log, state.stats, host.messages};
}

TEST(GatheredWritesTest, AFailedWriteEndsTheTaskAsIfEveryReferenceWereWrittenAtOnce) {
  // The limit is a share (per mille) of the larger of the two files of an
  // unlimited run: output-heavy inputs fill up with a record, log-heavy ones
  // with a log entry.
  const struct {
    const char* what;
    int convertEvery;
    int perMille;
    Stream stream;
    int references = 4000;
  } kCases[] = {
      {"no failure", 1, 0, NO_STREAM},
      {"output full in its first block", 1, 50, NO_STREAM},
      {"output full in a later block", 1, 600, NO_STREAM},
      {"output full in the last block", 1, 995, NO_STREAM},
      {"log full in a later block", 5, 700, NO_STREAM},
      {"no failure, output on a descriptor", 1, 0, OUTPUT_STREAM},
      {"output on a descriptor full in its first block", 1, 50, OUTPUT_STREAM},
      {"output on a descriptor full in a later block", 1, 600, OUTPUT_STREAM},
      {"log on a descriptor full in a later block", 5, 700, LOG_STREAM},
      // Past a few MB, the file's blocks are reserved ahead of its writes.
      {"output full where its blocks were reserved ahead", 1, 900, NO_STREAM, 24000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string input = Input(c.references, c.convertEvery);
    const TaskRun full = Convert(input, RLIM_INFINITY, true);
    const std::size_t larger = std::max(full.output.size(), full.log.size());
    ASSERT_GT(larger, 1000000u);  // several blocks
    const rlim_t limit =
        c.perMille == 0 ? RLIM_INFINITY : larger * static_cast<rlim_t>(c.perMille) / 1000;
    const TaskRun atOnce = Convert(input, limit, false, c.stream);
    const TaskRun gathered = Convert(input, limit, true, c.stream);
    EXPECT_EQ(atOnce.outcome, gathered.outcome);
    EXPECT_TRUE(atOnce.output == gathered.output)
        << atOnce.output.size() << " " << gathered.output.size();
    EXPECT_TRUE(atOnce.log == gathered.log) << atOnce.log.size() << " " << gathered.log.size();
    EXPECT_EQ(atOnce.stats.ReferencesDetected, gathered.stats.ReferencesDetected);
    EXPECT_EQ(atOnce.stats.ReferencesNotConverted, gathered.stats.ReferencesNotConverted);
    EXPECT_EQ(atOnce.stats.Warnings, gathered.stats.Warnings);
    EXPECT_EQ(atOnce.stats.Errors, gathered.stats.Errors);
    EXPECT_EQ(atOnce.messages, gathered.messages);
    if (c.perMille == 0) {
      EXPECT_EQ(TASK_DONE, gathered.outcome);
    } else {
      EXPECT_EQ(TASK_WRITE_FAILED, gathered.outcome);
      EXPECT_LT(gathered.stats.ReferencesDetected, c.references);
    }
  }
}

}  // namespace
}  // namespace tagwise
