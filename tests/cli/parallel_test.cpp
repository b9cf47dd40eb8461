// One worker against several: every case of tests/data/e2e and the real
// exports, converted with --jobs 1 and again by 2 and 8 workers with blocks
// of one byte (a reference each) and of a few hundred bytes; and every
// input of those cases in one run of --each, one task after another and
// side by side. Every file the run leaves behind, its standard output and
// error and its exit status must be the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

// What a run leaves: its files by name (the folder's, read after it) and
// how it ended.
struct Outcome {
  std::map<std::string, std::string> files;
  tagwise::Finished run;
};

// A run to compare: the folder's files to start from, links to make, and
// the arguments behind the worker options.
struct Case {
  std::string name;
  std::vector<std::pair<fs::path, std::string>> files;  // copied in, under the name
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::string> folders;  // made empty
  std::vector<std::string> args;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Outcome Convert(const Case& c, const std::vector<std::string>& workers) {
  std::string pattern = (fs::temp_directory_path() / "tagwise-jobs-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  for (const auto& [from, name] : c.files) {
    fs::copy(from, dir / name, fs::copy_options::recursive);
  }
  for (const std::string& folder : c.folders) fs::create_directory(dir / folder);
  for (const auto& [name, target] : c.links) fs::create_symlink(target, dir / name);
  std::vector<std::string> args = workers;
  args.insert(args.end(), c.args.begin(), c.args.end());
  Outcome outcome;
  outcome.run = tagwise::Command(TAGWISE_CONVERT, args).In(dir).Run();
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) {
      outcome.files[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
    }
  }
  fs::remove_all(dir);
  return outcome;
}

// The cases of tests/data/e2e as their folders give them.
std::vector<Case> EndToEndCases() {
  std::vector<Case> cases;
  for (const auto& entry : fs::directory_iterator(TAGWISE_E2E_DIR)) {
    if (!entry.is_directory()) continue;
    Case c;
    c.name = entry.path().filename().string();
    for (const auto& file : fs::directory_iterator(entry.path())) {
      const std::string name = file.path().filename().string();
      if (name != "cmd" && name != "setup" && name != "expected") c.files.push_back({file, name});
    }
    std::istringstream setup(ReadFile(entry.path() / "setup"));
    for (std::string line; std::getline(setup, line);) {
      const std::vector<std::string> w = Words(line);
      if (w.size() == 3 && w[0] == "link") c.links.push_back({w[1], w[2]});
    }
    c.args = Words(ReadFile(entry.path() / "cmd"));
    cases.push_back(c);
  }
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

// Each real export under the settings that change what a reference gives,
// and once twice over with duplicates skipped into a split output, so that
// duplicates are decided across blocks and pieces change inside them.
std::vector<Case> RealExportCases() {
  std::vector<Case> cases;
  if (!fs::is_directory(TAGWISE_REAL_EXPORTS_DIR)) return cases;
  for (const auto& entry : fs::directory_iterator(TAGWISE_REAL_EXPORTS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md" || !entry.is_regular_file()) continue;
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--rm-version", "today"},
        {"--rm-version", "8", "--error-tag", "--no-error-author"},
        {"--skip-duplicates", "--split", "7", "--summary-json", "summary.json"}};
    for (std::size_t i = 0; i < settings.size(); ++i) {
      Case c;
      c.name = name + "_" + std::to_string(i);
      c.files = {{entry.path(), name}};
      c.args = settings[i];
      c.args.insert(c.args.end(), {"-o", "out.txt", name});
      cases.push_back(c);
    }
    Case twice;
    twice.name = name + "_twice";
    twice.files = {{entry.path(), "first-" + name}, {entry.path(), "second-" + name}};
    twice.args = {"--skip-duplicates",
                  "--split",
                  "9",
                  "--duplicates-audit",
                  "audit.csv",
                  "--summary-json",
                  "-",
                  "-o",
                  "out.txt",
                  "first-" + name,
                  "second-" + name};
    cases.push_back(twice);
  }
  return cases;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases = EndToEndCases();
  const std::vector<Case> real = RealExportCases();
  cases.insert(cases.end(), real.begin(), real.end());
  return cases;
}

// The exit code, what was shown and every file of outcome are those of
// one.
void ExpectSame(const Outcome& one, const Outcome& outcome) {
  EXPECT_EQ(one.run.exitCode, outcome.run.exitCode);
  EXPECT_EQ(one.run.stdoutText, outcome.run.stdoutText);
  EXPECT_EQ(one.run.stderrText, outcome.run.stderrText);
  EXPECT_EQ(one.files.size(), outcome.files.size());
  for (const auto& [name, bytes] : one.files) {
    SCOPED_TRACE(name);
    const auto found = outcome.files.find(name);
    ASSERT_NE(outcome.files.end(), found);
    EXPECT_TRUE(bytes == found->second) << "the file differs";
  }
}

class Workers : public testing::TestWithParam<Case> {};

TEST_P(Workers, GiveTheFilesAndMessagesOfOne) {
  const Case& c = GetParam();
  const Outcome one = Convert(c, {"--jobs", "1"});
  const std::vector<std::vector<std::string>> several = {{"--jobs", "2", "--block-size", "1"},
                                                         {"--jobs", "8", "--block-size", "1"},
                                                         {"--jobs", "8", "--block-size", "300"}};
  for (const std::vector<std::string>& workers : several) {
    SCOPED_TRACE(workers[1] + " workers, blocks of " + workers[3]);
    ExpectSame(one, Convert(c, workers));
  }
}

// Every input of the end-to-end cases, the failing ones too (a directory,
// a file too short, text of two bytes a character) and one that is not
// there, each into an output of its own (each file's name begins with its
// case's, so that no two outputs meet), under a few settings.
std::vector<Case> EachCases() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(TAGWISE_E2E_DIR)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  Case all;
  all.folders = {"out"};
  std::vector<std::string> inputs;
  std::set<std::string> stems;
  for (const fs::path& folder : folders) {
    for (const auto& file : fs::directory_iterator(folder)) {
      const std::string name = file.path().filename().string();
      if (name == "cmd" || name == "setup" || name == "expected") continue;
      const std::string input = folder.filename().string() + "-" + name;
      if (!stems.insert(fs::path(input).stem().string()).second) continue;  // one output each
      all.files.push_back({file, input});
      inputs.push_back(input);
    }
  }
  inputs.push_back("missing-PM404.TXT");
  const std::vector<std::pair<std::string, std::vector<std::string>>> settings = {
      {"plain", {}},
      {"split_today_report", {"--split", "2", "--rm-version", "today", "--report"}},
      {"quiet", {"-q", "--error-tag"}}};
  std::vector<Case> cases;
  for (const auto& [name, options] : settings) {
    Case c = all;
    c.name = name;
    c.args = options;
    c.args.insert(c.args.end(),
                  {"--each", "--output-dir", "out", "--summary-json", "summary.json"});
    c.args.insert(c.args.end(), inputs.begin(), inputs.end());
    cases.push_back(c);
  }
  return cases;
}

