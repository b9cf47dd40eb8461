// tagwise-corpus: writes benchmark input files.
//
//   tagwise-corpus SOURCE SIZE FILE [SEED]    one file of at least SIZE bytes
//                                             (suffixes K, M, G: powers of 1000)
//   tagwise-corpus SOURCE --files N DIR [SEED] N files of one reference each,
//                                             DIR/PM00001.TXT and so on
//
// SOURCE is a file-name prefix: BM, CC, GM, HG, KF or PM. The same seed
// gives the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/corpus.h"

namespace {

using tagwise::bench::CorpusGenerator;

bool ParseSource(std::string_view text, tagwise::SourceType& source) {
  constexpr struct {
    std::string_view prefix;
    tagwise::SourceType source;
  } kSources[] = {{"BM", tagwise::SRC_BIOMEDNET},        {"CC", tagwise::SRC_CURRENT_CONTENTS},
                  {"GM", tagwise::SRC_GRATEFUL_MED},     {"HG", tagwise::SRC_HEALTHGATE},
                  {"KF", tagwise::SRC_KNOWLEDGE_FINDER}, {"PM", tagwise::SRC_PUBMED}};
  for (const auto& s : kSources) {
    if (text == s.prefix) {
      source = s.source;
      return true;
    }
  }
  return false;
}

bool ParseSize(std::string_view text, unsigned long long& size) {
  char* end = nullptr;
  const std::string copy(text);
  size = std::strtoull(copy.c_str(), &end, 10);
  if (end == copy.c_str()) return false;
  const std::string_view unit(end);
  if (unit == "K")
    size *= 1000ull;
  else if (unit == "M")
    size *= 1000ull * 1000ull;
  else if (unit == "G")
    size *= 1000ull * 1000ull * 1000ull;
  else if (!unit.empty())
    return false;
  return size > 0;
}

bool WriteAll(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

int Usage() {
  std::fprintf(stderr,
               "usage: tagwise-corpus SOURCE SIZE FILE [SEED]\n"
               "       tagwise-corpus SOURCE --files N DIR [SEED]\n"
               "SOURCE: BM, CC, GM, HG, KF or PM; SIZE in bytes with K, M or G\n");
  return 2;
}

int WriteOneFile(tagwise::SourceType source, unsigned long long size, const char* path,
                 unsigned long long seed) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "tagwise-corpus: cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  CorpusGenerator generator(source, seed);
  std::string chunk;
  unsigned long long written = 0;
  bool ok = true;
  while (ok && written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20) && written + chunk.size() < size)
      generator.AppendReference(chunk);
    ok = WriteAll(file, chunk);
    written += chunk.size();
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "tagwise-corpus: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int WriteManyFiles(tagwise::SourceType source, unsigned long long count, const std::string& dir,
                   unsigned long long seed) {
  CorpusGenerator generator(source, seed);
  std::string bytes;
  char name[32];
  for (unsigned long long i = 1; i <= count; ++i) {
    bytes.clear();
    generator.AppendReference(bytes);
    std::snprintf(name, sizeof name, "/%.2s%05llu.TXT", generator.Prefix().data(), i);
    const std::string path = dir + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file != nullptr && WriteAll(file, bytes);
    if (file == nullptr || std::fclose(file) != 0 || !ok) {
      std::fprintf(stderr, "tagwise-corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  tagwise::SourceType source{};
  if (!ParseSource(argv[1], source)) return Usage();
  if (std::string_view(argv[2]) == "--files") {
    unsigned long long count = 0;
    if (argc < 5 || !ParseSize(argv[3], count)) return Usage();
    const unsigned long long seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
    return WriteManyFiles(source, count, argv[4], seed);
  }
  unsigned long long size = 0;
  if (!ParseSize(argv[2], size)) return Usage();
  const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  return WriteOneFile(source, size, argv[3], seed);
}
