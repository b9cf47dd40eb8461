#include "engine/file_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/task_files.h"
#include "test_files.h"

namespace tagwise {
namespace {

constexpr int APPEND = O_WRONLY | O_APPEND | O_CREAT;

int OpenLocked(const std::string& path) {
  int fd = ::open(path.c_str(), APPEND, 0644);
  if (fd >= 0 && LockForWriting(fd, path, APPEND, false) != LOCK_TAKEN) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(FileLockTest, ASecondOpenOfTheFileFindsItBusyUntilTheFirstCloses) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  const int first = OpenLocked(path);
  ASSERT_GE(first, 0);
  int second = ::open(path.c_str(), APPEND, 0644);
  EXPECT_EQ(LOCK_BUSY, LockForWriting(second, path, APPEND, false));
  EXPECT_TRUE(IsBeingWritten(path));
  EXPECT_EQ(EBUSY, DeleteUnlessLocked(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  ::close(first);
  EXPECT_FALSE(IsBeingWritten(path));
  EXPECT_EQ(LOCK_TAKEN, LockForWriting(second, path, APPEND, false));
  ::close(second);
}

TEST(FileLockTest, AnotherProcessWaitsForTheLock) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  const int held = OpenLocked(path);
  ASSERT_GE(held, 0);
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(held);  // the copy of the parent's open file would hold its lock
    int fd = ::open(path.c_str(), APPEND, 0644);
    const bool busy = LockForWriting(fd, path, APPEND, false) == LOCK_BUSY;
    (void)!::write(ready[1], "x", 1);
    const bool taken = LockForWriting(fd, path, APPEND, true) == LOCK_TAKEN;
    ::_exit(busy && taken ? 0 : 1);
  }
  char c;
  ASSERT_EQ(1, ::read(ready[0], &c, 1));
  ::close(held);  // lets the waiting child go on
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FileLockTest, TheLockFollowsTheNameWhenTheFileWasDeletedBeforeTheLock) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  int fd = ::open(path.c_str(), APPEND, 0644);
  ASSERT_EQ(0, DeleteUnlessLocked(path));  // no lock yet: deleted
  ASSERT_EQ(LOCK_TAKEN, LockForWriting(fd, path, APPEND, false));
  EXPECT_TRUE(std::filesystem::exists(path)) << "opened again under its name";
  EXPECT_TRUE(IsBeingWritten(path));
  EXPECT_EQ(ENOENT, DeleteUnlessLocked(dir / "missing.txt"));
  ::close(fd);
}

// What the lock hands back stands for the file it locked, whose length the
// check for a cut-off record goes by, and not for the one first opened.
TEST(FileLockTest, TheStatAfterTheLockIsTheFileThatTheNameNamesNow) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  AppendFile first;
  ASSERT_TRUE(first.Open(path));
  ASSERT_EQ(0, DeleteUnlessLocked(path));
  AppendFile second;
  ASSERT_TRUE(second.Open(path) && second.Write("TY  - JOUR\r\n"));
  EXPECT_FALSE(first.IsSameFile(second));

  int fd = ::open(path.c_str(), APPEND, 0644);
  struct stat info {};
  ASSERT_EQ(0, ::fstat(fd, &info));
  ASSERT_EQ(0, DeleteUnlessLocked(path));
  ASSERT_TRUE(second.Write("ER  - \r\n"));  // still the replaced file
  AppendFile third;
  ASSERT_TRUE(third.Open(path) && third.Write("TY"));
  ASSERT_EQ(LOCK_TAKEN, LockForWriting(fd, path, APPEND, false, info));
  EXPECT_EQ(2, info.st_size);
  ::close(fd);

  ASSERT_EQ(LOCK_TAKEN, first.Lock(path, false));
  EXPECT_TRUE(first.IsSameFile(third));
  EXPECT_FALSE(first.IsSameFile(second));
}

}  // namespace
}  // namespace tagwise
