// Ctrl-C in the middle of a file: the running task ends after its current
// reference, with its report, no record is cut, no further file is started
// and the exit status is 130.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reference whose abstract makes it longer than the reader's blocks.
std::string Reference(int n) {
  return "PMID- " + std::to_string(n) + "\r\nAU  - Smith JA\r\nTI  - Title " + std::to_string(n) +
         "\r\nAB  - " + std::string(70000, 'a') +
         "\r\nPT  - Review\r\nSO  - Lancet 1996;347:" + std::to_string(n) + "\r\n\r\n";
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return;  // the reader has gone
    done += static_cast<std::size_t>(wrote);
  }
}

TEST(InterruptTest, CtrlCEndsTheTaskAfterItsReferenceAndStartsNoFurtherFile) {
  std::string pattern = (fs::temp_directory_path() / "tagwise-int-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path fifo = dir / "PM001.TXT";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::ofstream(dir / "PM002.TXT", std::ios::binary) << Reference(9);

  std::signal(SIGPIPE, SIG_IGN);
  tagwise::Child convert =
      tagwise::Command(TAGWISE_CONVERT, {"-o", "out.txt", "PM001.TXT", "PM002.TXT"})
          .In(dir)
          .Stdout(tagwise::Stream::Null())
          .Start();
  const int input = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(input, 0);
  WriteAll(input, Reference(1) + Reference(2));
  ::usleep(200 * 1000);
  convert.Signal(SIGINT);
  ::usleep(100 * 1000);
  for (int n = 3; n <= 6; ++n) WriteAll(input, Reference(n));
  ::close(input);
  const tagwise::Finished& run = convert.Wait();
  ASSERT_EQ(0, run.signal);
  EXPECT_EQ(130, run.exitCode);

  const std::string output = ReadFile(dir / "out.txt");
  const std::string log = ReadFile(dir / "out.LOG");
  std::size_t records = 0;
  for (std::size_t at = output.find("\r\nTY  - JOUR\r\n"); at != std::string::npos;
       at = output.find("\r\nTY  - JOUR\r\n", at + 1)) {
    ++records;
  }
  EXPECT_GE(records, 1u);
  EXPECT_LT(records, 6u);
  EXPECT_TRUE(output.ends_with("ER  - \r\n"));
  EXPECT_NE(std::string::npos,
            log.find(std::to_string(records) + " Reference(s) were converted with "));
  EXPECT_EQ(std::string::npos, log.find("PM002.TXT"));
  if (!HasFailure()) fs::remove_all(dir);
}

// Inputs converted side by side, two of them waiting (--wait) for the locks
// of their old outputs: Ctrl-C reaches the waits of every task, whichever
// thread it arrives at, so the run ends at once with exit status 130;
// those two begin nothing and their old outputs are left as they were.
TEST(InterruptTest, CtrlCEndsTheWaitsOfTasksSideBySide) {
  std::string pattern = (fs::temp_directory_path() / "tagwise-int-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  fs::create_directory(dir / "out");
  const std::vector<std::string> names = {"PMa", "PMb", "PMc", "PMd"};
  std::vector<std::string> args = {"--each", "--wait", "-j", "8", "--output-dir", "out",
                                   "--summary-json", "summary.json"};
  for (const std::string& name : names) {
    std::ofstream(dir / (name + ".TXT"), std::ios::binary) << Reference(1);
    args.push_back(name + ".TXT");
  }
  // The locks of a conversion that writes the old outputs of PMb and PMc.
  std::vector<int> held;
  for (const std::string name : {"PMb", "PMc"}) {
    const fs::path old = dir / "out" / (name + ".ris");
    std::ofstream(old, std::ios::binary) << "old\n";
    held.push_back(::open(old.c_str(), O_RDWR));
    ASSERT_GE(held.back(), 0);
    ASSERT_EQ(0, ::flock(held.back(), LOCK_EX));
  }

  tagwise::Child convert = tagwise::Command(TAGWISE_CONVERT, args).In(dir).Start();
  // PMd is converted beside the two that wait.
  for (int i = 0; i < 100 && ReadFile(dir / "out" / "PMd.LOG").find("converted") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  convert.Signal(SIGINT);
  const tagwise::Finished& run = convert.Wait(std::chrono::seconds(20));
  for (const int fd : held) ::close(fd);
  ASSERT_FALSE(run.timedOut) << "a task went on waiting";
  EXPECT_EQ(130, run.exitCode);
  EXPECT_EQ("old\n", ReadFile(dir / "out" / "PMb.ris"));
  EXPECT_EQ("old\n", ReadFile(dir / "out" / "PMc.ris"));
  for (const std::string name : {"PMa", "PMd"}) {
    EXPECT_TRUE(ReadFile(dir / "out" / (name + ".ris")).ends_with("ER  - \r\n")) << name;
  }
  // One object per input, in order: the two that waited did not start.
  const std::string summary = ReadFile(dir / "summary.json");
  std::size_t at = 0;
  for (const char* result : {"\"done\"", "\"not_started\"", "\"not_started\"", "\"done\""}) {
    at = summary.find(result, at);
    ASSERT_NE(std::string::npos, at) << result << " in " << summary;
    ++at;
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
