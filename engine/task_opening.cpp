#include "engine/task_opening.h"

#include "engine/reference_reader.h"

namespace tagwise {

namespace {

// Today's MEDLINE format is told from the old one within this much of the
// start of a file.
constexpr std::size_t HEAD_LENGTH = 16384;

std::string CannotWrite(const std::string& path) { return "Cannot write to " + path + "."; }

// Opens file for appending, or takes the descriptor fd for it; false
// (shown through host) when it cannot be opened or is the input.
bool OpenAppendFile(AppendFile& file, const std::string& path, int fd, const InputFile& input,
                    Host& host) {
  const bool open = fd >= 0 ? file.Adopt(fd) : file.Open(path);
  if (open && !(input.fd() >= 0 && input.IsSameFile(file.fd()))) return true;
  file.Close();
  host.ShowTaskMessage(CannotWrite(path));
  return false;
}

}  // namespace

TaskOutcome OpenTaskFiles(const std::string& inputPath, const std::string& outputPath,
                          const std::string& logPath, const std::string& logHeader, Host& host,
                          TaskFiles& files, const TaskStreams& streams) {
  TaskOutcome outcome = TASK_DONE;
  if (!(streams.input >= 0 ? files.input.Adopt(streams.input) : files.input.Open(inputPath))) {
    host.ShowTaskMessage("Cannot read from " + inputPath + ".");
    outcome = TASK_SETUP_FAILED;
  } else {
    FileInput headSource(files.input.fd());
    std::string& head = files.head;
    head.resize(HEAD_LENGTH);
    const long got = headSource.Read(head.data(), HEAD_LENGTH);
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    if (got < 0) {
      host.ShowTaskMessage("Cannot read from " + inputPath + ".");
      outcome = TASK_SETUP_FAILED;
    } else if (head.size() < INPUT_MIN_LENGTH) {
      outcome = TASK_TOO_SHORT;
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
      // Text of two bytes a character holds no tag line this reader can
      // find: say so rather than log one reference with nothing in it.
      host.ShowTaskMessage(
          "Cannot read from " + inputPath +
          ": it is UTF-16 text. Save it as plain text or UTF-8 and convert it again.");
      outcome = TASK_SETUP_FAILED;
    }
  }

  const bool outputOpen =
      OpenAppendFile(files.output, outputPath, streams.output, files.input, host);
  bool logOpen = OpenAppendFile(files.log, logPath, streams.log, files.input, host);
  if (logOpen) {
    const bool header = files.log.Write(logHeader);
    const bool path = files.log.Write(inputPath);
    const bool lineEnd = files.log.Write("\r\n");
    if (!header || !path || !lineEnd) {
      host.ShowTaskMessage(CannotWrite(logPath));
      logOpen = false;
    }
  }
  // A file that cannot be written is the failure the user must mend first.
  if (!outputOpen || !logOpen) return TASK_SETUP_FAILED;
  return outcome;
}

}  // namespace tagwise
