// Disks that fill up part way through a task, through tagwise-convert. A
// small tmpfs, mounted in a mount namespace of a child process (as root, or
// in a user namespace otherwise), gives ENOSPC at a real page boundary in
// the middle of a record; a file size limit gives EFBIG, a write error of
// another kind. Each run is compared with the same run on an ordinary disk:
// the task must stop after the reference whose write failed, with
// everything written before it intact and the engine's message.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "test_files.h"

namespace tagwise {
namespace {

namespace fs = std::filesystem;

constexpr int CANNOT_MOUNT = 200;
constexpr std::string_view DISK_FULL =
    "tagwise-convert: Disk full. Cannot write output or log file.\n";
constexpr std::string_view OTHER_WRITE_ERROR =
    "tagwise-convert: Invalid file handle Cannot write output or log file.\n";

struct TaskRun {
  int status = -1;
  std::string stderrText;
  std::string output;
  std::string log;
};

// tagwise-convert on ../PM001.TXT, output out.txt, in cwd, with its home
// in dir and its standard error in dir/.stderr, where a test in another
// mount namespace can read it too; prepare runs in the child before the
// program.
Command ConvertIn(
    const fs::path& dir, const fs::path& cwd, const std::function<void()>& prepare = [] {}) {
  return Command(TAGWISE_CONVERT, {"-o", "out.txt", "../PM001.TXT"})
      .In(cwd)
      .Home(dir)
      .Stderr(Stream::File(dir / ".stderr"))
      .Prepare(prepare);
}

TaskRun Collect(const fs::path& dir, const fs::path& files, int status) {
  return {status, ReadFile((dir / ".stderr").string()), ReadFile((files / "out.txt").string()),
          ReadFile((files / "out.LOG").string())};
}

// A run on an ordinary disk, for comparison.
TaskRun RunOnDisk(
    const fs::path& dir, const std::function<void()>& prepare = [] {}) {
  fs::create_directory(dir / "disk");
  return Collect(dir, dir / "disk", ConvertIn(dir, dir / "disk", prepare).Run().exitCode);
}

bool WriteProc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A private mount namespace: as root directly, otherwise in a user
// namespace of our own.
bool EnterMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteProc("/proc/self/setgroups", "deny") &&
         WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// A run whose output and log are on a tmpfs of sizeKiB. The files are
// copied out before the tmpfs goes away with the namespace. status is
// CANNOT_MOUNT when this system allows no such mount.
TaskRun RunOnTinyDisk(const fs::path& dir, int sizeKiB) {
  const fs::path disk = dir / "tiny";
  const fs::path after = dir / "after";
  fs::create_directory(disk);
  fs::create_directory(after);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string options = "size=" + std::to_string(sizeKiB) + "k";
    if (!EnterMountNamespace() ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(CANNOT_MOUNT);
    }
    Finished run;
    try {
      run = ConvertIn(dir, disk).Run();
    } catch (const std::exception&) {
      ::_exit(127);  // never back into the tests from this copy of them
    }
    std::error_code ignored;
    for (const char* name : {"out.txt", "out.LOG"}) fs::copy(disk / name, after / name, ignored);
    // A death by a signal is passed on as one.
    if (run.signal != 0) {
      std::signal(run.signal, SIG_DFL);
      ::raise(run.signal);
    }
    ::_exit(run.exitCode);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {};
  return Collect(dir, after, WEXITSTATUS(status));
}

std::string References(int count, bool withAuthor) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "PMID- " + std::to_string(i) + "\r\n" + (withAuthor ? "AU  - Smith JA\r\n" : "") +
            "TI  - Title " + std::to_string(i) +
            "\r\nPT  - Review\r\nSO  - Lancet 1996;347:" + std::to_string(i) + "\r\n\r\n";
  }
  return text;
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr std::string_view LOG_START =
    "\r\nTagwise (2.2/RefMan6) log for input file:\r\n../PM001.TXT\r\n";

std::string Report(std::size_t read, std::size_t suspects) {
  std::string report = std::to_string(read) +
                       " Reference(s) were converted with PUBMED/GRATEMED filter\r\n"
                       "Output went to out.txt\r\n";
  if (suspects > 0) report += std::to_string(suspects) + " suspect reference(s) were detected\r\n";
  return report;
}

// The output stopped at a record boundary of the full output; the log holds
// its header and the report of a task that read one reference more than
// it wrote.
void ExpectStoppedInOutput(const TaskRun& cut, const TaskRun& full, std::string_view message) {
  EXPECT_EQ(1, cut.status);
  EXPECT_EQ(message, cut.stderrText);
  ASSERT_FALSE(cut.output.empty()) << "the disk filled before the first record";
  ASSERT_LT(cut.output.size(), full.output.size()) << "the disk did not fill";
  EXPECT_TRUE(full.output.starts_with(cut.output)) << "what was written before is intact";
  EXPECT_TRUE(full.output.substr(cut.output.size()).starts_with("\r\nTY  - JOUR\r\n"))
      << "the output ends with a whole record";
  const std::size_t written = Count(cut.output, "\r\nTY  - JOUR\r\n");
  EXPECT_EQ(std::string(LOG_START) + Report(written + 1, 0), cut.log);
}

class FailingDiskTest : public testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_ / "PM001.TXT", input_); }
  void Input(std::string text) {
    input_ = std::move(text);
    WriteFile(dir_ / "PM001.TXT", input_);
  }
  TempDir dir_;
  TempDir normal_;
  std::string input_ = References(400, true);
};