class EachWorkers : public testing::TestWithParam<Case> {};

// Side by side: every task alone with blocks of one byte (each input that
// the workers read takes all of them), small ones beside each other with
// blocks of a few hundred bytes, and all of them beside each other.
TEST_P(EachWorkers, GiveTheFilesAndMessagesOfOneAfterAnother) {
  const Case& c = GetParam();
  const Outcome one = Convert(c, {"--jobs", "1"});
  ASSERT_EQ(1, one.run.exitCode) << one.run.stderrText;  // the inputs that fail
  const std::vector<std::vector<std::string>> sideBySide = {
      {"--jobs", "3", "--block-size", "1"},
      {"--jobs", "8", "--block-size", "300"},
      {"--jobs", "8", "--block-size", "1048576"}};
  for (const std::vector<std::string>& workers : sideBySide) {
    SCOPED_TRACE(workers[1] + " workers, blocks of " + workers[3]);
    ExpectSame(one, Convert(c, workers));
  }
}

// A task that fails to write (its output is the full device) stops the
// run: no input begins after it, and one begun beside it runs to its end.
// Whatever began, each later output is whole or not there, and the
// summary says which.
TEST(EachWorkersStop, AfterAFailedWriteEveryLaterOutputIsWholeOrNotThere) {
  Case c;
  c.folders = {"out"};
  c.links = {{"out/PM02.ris", "/dev/full"}};
  c.args = {"--each", "--append", "--output-dir", "out", "--summary-json", "summary.json"};
  const fs::path input = fs::path(TAGWISE_E2E_DIR) / "pm_clean" / "PM001.TXT";
  for (int i = 1; i <= 12; ++i) {
    const std::string name = (i < 10 ? "PM0" : "PM") + std::to_string(i) + ".TXT";
    c.files.push_back({input, name});
    c.args.push_back(name);
  }
  const Outcome alone = Convert(c, {"--jobs", "1"});
  const Outcome outcome = Convert(c, {"--jobs", "8"});
  for (const Outcome* run : {&alone, &outcome}) {
    EXPECT_EQ(1, run->run.exitCode);
    EXPECT_TRUE(run->run.stderrText.starts_with("tagwise-convert: Disk full."))
        << run->run.stderrText;
    const std::string& summary = run->files.at("summary.json");
    std::size_t at = summary.find("\"write_failed\"");
    ASSERT_NE(std::string::npos, at);
    for (int i = 3; i <= 12; ++i) {
      const std::string name = (i < 10 ? "PM0" : "PM") + std::to_string(i);
      SCOPED_TRACE(name);
      at = summary.find("\"input\": \"" + name + ".TXT\"", at);
      ASSERT_NE(std::string::npos, at);
      const std::size_t result = summary.find("\"result\": ", at);
      const std::string notStarted = "\"result\": \"not_started\"";
      const bool begun = summary.compare(result, notStarted.size(), notStarted) != 0;
      const auto output = run->files.find("out/" + name + ".ris");
      ASSERT_EQ(begun, output != run->files.end());
      if (begun) {
        EXPECT_EQ(alone.files.at("out/PM01.ris"), output->second);
      }
    }
  }
  EXPECT_FALSE(alone.files.contains("out/PM03.ris"));
}

INSTANTIATE_TEST_SUITE_P(Each, EachWorkers, testing::ValuesIn(EachCases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Cases, Workers, testing::ValuesIn(AllCases()), [](const testing::TestParamInfo<Case>& param) {
      std::string name = param.param.name;
      std::replace_if(
          name.begin(), name.end(),
          [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

}  // namespace
