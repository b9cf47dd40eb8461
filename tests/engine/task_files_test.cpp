// A large output on ext4 has its blocks reserved ahead of its writes,
// beyond its end only: what the file holds, and its length, are those of
// the bytes written, and closing it gives back what was reserved and not
// filled; what a killed run left reserved, the next run that opens the
// file gives back.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/task_files.h"
#include "test_files.h"

namespace tagwise {
namespace {

// The bytes the file system holds for path.
long long Allocated(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, ::stat(path.c_str(), &info));
  return static_cast<long long>(info.st_blocks) * 512;
}

// Whether dir is on ext4, where large files reserve their blocks ahead.
bool OnExt4(const TempDir& dir) {
  struct statfs disk {};
  return ::statfs(dir.path().c_str(), &disk) == 0 && disk.f_type == EXT4_SUPER_MAGIC;
}

// Whether the file system of dir reserves blocks beyond a file's end.
bool ReservesBeyondTheEnd(const TempDir& dir) {
  const std::string probe = dir / "probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const bool reserves = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
  if (fd >= 0) ::close(fd);
  ::unlink(probe.c_str());
  return reserves;
}

TEST(AppendFileTest, ALargeFileReservesAheadBeyondItsEndAndGivesTheRestBackWhenClosed) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  WriteFile(path, "TY  - JOUR\r\nER  - \r\n");
  std::string expected = ReadFile(path);
  const std::string record = "TY  - JOUR\r\nTI  - " + std::string(4000, 'x') + "\r\nER  - \r\n";
  AppendFile file;
  ASSERT_TRUE(file.Open(path));
  file.Gather(true);
  // A block of writes at a time, as a task writes them, to 12 MB.
  long long mostAllocated = 0;
  for (int block = 0; block < 48; ++block) {
    for (int i = 0; i < 64; ++i) {
      ASSERT_TRUE(file.Write(record));
      file.EndReference();
      expected += record;
    }
    ASSERT_TRUE(file.Flush());
    file.DiscardPending();
    EXPECT_EQ(static_cast<long long>(expected.size()), file.Length());
    mostAllocated = std::max(mostAllocated, Allocated(path) - file.Length());
  }
  if (OnExt4(dir)) {
    EXPECT_GT(mostAllocated, 1 << 20);
  }
  file.Close();
  EXPECT_TRUE(ReadFile(path) == expected);
  EXPECT_LT(Allocated(path) - static_cast<long long>(expected.size()), 64 * 1024);
}

TEST(AppendFileTest, WhatAKilledRunLeftReservedIsGivenBackByTheNextThatWritesTheFile) {
  TempDir dir;
  if (!ReservesBeyondTheEnd(dir)) GTEST_SKIP() << "the file system reserves no blocks";
  const std::string path = dir / "out.txt";
  const std::string before = "TY  - JOUR\r\nER  - \r\n";
  WriteFile(path, before);
  // As a run killed while it wrote a large output leaves it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(0, ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 8 << 20));
  ::close(fd);
  ASSERT_GT(Allocated(path), 4 << 20);
  AppendFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_EQ(LOCK_TAKEN, file.Lock(path, false));
  ASSERT_TRUE(file.Write(before));
  file.Close();
  EXPECT_EQ(before + before, ReadFile(path));
  EXPECT_LT(Allocated(path), 64 * 1024);
}

}  // namespace
}  // namespace tagwise
