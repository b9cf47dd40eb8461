// What a user sees when tagwise-convert meets real faults: a failing
// read, limits of the process, a second conversion on the same files,
// signals and kills, hostile settings and inputs, closed streams. Every
// run keeps the promise that each reference read ends in the output or
// the log, and that the output holds only whole records.
#include <fcntl.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "test_files.h"

namespace tagwise {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr std::string_view HEADER = "\r\nTagwise (2.2/RefMan6) log for input file:\r\n";

std::string Report(std::size_t read, const char* output = "out.txt") {
  return std::to_string(read) + " Reference(s) were converted with PUBMED/GRATEMED filter\r\n" +
         "Output went to " + output + "\r\n";
}

// Waits, a few seconds at most, until done() holds.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Test references of the PubMed source: clean ones convert, with an
// abstract of abstractLength characters.
std::string PubMedReferences(int first, int last, std::size_t abstractLength = 0) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    const std::string n = std::to_string(i);
    text += "PMID- " + n + "\r\nAU  - Smith JA\r\nTI  - Title " + n + "\r\nPT  - Review\r\n";
    if (abstractLength > 0) text += "AB  - " + std::string(abstractLength, 'a') + "\r\n";
    text += "SO  - Lancet 1996;347:" + n + "\r\n\r\n";
  }
  return text;
}

std::size_t CountOf(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whether text is made of whole RIS records only, each framed by an empty
// line, its type line and its end line.
bool HoldsWholeRecordsOnly(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 14, "\r\nTY  - JOUR\r\n") != 0) return false;
    const std::size_t end = text.find("\r\nER  - \r\n", at + 12);
    if (end == std::string::npos) return false;
    const std::size_t next = text.find("TY  - ", at + 14);
    if (next != std::string::npos && next < end) return false;  // a cut record inside
    at = end + 10;
  }
  return true;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

class ProcessFaultsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
  // tagwise-convert in the test's folder.
  Command Convert(std::vector<std::string> args) const {
    return Command(TAGWISE_CONVERT, std::move(args)).In(dir_.path());
  }
  TempDir dir_;
};

