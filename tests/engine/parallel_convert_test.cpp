// Several workers against one, inside the engine: besides the files and
// the counts, what the host sees (the pumps, the lamp, every status line,
// the messages) is the same, also when the task is stopped at a pump or a
// write fails part way, whatever the read block and the workers' blocks.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/convert_task.h"
#include "engine/task_setup.h"
#include "fake_host.h"
#include "test_files.h"

namespace tagwise {
namespace {

// Real records of several sources and line ends, from the end-to-end cases.
const char* const FIXTURES[] = {
    "pm_mixed/PM004.TXT",
    "hostile_lf_only/PM004.TXT",
    "hostile_cr_only/PM004.TXT",
    "hostile_lf_cr/PM004.TXT",
    "hostile_zero_bytes/PM004.TXT",
    "hostile_mixed_line_ends/PM004.TXT",
    "kf_basic/KF001.TXT",
    "hg_basic/HG001.TXT",
    "bm_basic/BM001.TXT",
    "cc_basic/CC001.TXT",
    "ml_pubmed_download/pubmed-heart-set.txt",
};

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(TAGWISE_TEST_DATA) + "/e2e/" + name);
}

// text over and over, so that the input reaches past the head that the
// task reads first, and the reads of the reader in line show in the lamp
// and the progress.
std::string Repeated(const std::string& text) {
  std::string repeated;
  while (repeated.size() < 40000) repeated += text;
  return repeated;
}

// How the workers run: their number and their blocks; the reader's block.
struct Workers {
  unsigned jobs;
  std::size_t blockSize;
  std::size_t readBlockSize;
};

// Everything a run shows: the files it leaves, with the folder's path
// taken out, and what the host saw.
struct Seen {
  std::vector<TaskOutcome> outcomes;
  std::vector<std::int32_t> referencesRead;
  std::map<std::string, std::string> files;
  ConversionStats stats;
  int pumps = 0;
  std::vector<std::string> statusTexts;
  std::vector<bool> lamps;
  std::vector<std::string> messages;
};

void ExpectSame(const Seen& one, const Seen& several) {
  EXPECT_EQ(one.outcomes, several.outcomes);
  EXPECT_EQ(one.referencesRead, several.referencesRead);
  EXPECT_EQ(one.files, several.files);
  EXPECT_EQ(one.stats.FilesProcessed, several.stats.FilesProcessed);
  EXPECT_EQ(one.stats.ReferencesDetected, several.stats.ReferencesDetected);
  EXPECT_EQ(one.stats.ReferencesNotConverted, several.stats.ReferencesNotConverted);
  EXPECT_EQ(one.stats.Warnings, several.stats.Warnings);
  EXPECT_EQ(one.stats.Errors, several.stats.Errors);
  EXPECT_EQ(one.stats.DuplicatesSkipped, several.stats.DuplicatesSkipped);
  EXPECT_EQ(one.stats.ReferencesWritten, several.stats.ReferencesWritten);
  EXPECT_EQ(one.pumps, several.pumps);
  EXPECT_EQ(one.statusTexts, several.statusTexts);
  EXPECT_EQ(one.lamps, several.lamps);
  EXPECT_EQ(one.messages, several.messages);
}

struct TaskRun {
  std::string input;
  std::string inputName = "PM001.TXT";
  int tasks = 1;  // the same input converted so often in one run
  Settings settings;
  std::int64_t split = 0;
  int abortAtPump = 0;
  // At this pump the settings change to changedSettings, as in the window
  // while a task runs.
  int changeAtPump = 0;
  Settings changedSettings;
  rlim_t fileSizeLimit = 0;
  bool outputOnFullDisk = false;
  bool gatherWrites = true;
};

