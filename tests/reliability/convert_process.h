// Runs tagwise-convert as a child process in a folder of its own, with its
// standard streams in files, for the tests of what a user sees when the
// process meets real faults.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_files.h"

namespace tagwise {

struct ConvertProcess {
  std::vector<std::string> args;  // behind the program's name
  std::vector<std::pair<std::string, std::string>> env;
  std::function<void()> prepare = [] {};  // in the child, right before exec
  bool closeStandardStreams = false;      // start with stdout and stderr closed

  ConvertProcess& Env(std::vector<std::pair<std::string, std::string>> variables) {
    env = std::move(variables);
    return *this;
  }
  ConvertProcess& Prepare(std::function<void()> what) {
    prepare = std::move(what);
    return *this;
  }
  ConvertProcess& CloseStandardStreams() {
    closeStandardStreams = true;
    return *this;
  }
};

inline ConvertProcess Convert(std::vector<std::string> args) {
  ConvertProcess run;
  run.args = std::move(args);
  return run;
}

struct Finished {
  int status = -1;  // the exit status, or 256 + the signal that ended it
  std::string stdoutText;
  std::string stderrText;
};

// Starts the process in dir; its stdin is /dev/null.
inline pid_t StartConvert(const TempDir& dir, const ConvertProcess& run,
                          const std::string& tag = "") {
  const std::string out = dir / (".stdout" + tag);
  const std::string err = dir / (".stderr" + tag);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
  ::setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
  ::setenv("HOME", dir.path().c_str(), 1);
  for (const auto& [name, value] : run.env) ::setenv(name.c_str(), value.c_str(), 1);
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, 0);
  if (run.closeStandardStreams) {
    ::close(1);
    ::close(2);
  } else {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
  }
  run.prepare();
  std::vector<char*> argv{const_cast<char*>(TAGWISE_CONVERT)};
  for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

inline int WaitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A death by a signal is kept apart from an exit status of 128 + signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

inline Finished Collect(const TempDir& dir, int status, const std::string& tag = "") {
  return {status, ReadFile(dir / (".stdout" + tag)), ReadFile(dir / (".stderr" + tag))};
}

inline Finished RunConvert(const TempDir& dir, const ConvertProcess& run) {
  return Collect(dir, WaitFor(StartConvert(dir, run)));
}

// Waits, a few seconds at most, until done() holds.
inline bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Test references of the PubMed source: clean ones convert, with an
// abstract of abstractLength characters.
inline std::string PubMedReferences(int first, int last, std::size_t abstractLength = 0) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    const std::string n = std::to_string(i);
    text += "PMID- " + n + "\r\nAU  - Smith JA\r\nTI  - Title " + n + "\r\nPT  - Review\r\n";
    if (abstractLength > 0) text += "AB  - " + std::string(abstractLength, 'a') + "\r\n";
    text += "SO  - Lancet 1996;347:" + n + "\r\n\r\n";
  }
  return text;
}

inline std::size_t CountOf(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whether text is made of whole RIS records only, each framed by an empty
// line, its type line and its end line.
inline bool HoldsWholeRecordsOnly(const std::string& text) {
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

}  // namespace tagwise
