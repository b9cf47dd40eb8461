// The parts of a path that the names of outputs, logs and pieces are made
// from: the folder (up to and with its last "/"), the file name's stem and
// its extension (from the file name's last "."). A "." in a folder's name
// or at the start of the file name begins no extension.
#pragma once

#include <cstddef>
#include <string_view>

namespace tagwise {

struct PathParts {
  std::string_view folder;  // "" or ending in "/"
  std::string_view name;    // the file name: stem + extension
  std::string_view stem;
  std::string_view extension;  // "" or beginning with "."
};

// The parts of path, which must outlive them.
constexpr PathParts SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = path.substr(nameStart);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  return {path.substr(0, nameStart), name, name.substr(0, dot), name.substr(dot)};
}

}  // namespace tagwise