Seen Convert(const TaskRun& run, const Workers& workers) {
  TempDir dir;
  WriteFile(dir / run.inputName, run.input);
  TaskState state = MakeTaskState(run.settings);
  state.settings.DefOutfile = dir / "out.txt";
  state.options.jobs = workers.jobs;
  state.options.parallelBlockSize = workers.blockSize;
  state.options.readBlockSize = workers.readBlockSize;
  state.options.gatherWrites = run.gatherWrites;
  state.series.SetLimit(run.split);
  const int fullDisk = run.outputOnFullDisk ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
  state.options.outputFd = fullDisk;
  FakeHost host(state);
  if (run.abortAtPump > 0 || run.changeAtPump > 0) {
    host.onPump = [&](int pump) {
      if (pump == run.abortAtPump) state.abortTask = true;
      if (pump == run.changeAtPump) {
        const std::string outfile = state.settings.DefOutfile;
        state.settings = run.changedSettings;
        state.settings.DefOutfile = outfile;
      }
    };
  }
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  if (run.fileSizeLimit > 0) {
    struct rlimit limited = saved;
    limited.rlim_cur = run.fileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  Seen seen;
  for (int i = 0; i < run.tasks; ++i) {
    const TaskReport report = ConvertTask(dir / run.inputName, state, host);
    seen.outcomes.push_back(report.outcome);
    seen.referencesRead.push_back(report.referencesRead);
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  if (fullDisk >= 0) ::close(fullDisk);

  const std::string path = dir.path().string();
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string text = ReadFile(entry.path().string());
    for (std::size_t at; (at = text.find(path)) != std::string::npos;) {
      text.replace(at, path.size(), "DIR");
    }
    seen.files[entry.path().filename().string()] = text;
  }
  seen.stats = state.stats;
  seen.pumps = host.pumps;
  seen.statusTexts = host.statusTexts;
  seen.lamps = host.lamps;
  seen.messages = host.messages;
  return seen;
}

// The read blocks and the workers' blocks to compare at: a reference per
// block, a few lines, a few references.
constexpr Workers SEVERAL[] = {
    {2, 1, 1}, {8, 1, 7}, {3, 64, 512}, {8, 100, 32767}, {4, 5000, 7},
};

void ExpectSameWithSeveral(const TaskRun& run) {
  for (const std::size_t readBlock : {std::size_t{1}, std::size_t{7}, std::size_t{32767}}) {
    const Seen one = Convert(run, {1, PARALLEL_BLOCK_SIZE, readBlock});
    for (Workers workers : SEVERAL) {
      workers.readBlockSize = readBlock;
      SCOPED_TRACE(std::to_string(workers.jobs) + " workers, blocks of " +
                   std::to_string(workers.blockSize) + ", reads of " + std::to_string(readBlock));
      ExpectSame(one, Convert(run, workers));
    }
  }
}

TEST(ParallelConvertTest, WorkersShowWhatOneShows) {
  for (const char* fixture : FIXTURES) {
    SCOPED_TRACE(fixture);
    TaskRun run;
    run.input = Repeated(Fixture(fixture));
    run.inputName = std::filesystem::path(fixture).filename().string();
    ExpectSameWithSeveral(run);
  }
}

// Every "\n\n" of text with the line line in front of it.
std::string WithLastLine(std::string text, const std::string& line) {
  for (std::size_t at = 0; (at = text.find("\n\n", at)) != std::string::npos;
       at += line.size() + 3) {
    text.insert(at + 1, line + "\n");
  }
  return text;
}

TEST(ParallelConvertTest, TheLookAheadBehindAShortLastLineIsRead) {
  // The test for a tag line looks at the first characters of a line; at a
  // reference's short last line they reach into the next reference, which
  // the reader in line has read by then.
  const struct {
    const char* fixture;
    const char* lastLine;
  } kCases[] = {
      {"hostile_lf_only/PM004.TXT", "x"},
      {"hostile_lf_only/PM004.TXT", "xy"},
      {"ml_pubmed_download/pubmed-heart-set.txt", "AB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " with \"" + c.lastLine + "\"");
    TaskRun run;
    run.input = Repeated(WithLastLine(Fixture(c.fixture), c.lastLine));
    run.inputName = std::filesystem::path(c.fixture).filename().string();
    ExpectSameWithSeveral(run);
  }
}

TEST(ParallelConvertTest, AReferenceTooLongForABlockAndTheRestAreReadInLine) {
  // An abstract of ten megabytes between the references of a real export:
  // the workers' blocks stop there, and the task reads on in line.
  const std::string references = Fixture("ml_pubmed_download/pubmed-heart-set.txt");
  std::string longAbstract = "PMID- 999999\nTI  - A long one\nAB  - Text";
  for (int i = 0; i < 200000; ++i) longAbstract += "\n      that goes on and on and on and on";
  TaskRun run;
  run.input = Repeated(references) + longAbstract + "\n\n" + Repeated(references);
  run.inputName = "pubmed-heart-set.txt";
  const Seen one = Convert(run, {1, PARALLEL_BLOCK_SIZE, READ_BLOCK_SIZE});
  for (const Workers& workers :
       {Workers{4, 4096, READ_BLOCK_SIZE}, Workers{8, 1, READ_BLOCK_SIZE}}) {
    SCOPED_TRACE(std::to_string(workers.jobs) + " workers, blocks of " +
                 std::to_string(workers.blockSize));
    ExpectSame(one, Convert(run, workers));
  }
}

TEST(ParallelConvertTest, DuplicatesAndSplitPiecesAreDecidedInInputOrder) {
  // Twice over in one task, and the task twice in one run: every reference
  // of the second half and of the second task is a duplicate; a piece of
  // the output holds three records.
  TaskRun run;
  run.input = Fixture("ml_pubmed_download/pubmed-heart-set.txt");
  run.input += run.input;
  run.inputName = "pubmed-heart-set.txt";
  run.tasks = 2;
  run.settings.SkipDuplicates = 1;
  run.split = 3;
  ExpectSameWithSeveral(run);
}

TEST(ParallelConvertTest, AStopAtAPumpEndsAfterThatReference) {
  for (const int pump : {1, 2, 9, 40}) {
    SCOPED_TRACE("stopped at pump " + std::to_string(pump));
    TaskRun run;
    run.input = Fixture("pm_mixed/PM004.TXT") + Fixture("pm_mixed/PM004.TXT");
    run.abortAtPump = pump;
    ExpectSameWithSeveral(run);
  }
}

// The records of an output, each up to its end line.
std::vector<std::string> Records(const std::string& output) {
  std::vector<std::string> records;
  std::size_t from = 0;
  for (std::size_t end; (end = output.find("ER  - \r\n", from)) != std::string::npos;) {
    records.push_back(output.substr(from, end + 8 - from));
    from = end + 8;
  }
  return records;
}

TEST(ParallelConvertTest, ASettingsChangeWhileATaskRunsHoldsFromTheNextBlock) {
  // References of one shape, each read in the same number of pumps; the
  // change comes at the last pump of the 500th, far behind the first
  // block (which holds the bytes read to tell the source).
  constexpr std::size_t REFERENCES = 1000;
  constexpr std::size_t CHANGED_AFTER = 500;
  std::string input;
  for (std::size_t i = 1; i <= REFERENCES; ++i) {
    input += "PMID- " + std::to_string(i) + "\r\nAU  - Smith JA\r\nTI  - Title " +
             std::to_string(i) + "\r\nPT  - Review\r\nSO  - Lancet 1996;347:" + std::to_string(i) +
             "\r\n\r\n";
  }
  TaskRun before;
  before.input = input;
  before.settings.RMVersion = 0;
  TaskRun after = before;
  after.settings.RMVersion = 3;
  const Workers one{1, PARALLEL_BLOCK_SIZE, 32767};
  const Seen whole = Convert(before, one);
  const std::vector<std::string> old = Records(whole.files.at("out.txt"));
  const std::vector<std::string> changed = Records(Convert(after, one).files.at("out.txt"));
  ASSERT_EQ(REFERENCES, old.size());
  ASSERT_EQ(REFERENCES, changed.size());
  TaskRun run = before;
  run.changedSettings = after.settings;
  run.changeAtPump = whole.pumps / static_cast<int>(REFERENCES) * CHANGED_AFTER;
  // On one thread it holds from the next reference; with a block of one
  // reference, from the next but one; with blocks of several, from the
  // block behind the one being written.
  for (const Workers workers : {one, Workers{8, 1, 7}, Workers{4, 300, 7}}) {
    SCOPED_TRACE(std::to_string(workers.jobs) + " workers, blocks of " +
                 std::to_string(workers.blockSize));
    const std::vector<std::string> records = Records(Convert(run, workers).files.at("out.txt"));
    ASSERT_EQ(REFERENCES, records.size());
    std::size_t kept = 0;  // the references converted as before the change
    while (kept < records.size() && records[kept] == old[kept]) ++kept;
    for (std::size_t i = kept; i < records.size(); ++i) {
      EXPECT_EQ(changed[i], records[i]) << "reference " << i + 1;
    }
    const std::size_t lag = workers.jobs == 1 ? 0 : workers.blockSize == 1 ? 1 : 300 / 80 + 1;
    EXPECT_GE(kept, CHANGED_AFTER - 1);
    EXPECT_LE(kept, CHANGED_AFTER + lag) << "the change held from reference " << kept + 1;
  }
}

TEST(ParallelConvertTest, AFailedWriteEndsAfterTheWholeRecordsBeforeIt) {
  const std::string input = Fixture("ml_pubmed_download/pubmed-heart-set.txt");
  for (const bool gather : {true, false}) {
    SCOPED_TRACE(gather ? "writes gathered" : "every reference written at once");
    TaskRun full;
    full.input = input;
    full.inputName = "pubmed-heart-set.txt";
    full.gatherWrites = gather;
    full.outputOnFullDisk = true;
    ExpectSameWithSeveral(full);
    for (const rlim_t limit : {rlim_t{700}, rlim_t{5000}, rlim_t{20000}}) {
      SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
      TaskRun limited = full;
      limited.outputOnFullDisk = false;
      limited.fileSizeLimit = limit;
      ExpectSameWithSeveral(limited);
    }
  }
}

}  // namespace
}  // namespace tagwise
