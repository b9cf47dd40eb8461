#include "engine/task_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/task_files.h"
#include "test_files.h"

namespace tagwise {
namespace {

TEST(TaskSetupTest, LogHeaderByVersion) {
  const struct {
    int rmVersion;
    const char* expected;
  } kCases[] = {
      {0, "\r\nTagwise (2.2/RefMan6) log for input file:\r\n"},
      {1, "\r\nTagwise (2.2/RefMan7) log for input file:\r\n"},
      {2, "\r\nTagwise (2.2/RefMan8) log for input file:\r\n"},
      {3, "\r\nTagwise (2.2/RIS) log for input file:\r\n"},
      // A value typed into the settings file.
      {4, "\r\nTagwise (2.2/RefMan6) log for input file:\r\n"},
      {5, "\r\nTagwise (2.2/RefMan6) log for input file:\r\n"},
      {-1, "\r\nTagwise (2.2/RefMan6) log for input file:\r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.expected, LogHeader(c.rmVersion)) << c.rmVersion;
}

TEST(TaskSetupTest, TheStateStartsWithThePathsOfTheSettings) {
  Settings settings;
  settings.DefOutfile = "refs/out.ris";
  settings.RMVersion = 2;
  const TaskState state = MakeTaskState(settings);
  EXPECT_EQ("refs/out.ris", state.outputPath);
  EXPECT_EQ("refs/out.LOG", state.logPath);
  EXPECT_EQ(2, state.settings.RMVersion);
  EXPECT_EQ(0, state.stats.FilesProcessed);
}

TEST(TaskSetupTest, DeleteUnlessHeld) {
  namespace fs = std::filesystem;
  TempDir dir;
  WriteFile(dir / "held.txt", "x");
  fs::create_hard_link(dir / "held.txt", dir / "hard.txt");
  fs::create_symlink(dir / "held.txt", dir / "link.txt");
  fs::create_symlink(dir / "nowhere", dir / "dangling.txt");
  WriteFile(dir / "free.txt", "x");
  fs::create_directory(dir / "folder");
  WriteFile(dir / "folder/inside.txt", "x");
  const struct {
    const char* name;
    DeleteResult expected;
    bool goneAfter;
  } kCases[] = {
      {"missing.txt", DELETE_ABSENT, true}, {"held.txt", DELETE_HELD, false},
      {"hard.txt", DELETE_HELD, false},     {"link.txt", DELETE_HELD, false},
      {"dangling.txt", DELETE_DONE, true},  {"free.txt", DELETE_DONE, true},
      {"folder", DELETE_FAILED, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, DeleteUnlessHeld(dir / c.name, {"", dir / "held.txt"}));
    EXPECT_EQ(c.goneAfter, !fs::exists(fs::symlink_status(dir / c.name)));
  }
  EXPECT_EQ(DELETE_ABSENT, DeleteUnlessHeld("", {}));
  EXPECT_TRUE(fs::exists(dir / "folder/inside.txt"));
}

TEST(TaskSetupTest, SameFileByAnyName) {
  namespace fs = std::filesystem;
  TempDir dir;
  WriteFile(dir / "a.txt", "x");
  WriteFile(dir / "b.txt", "x");
  fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(SameFile(dir / "a.txt", dir / "hard.txt"));
  EXPECT_TRUE(SameFile(dir / "a.txt", dir / "sub/../a.txt"));
  EXPECT_FALSE(SameFile(dir / "a.txt", dir / "b.txt"));
  EXPECT_FALSE(SameFile(dir / "missing.txt", dir / "missing.txt"));
}

}  // namespace
}  // namespace tagwise
