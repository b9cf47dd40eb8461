// tagwise-timed: runs a command and prints its wall time in seconds and its
// peak resident memory in KiB ("0.412 5120"), for the benchmark harness.
//
//   tagwise-timed [--stdout FILE] COMMAND [ARG...]
//
// The command's standard output goes to FILE when given (the harness sends
// `cat` to /dev/null this way). The exit status is the command's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  int first = 1;
  const char* stdoutPath = nullptr;
  if (argc > 2 && std::string_view(argv[1]) == "--stdout") {
    stdoutPath = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: tagwise-timed [--stdout FILE] COMMAND [ARG...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("tagwise-timed: fork");
    return 2;
  }
  if (child == 0) {
    if (stdoutPath != nullptr) {
      const int fd = open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
      close(fd);
    }
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "tagwise-timed: cannot run %s: %s\n", argv[first], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("tagwise-timed: wait");
    return 2;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.4f %ld\n", elapsed.count(), usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
