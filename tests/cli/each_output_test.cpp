// The outputs of --each: named after the inputs, and refused before
// anything runs when two tasks would write one file or a task would write
// an input.
#include "cli/each_output.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tagwise {
namespace {

TEST(EachOutputTest, TheOutputIsTheInputsNameWithTheExtensionRis) {
  const struct {
    const char* input;
    const char* outputDir;
    const char* expected;
  } kCases[] = {
      {"PMfoo.txt", "", "PMfoo.ris"},
      {"exports/PMfoo.txt", "", "exports/PMfoo.ris"},
      {"/data/exports/PMfoo.TXT", "", "/data/exports/PMfoo.ris"},
      {"exports/PMfoo.txt", "out", "out/PMfoo.ris"},
      {"exports/PMfoo.txt", "out/", "out/PMfoo.ris"},
      {"pubmed-heart-set.nbib", "", "pubmed-heart-set.ris"},
      {"citations.v2.nbib", "", "citations.v2.ris"},
      {"a.b/PMfoo", "", "a.b/PMfoo.ris"},  // a dot in a folder is no extension
      {".hidden", "", ".hidden.ris"},
      {"refs.ris", "", "refs.ris"},
      {"exports/", "", ""},
      {"..", "out", ""},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.input) + " in \"" + c.outputDir + "\"");
    EXPECT_EQ(c.expected, EachOutputPath(c.input, c.outputDir));
  }
}

class PlanEachTasksTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tagwise-each-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("a");
    fs::create_directory("b");
    for (const char* name : {"a/PM1.TXT", "b/PM1.TXT", "PM2.txt", "PM2.ris"}) {
      std::ofstream(name) << "x";
    }
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  fs::path dir_, previous_;
};

TEST_F(PlanEachTasksTest, EveryTaskGetsItsOutputAndTheLogBesideIt) {
  std::string problem;
  const std::vector<EachTask> tasks =
      PlanEachTasks({"a/PM1.TXT", "PM3.txt"}, "", std::nullopt, problem);
  ASSERT_EQ(2u, tasks.size()) << problem;
  EXPECT_EQ("a/PM1.ris", tasks[0].output);
  EXPECT_EQ("a/PM1.LOG", tasks[0].log);
  EXPECT_EQ("PM3.ris", tasks[1].output);
  EXPECT_EQ("PM3.LOG", tasks[1].log);

  const std::vector<EachTask> shared =
      PlanEachTasks({"a/PM1.TXT", "PM3.txt"}, "out", "all.LOG", problem);
  ASSERT_EQ(2u, shared.size()) << problem;
  EXPECT_EQ("out/PM1.ris", shared[0].output);
  EXPECT_EQ("all.LOG", shared[0].log);
  EXPECT_EQ("all.LOG", shared[1].log);

  // A log on a stream names no file, so no input clashes with it.
  const std::vector<EachTask> streamed = PlanEachTasks({"PM3.LOG"}, "", "", problem);
  ASSERT_EQ(1u, streamed.size()) << problem;
  EXPECT_EQ("PM3.ris", streamed[0].output);
}

TEST_F(PlanEachTasksTest, AFileWrittenTwiceOrAnInputWrittenIsRefused) {
  fs::create_directory("out");
  fs::create_symlink("../PM2.txt", "out/PM2.ris");
  const struct {
    std::vector<std::string> inputs;
    const char* outputDir;
    std::optional<std::string> sharedLog;
    const char* problem;
  } kCases[] = {
      {{"a/PM1.TXT", "b/PM1.TXT"},
       "out",
       std::nullopt,
       "Cannot write to out/PM1.ris: a/PM1.TXT and b/PM1.TXT would both be converted into it."},
      {{"PM3.txt", "PM3.nbib"},
       "",
       std::nullopt,
       "Cannot write to PM3.ris: PM3.txt and PM3.nbib would both be converted into it."},
      {{"PM2.txt", "PM2.ris"},
       "",
       std::nullopt,
       "Cannot write to PM2.ris: it is the input file PM2.ris."},
      {{"./PM2.ris"},
       "",
       std::nullopt,
       "Cannot write to ./PM2.ris: it is the input file ./PM2.ris."},
      {{"PM3.LOG"}, "", std::nullopt, "Cannot write to PM3.LOG: it is the input file PM3.LOG."},
      // The same file under another name: a link to the input.
      {{"PM2.txt"},
       "out",
       std::nullopt,
       "Cannot write to out/PM2.ris: it is the input file PM2.txt."},
      {{"PM2.txt"},
       "elsewhere",
       "PM2.txt",
       "Cannot write to PM2.txt: it is the input file PM2.txt."},
      {{"PM3.txt", "PM4.txt"},
       "",
       "PM4.ris",
       "Cannot write to PM4.ris: it is the log of every task."},
      {{"PM3.txt", "exports/"},
       "",
       std::nullopt,
       "Cannot name an output after exports/: it names no file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.problem);
    std::string problem;
    EXPECT_TRUE(PlanEachTasks(c.inputs, c.outputDir, c.sharedLog, problem).empty());
    EXPECT_EQ(c.problem, problem);
  }
}

}  // namespace
}  // namespace tagwise
