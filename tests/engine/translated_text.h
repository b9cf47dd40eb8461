// What an XML input gives: the tagged text it is read as, the failure that
// ended it and, for PubMed XML, the citations it deletes.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tagwise {

struct Translated {
  std::string text;
  int error = 0;
  std::string errorText;
  std::vector<std::string> deleted;

  bool operator==(const Translated&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Translated& t) {
  out << "error " << t.error << " \"" << t.errorText << "\", " << t.deleted.size()
      << " deleted, text:\n"
      << t.text;
  return out;
}

// Reads input to its end in reads of readSize bytes: small reads hand a
// record on across many of them.
template <typename Input>
Translated ReadAll(Input& input, std::size_t readSize) {
  Translated out;
  std::string chunk(readSize, '\0');
  for (long got; (got = input.Read(chunk.data(), chunk.size())) > 0;) {
    out.text.append(chunk, 0, static_cast<std::size_t>(got));
  }
  out.error = input.Error();
  out.errorText = input.ErrorText();
  if constexpr (requires { input.DeletedPmids(); }) {
    const auto& deleted = input.DeletedPmids();
    out.deleted.assign(deleted.begin(), deleted.end());
  }
  return out;
}

}  // namespace tagwise
