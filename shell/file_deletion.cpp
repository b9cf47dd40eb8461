#include "shell/file_deletion.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tagwise {

DeleteResult DeleteUnlessHeld(const std::string& path, const std::vector<std::string>& heldPaths) {
  if (path.empty()) return DELETE_ABSENT;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return DELETE_ABSENT;
  for (const std::string& held : heldPaths) {
    if (!held.empty() && std::filesystem::equivalent(path, held, error) && !error) {
      return DELETE_HELD;
    }
  }
  // unlink, not remove: a directory of that name is never taken away.
  if (::unlink(path.c_str()) == 0) return DELETE_DONE;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error)) ? DELETE_FAILED
                                                                              : DELETE_ABSENT;
}

}  // namespace tagwise