TEST_F(FailingDiskTest, OutputFillsTheDiskInTheMiddleOfARecord) {
  const TaskRun cut = RunOnTinyDisk(dir_.path(), 16);
  if (cut.status == CANNOT_MOUNT) GTEST_SKIP() << "no tmpfs can be mounted here";
  WriteFile(normal_ / "PM001.TXT", input_);
  ExpectStoppedInOutput(cut, RunOnDisk(normal_.path()), DISK_FULL);
  // The record that did not fit was written in part and taken back: the
  // file does not end at the page where the disk filled.
  EXPECT_NE(0u, cut.output.size() % 4096);
}

TEST_F(FailingDiskTest, LogFillsTheDiskInTheMiddleOfAnEntry) {
  Input(References(400, false));  // every reference goes to the log only
  const TaskRun cut = RunOnTinyDisk(dir_.path(), 16);
  if (cut.status == CANNOT_MOUNT) GTEST_SKIP() << "no tmpfs can be mounted here";
  WriteFile(normal_ / "PM001.TXT", input_);
  const TaskRun full = RunOnDisk(normal_.path());
  EXPECT_EQ(1, cut.status);
  EXPECT_EQ(DISK_FULL, cut.stderrText);
  EXPECT_EQ("", cut.output);
  // Whole entries up to the failed one, then the report if it still fit.
  const std::size_t entriesEnd = cut.log.rfind("ER  - \r\n") + 8;
  ASSERT_LT(entriesEnd, full.log.size());
  EXPECT_TRUE(full.log.starts_with(cut.log.substr(0, entriesEnd)));
  EXPECT_TRUE(full.log.substr(entriesEnd).starts_with("Reference "));
  const std::size_t entries = Count(cut.log, "ER  - \r\n");
  const std::string rest = cut.log.substr(entriesEnd);
  // The report lines are written one by one: those that fit are whole.
  const std::string report = Report(entries + 1, entries + 1);
  EXPECT_TRUE(report.starts_with(rest) && (rest.empty() || rest.ends_with("\r\n"))) << rest;
}

TEST_F(FailingDiskTest, BlocksReservedAheadNeverStopARunThatFitsTheDisk) {
  // First references that go to the output, then as many that go to the
  // log: the disk holds both files with MBs to spare, but not if the output
  // kept blocks reserved that it does not fill while the log grows.
  std::string text = References(50000, true);
  std::string toLog = References(100000, false);
  text += toLog.substr(toLog.find("PMID- 50001\r\n"));
  Input(text);
  const TaskRun onTinyDisk = RunOnTinyDisk(dir_.path(), 16 * 1024);
  if (onTinyDisk.status == CANNOT_MOUNT) GTEST_SKIP() << "no tmpfs can be mounted here";
  WriteFile(normal_ / "PM001.TXT", input_);
  const TaskRun full = RunOnDisk(normal_.path());
  ASSERT_GT(full.output.size(), std::size_t{5} << 20);
  ASSERT_GT(full.log.size(), std::size_t{5} << 20);
  ASSERT_LT(full.output.size() + full.log.size(), std::size_t{14} << 20);
  EXPECT_EQ(0, onTinyDisk.status) << onTinyDisk.stderrText;
  EXPECT_TRUE(full.output == onTinyDisk.output);
  EXPECT_TRUE(full.log == onTinyDisk.log);
}

TEST_F(FailingDiskTest, AFileSizeLimitGivesTheOtherWriteMessage) {
  const TaskRun cut = RunOnDisk(dir_.path(), [] {
    // The program itself turns the signal into EFBIG on the write.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{12000, 12000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  });
  WriteFile(normal_ / "PM001.TXT", input_);
  ExpectStoppedInOutput(cut, RunOnDisk(normal_.path()), OTHER_WRITE_ERROR);
}

}  // namespace
}  // namespace tagwise
