// The per-user settings store: the section "Tagwise" of an INI file at the
// platform's usual place, with nine keys.
#pragma once

#include <string>

#include "core/types.h"

namespace tagwise {

// The INI file that holds the section "Tagwise" for this user (under the
// user's configuration directory), unless a path is given.
std::string DefaultSettingsPath();

// Reads the nine keys from the file at path; a missing file, section or key
// gives the default. A toggle keeps the number stored (7 stays 7); an
// RMVersion outside 0 to 3 gives the default.
Settings ReadSettings(const std::string& path);

// Writes all nine keys, in the order DefOutfile, Sound, Notify, RMVersion,
// ErrorTag, ErrorAuthor, AutoDetect, DefFilter, StayOnTop, integers as
// decimal text. A file that holds these values already is not rewritten.
// Returns false when the file could not be written.
[[nodiscard]] bool WriteSettings(const std::string& path, const Settings& settings);

}  // namespace tagwise
