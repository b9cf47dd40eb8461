// Opens a log or output file in the program that the desktop associates
// with it.
#pragma once

#include <string>

namespace tagwise {

// An empty path opens nothing; a relative one is taken against the current
// directory. Failures (no viewer, no such file) are not reported.
void OpenInViewer(const std::string& path);

}  // namespace tagwise