TEST_F(ProcessFaultsTest, AReadErrorFailsTheTaskAfterTheWholeReferencesReadSoFar) {
  const std::string input = PubMedReferences(1, 3000, 300);
  WriteFile(dir_ / "PM001.TXT", input);
  const struct {
    const char* name;
    std::size_t failAfter;
  } kCases[] = {{"at the first byte", 0}, {"in the first block", 1000}, {"after 400 KB", 400'000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "out.LOG");
    const Finished run = Convert({"-q", "-o", "out.txt", "PM001.TXT"})
                             .Env("LD_PRELOAD", READ_ERROR_SHIM)
                             .Env("TAGWISE_FAIL_READ_OF", "/PM001.TXT")
                             .Env("TAGWISE_FAIL_READ_AFTER", std::to_string(c.failAfter))
                             .Run();
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("tagwise-convert: Cannot read from PM001.TXT: Input/output error.\n", run.stderrText);
    const std::string output = ReadFile(dir_ / "out.txt");
    const std::string log = ReadFile(dir_ / "out.LOG");
    EXPECT_TRUE(HoldsWholeRecordsOnly(output));
    const std::size_t records = CountOf(output, "\r\nTY  - JOUR\r\n");
    EXPECT_LE(records * 390, c.failAfter) << "no reference past the error";
    if (c.failAfter == 0) {
      EXPECT_EQ(std::string(HEADER) + "PM001.TXT\r\n", log);
    } else {
      EXPECT_GE(records, c.failAfter / 420) << "every whole reference before the error";
      EXPECT_TRUE(log.ends_with(Report(records)))
          << log.substr(log.size() - std::min<std::size_t>(log.size(), 200));
    }
  }
}

TEST_F(ProcessFaultsTest, ACharacterDeviceIsRefusedAndAFifoWaitingForInputEndsAtCtrlC) {
  const Finished zero = Convert({"-q", "-o", "out.txt", "/dev/zero"}).Run();
  EXPECT_EQ(1, zero.exitCode);
  EXPECT_EQ("tagwise-convert: Cannot read from /dev/zero: not a file.\n", zero.stderrText);

  // A FIFO is read; Ctrl-C ends the task at once, also while the reader
  // waits for input or is inside a line that does not end.
  const struct {
    const char* name;
    std::string fed;  // what the FIFO delivers before the signal
  } kCases[] = {
      {"waiting for the first bytes", ""},
      {"waiting after two references", PubMedReferences(1, 2)},
      {"inside an endless line",
       PubMedReferences(1, 2) + "PMID- 3\r\nAB  - " + std::string(3 << 20, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = dir_ / "PM-fifo.TXT";
    fs::remove(fifo);
    fs::remove(dir_ / "out.txt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    Child convert = Convert({"-q", "-o", "out.txt", "PM-fifo.TXT"}).Start();
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    WriteAll(writer, c.fed);
    if (!c.fed.empty()) {
      EXPECT_TRUE(WaitUntil(
          [&] { return fs::exists(dir_ / "out.LOG") && fs::file_size(dir_ / "out.LOG") > 0; }));
    }
    ::usleep(100'000);
    convert.Signal(SIGINT);
    // The writer stays open: the task must not wait for the end of the input.
    const bool ended = !convert.Wait(std::chrono::seconds(5)).timedOut;
    ::close(writer);
    EXPECT_TRUE(ended) << "Ctrl-C did not end the task";
    const std::string output = ReadFile(dir_ / "out.txt");
    EXPECT_TRUE(HoldsWholeRecordsOnly(output));
    // The task ends after the reference it is in; what stays unread is
    // not converted.
    const std::size_t records = CountOf(output, "\r\nTY  - JOUR\r\n");
    EXPECT_LE(records, c.fed.empty() ? 0u : 2u);
    EXPECT_GE(records, c.fed.empty() ? 0u : 1u);
  }
}

TEST_F(ProcessFaultsTest, AFileSizeLimitEndsTheTaskWithAMessageNotASignal) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 400));
  const Finished run = Convert({"-q", "-o", "out.txt", "PM001.TXT"})
                           .Prepare([] {
                             std::signal(SIGXFSZ, SIG_DFL);
                             const rlimit limit{12000, 12000};
                             (void)::setrlimit(RLIMIT_FSIZE, &limit);
                           })
                           .Run();
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("tagwise-convert: Invalid file handle Cannot write output or log file.\n",
            run.stderrText);
  const std::string output = ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(HoldsWholeRecordsOnly(output));
  EXPECT_GT(output.size(), 10000u);
}

TEST_F(ProcessFaultsTest, AFailedWriteStopsARunOfSeveralFilesWhereItHappened) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 400));
  WriteFile(dir_ / "PM002.TXT", PubMedReferences(1001, 1002));
  const Finished run = Convert({"-q", "-o", "out.txt", "PM001.TXT", "PM002.TXT"})
                           .Prepare([] {
                             const rlimit limit{12000, 12000};
                             (void)::setrlimit(RLIMIT_FSIZE, &limit);
                           })
                           .Run();
  EXPECT_EQ(1, run.exitCode);
  const std::string output = ReadFile(dir_ / "out.txt");
  const std::size_t written = CountOf(output, "\r\nTY  - JOUR\r\n");
  EXPECT_EQ(
      "tagwise-convert: Invalid file handle Cannot write output or log file.\n"
      "tagwise-convert: The run stopped at reference " +
          std::to_string(written + 1) + " of PM001.TXT; the files after it were not converted.\n",
      run.stderrText);
  EXPECT_TRUE(HoldsWholeRecordsOnly(output));
  EXPECT_EQ(std::string::npos, output.find("Title 1001"));
  EXPECT_EQ(std::string::npos, ReadFile(dir_ / "out.LOG").find("PM002.TXT"));
}

