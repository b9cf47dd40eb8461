// Deleting the output and log file before new tasks write them afresh.
#pragma once

#include <string>
#include <vector>

namespace tagwise {

enum DeleteResult : int {
  DELETE_DONE = 0,     // the file was deleted
  DELETE_ABSENT = 1,   // there was no such file
  DELETE_HELD = 2,     // the running task writes it: left alone
  DELETE_FAILED = 3,   // it exists and could not be deleted
};

// Deletes the file at path unless it is one of heldPaths (the same file by
// any name). A file that a task holds open could still be unlinked here,
// and the task would go on writing into a file that no one can see.
[[nodiscard]] DeleteResult DeleteUnlessHeld(const std::string& path,
                                            const std::vector<std::string>& heldPaths);

// Only these are reported to the user.
inline bool DeleteFailed(DeleteResult result) {
  return result == DELETE_HELD || result == DELETE_FAILED;
}

}  // namespace tagwise