TEST_F(ProcessFaultsTest, RunningOutOfMemoryEndsTheTaskAfterItsWholeRecords) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  std::string input = PubMedReferences(1, 150);
  input += "PMID- 999\r\nAU  - Smith JA\r\nTI  - " + std::string(10'000'000, 't') + "\r\n\r\n";
  input += PubMedReferences(151, 300);
  WriteFile(dir_ / "PM001.TXT", input);
  // The libraries alone take most of the address space the program needs,
  // and their share moves with every build: the limit is the least that
  // converts the short references, and a few MB more, far below what the
  // long one takes.
  WriteFile(dir_ / "PM002.TXT", PubMedReferences(1, 150));
  const auto limited = [](rlim_t kib) {
    return [kib] {
      const rlimit limit{kib << 10, kib << 10};
      (void)::setrlimit(RLIMIT_AS, &limit);
    };
  };
  rlim_t startKib = 40'000;
  while (
      startKib < 200'000 &&
      Convert({"-q", "-o", "short.txt", "PM002.TXT"}).Prepare(limited(startKib)).Run().exitCode !=
          0) {
    startKib += 1'000;
  }
  const Finished run =
      Convert({"-q", "-o", "out.txt", "PM001.TXT"}).Prepare(limited(startKib + 4'000)).Run();
  if (run.exitCode == 0) GTEST_SKIP() << "the limit left enough memory on this system";
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("tagwise-convert: Windows is out of memory\n", run.stderrText);
  const std::string output = ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(HoldsWholeRecordsOnly(output));
  EXPECT_EQ(150u, CountOf(output, "\r\nTY  - JOUR\r\n"));
  EXPECT_TRUE(ReadFile(dir_ / "out.LOG").ends_with(Report(150)));
}

// A conversion that holds out.txt while it waits for the rest of its input
// on a FIFO; a second finds the files busy, a third waits for them.
TEST_F(ProcessFaultsTest, ASecondConversionOnTheSameOutputFailsOrWaits) {
  const std::string fifo = dir_ / "PM-fifo.TXT";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  WriteFile(dir_ / "PM002.TXT", PubMedReferences(1001, 1100));
  Child first = Convert({"-q", "-o", "out.txt", "PM-fifo.TXT"}).Start();
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  WriteAll(writer, PubMedReferences(1, 200));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "out.LOG"); }));
  ::usleep(100'000);

  const Finished busy = Convert({"-q", "-o", "out.txt", "PM002.TXT"}).Run();
  EXPECT_EQ(1, busy.exitCode);
  EXPECT_EQ(
      "tagwise-convert: Cannot write to out.txt: it is being written by another conversion.\n",
      busy.stderrText);
  Child waiting = Convert({"-q", "--wait", "-o", "out.txt", "PM002.TXT"}).Start();
  ::usleep(200'000);
  EXPECT_FALSE(waiting.Ended()) << "it waits for the first";
  WriteAll(writer, PubMedReferences(201, 300));
  ::close(writer);
  EXPECT_EQ(0, first.Wait().exitCode);
  EXPECT_EQ(0, waiting.Wait().exitCode);
  const std::string output = ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(HoldsWholeRecordsOnly(output));
  EXPECT_EQ(400u, CountOf(output, "\r\nTY  - JOUR\r\n"));
  EXPECT_LT(output.find("TI  - Title 300\r\n"), output.find("TI  - Title 1001\r\n"));
  const std::string log = ReadFile(dir_ / "out.LOG");
  EXPECT_EQ(std::string(HEADER) + "PM-fifo.TXT\r\n" + Report(300) + std::string(HEADER) +
                "PM002.TXT\r\n" + Report(100),
            log);
}

TEST_F(ProcessFaultsTest, SignalsEndTheTaskAfterWholeRecords) {
  const struct {
    const char* name;
    std::vector<int> signals;
  } kCases[] = {
      {"SIGHUP", {SIGHUP}},
      {"two SIGINTs back to back", {SIGINT, SIGINT}},
      {"two SIGTERMs back to back", {SIGTERM, SIGTERM}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = dir_ / "PM-fifo.TXT";
    fs::remove(fifo);
    fs::remove(dir_ / "out.txt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    Child convert = Convert({"-q", "-o", "out.txt", "PM-fifo.TXT"}).Start();
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Large references, so that the signals come while a block is written.
    WriteAll(writer, PubMedReferences(1, 40, 60'000));
    for (int s : c.signals) convert.Signal(s);
    WriteAll(writer, PubMedReferences(41, 60, 60'000));
    ::close(writer);
    EXPECT_EQ(130, convert.Wait().exitCode);
    EXPECT_TRUE(HoldsWholeRecordsOnly(ReadFile(dir_ / "out.txt")));
  }
}

TEST_F(ProcessFaultsTest, AKilledRunLeavesNoCutRecordForTheNextRun) {
  // What a kill -9 in the middle of a write leaves: a record cut short.
  const std::string whole = "\r\nTY  - JOUR\r\nTI  - Earlier\r\nER  - \r\n";
  WriteFile(dir_ / "out.txt", whole + "\r\nTY  - JOUR\r\nTI  - Cut sh");
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 2));
  const Finished run = Convert({"-q", "-o", "out.txt", "PM001.TXT"}).Run();
  EXPECT_EQ(0, run.exitCode);
  const std::string output = ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(output.starts_with(whole + "\r\nTY  - JOUR\r\nTI  - Title 1\r\n")) << output;
  EXPECT_TRUE(HoldsWholeRecordsOnly(output));
  EXPECT_EQ(std::string(HEADER) + "PM001.TXT\r\n" +
                "A record cut off by an earlier interruption was removed from out.txt.\r\n" +
                Report(2),
            ReadFile(dir_ / "out.LOG"));

  // kill -9 at random moments, a bounded number of times: after each run
  // the output holds whole records only.
  WriteFile(dir_ / "PM002.TXT", PubMedReferences(1, 300, 3000));
  std::mt19937 random(20261223);
  for (int round = 0; round < 12; ++round) {
    Child killed = Convert({"-q", "-o", "out.txt", "PM002.TXT"}).Start();
    ::usleep(std::uniform_int_distribution<int>(0, 40'000)(random));
    killed.Signal(SIGKILL);
    killed.Wait();
    EXPECT_EQ(0, Convert({"-q", "-o", "out.txt", "PM001.TXT"}).Run().exitCode);
    ASSERT_TRUE(HoldsWholeRecordsOnly(ReadFile(dir_ / "out.txt"))) << "round " << round;
  }
}

TEST_F(ProcessFaultsTest, TheOutputIsNeverItsOwnLogAndOverwriteChecksTheInputsFirst) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 2));
  WriteFile(dir_ / "out.txt", "kept");
  fs::create_symlink("same.LOG", dir_ / "link.txt");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {"an output that is its own log",
       {"-o", "same.LOG", "PM001.TXT"},
       "tagwise-convert: Cannot write to same.LOG: it would be its own log.\n"},
      {"an output through a link to its own log",
       {"-o", "link.txt", "--log", "same.LOG", "PM001.TXT"},
       "tagwise-convert: Cannot write to same.LOG: it would be its own log.\n"},
      {"an output that names no file",
       {"-o", ".", "PM001.TXT"},
       "tagwise-convert: Cannot write to .: it names no file.\n"},
      {"an overwrite with a mistyped input",
       {"--overwrite", "-o", "out.txt", "PM001.TXT", "PM01.TXT"},
       "tagwise-convert: Cannot read from PM01.TXT: No such file or directory.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished run = Convert(args).Run();
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(c.message, run.stderrText);
    EXPECT_EQ("kept", ReadFile(dir_ / "out.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "same.LOG"));
    EXPECT_FALSE(fs::exists(dir_ / "..LOG"));
  }
}

TEST_F(ProcessFaultsTest, TheLogIsNamedAfterTheOutputFileName) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 1));
  fs::create_directories(dir_.path() / "refs.d");
  fs::create_directories(dir_.path() / "sub" / "d");
  const struct {
    const char* output;
    const char* log;
  } kCases[] = {
      {"./refs", "refs.LOG"}, {"refs.d/out", "refs.d/out.LOG"}, {"sub/d/out.ris", "sub/d/out.LOG"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(0, Convert({"-q", "-o", c.output, "PM001.TXT"}).Run().exitCode);
    EXPECT_TRUE(fs::exists(dir_ / c.log));
  }
  EXPECT_FALSE(fs::exists(dir_ / ".LOG"));
  EXPECT_FALSE(fs::exists(dir_ / "refs.LOG.LOG"));
}

TEST_F(ProcessFaultsTest, SettingsAreCheckedBeforeTheyAreUsed) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 1));
  WriteFile(dir_ / "bad.ini", "[Tagwise]\nRMVersion=2147483647\nDefFilter=-5\nAutoDetect=banana\n");
  WriteFile(dir_ / "big.ini", "[Tagwise]\n" + std::string(2 << 20, ';'));
  const Finished bad = Convert({"-q", "--config", "bad.ini", "-o", "out.txt", "PM001.TXT"}).Run();
  EXPECT_EQ(0, bad.exitCode);
  EXPECT_EQ(
      "tagwise-convert: bad.ini: AutoDetect=banana is not a number; the default 1 is used.\n"
      "tagwise-convert: bad.ini: RMVersion=2147483647 is out of range (0 to 3); the default 0 is "
      "used.\n"
      "tagwise-convert: bad.ini: DefFilter=-5 names no data source (0 to 11); files without a "
      "known "
      "prefix are converted with no filter.\n",
      bad.stderrText);
  EXPECT_TRUE(ReadFile(dir_ / "out.LOG").starts_with(HEADER));
  EXPECT_EQ(1u, CountOf(ReadFile(dir_ / "out.txt"), "\r\nTY  - JOUR\r\n"));

  const struct {
    const char* config;
    const char* message;
  } kRefused[] = {
      {"missing.ini", "--config: File does not exist: missing.ini"},
      {"big.ini", "tagwise-convert: big.ini is larger than 1 MiB: not a settings file.\n"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.config);
    const Finished run = Convert({"-q", "--config", c.config, "-o", "x.txt", "PM001.TXT"}).Run();
    EXPECT_EQ(2, run.exitCode);
    EXPECT_NE(std::string::npos, run.stderrText.find(c.message)) << run.stderrText;
    EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
  }
}

TEST_F(ProcessFaultsTest, MessagesGiveTheReasonAndClosedStreamsNeverReachTheOutput) {
  WriteFile(dir_ / "PM001.TXT", PubMedReferences(1, 2));
  const Finished missingDir = Convert({"-q", "-o", "no/out.txt", "PM001.TXT"}).Run();
  EXPECT_EQ(1, missingDir.exitCode);
  EXPECT_EQ(
      "tagwise-convert: Cannot write to no/out.txt: No such file or directory.\n"
      "tagwise-convert: Cannot write to no/out.LOG: No such file or directory.\n",
      missingDir.stderrText);

  // With standard output and error closed, the first files opened would
  // take their numbers: the summary and the messages must not land there.
  const Finished closed = Convert({"-o", "out.txt", "PM001.TXT", "missing.TXT"})
                              .Stdout(Stream::Closed())
                              .Stderr(Stream::Closed())
                              .Run();
  EXPECT_EQ(1, closed.exitCode);
  const std::string output = ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(HoldsWholeRecordsOnly(output)) << output;
  EXPECT_EQ(2u, CountOf(output, "\r\nTY  - JOUR\r\n"));
  EXPECT_EQ(std::string::npos, ReadFile(dir_ / "out.LOG").find("Cannot"));

  // A closed pipe on standard output: a message and exit status 1. The
  // child starts with SIGPIPE at its default, as under a shell.
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ::close(ends[0]);
  Child writer =
      Convert({"-o", "out2.txt", "PM001.TXT"}).Stdout(Stream::Descriptor(ends[1])).Start();
  ::close(ends[1]);
  const Finished piped = writer.Wait();
  EXPECT_EQ(1, piped.exitCode);
  EXPECT_EQ("tagwise-convert: Cannot write to standard output: Broken pipe.\n", piped.stderrText);
  EXPECT_EQ(2u, CountOf(ReadFile(dir_ / "out2.txt"), "\r\nTY  - JOUR\r\n"));
}

TEST_F(ProcessFaultsTest, ControlCharactersOfANameAreEscapedOnATerminal) {
  int terminal = -1;
  int side = -1;
  ASSERT_EQ(0, ::openpty(&terminal, &side, nullptr, nullptr, nullptr));
  Child convert = Convert({"-q", "-o", "out.txt", "PM\x1b[2J.TXT"})
                      .Stdin(Stream::Descriptor(side))
                      .Stdout(Stream::Descriptor(side))
                      .Stderr(Stream::Descriptor(side))
                      .Start();
  ::close(side);  // the terminal ends once the child has closed its side
  std::string shown;
  char buffer[512];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  ::close(terminal);
  EXPECT_EQ(1, convert.Wait().exitCode);
  EXPECT_NE(std::string::npos,
            shown.find("Cannot read from PM\\x1b[2J.TXT: No such file or directory."))
      << shown;
  EXPECT_EQ(std::string::npos, shown.find('\x1b'));
}

TEST_F(ProcessFaultsTest, TheReportLinesThatFitOnAFullDiskAreKeptWhole) {
  // Every reference goes to the log only; the limit leaves room for the
  // first report line and part of the second.
  std::string input;
  for (int i = 1; i <= 3; ++i) input += "PMID- " + std::to_string(i) + "\r\nTI  - T\r\n\r\n";
  WriteFile(dir_ / "PM001.TXT", input);
  ASSERT_EQ(0, Convert({"-q", "-o", "full.txt", "PM001.TXT"}).Run().exitCode);
  const std::string full = ReadFile(dir_ / "full.LOG");
  const std::string firstLine = "3 Reference(s) were converted with PUBMED/GRATEMED filter\r\n";
  const std::size_t reportAt = full.find(firstLine);
  ASSERT_NE(std::string::npos, reportAt);
  const rlim_t size = reportAt + firstLine.size() + 5;
  const Finished run = Convert({"-q", "-o", "out.txt", "PM001.TXT"})
                           .Prepare([size] {
                             const rlimit limit{size, size};
                             (void)::setrlimit(RLIMIT_FSIZE, &limit);
                           })
                           .Run();
  EXPECT_EQ(full.substr(0, reportAt + firstLine.size()), ReadFile(dir_ / "out.LOG"));
  (void)run;
}

}  // namespace
}  // namespace tagwise
