// The reader on any bytes: the first byte picks the read block size and the
// continuation rule's source, the rest is the input. The fields and results
// must be the same whatever the block size, and the reader must always make
// progress and keep its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/reference.h"
#include "engine/reference_reader.h"
#include "core/sources.h"
#include "fuzz/ris_shape.h"

namespace {

using tagwise::fuzz::Check;

constexpr std::size_t BLOCK_SIZES[] = {1, 2, 3, 5, 7, 16, 255, 4096};

struct Step {
  std::string field;
  long result;
  bool cut;
  bool operator==(const Step&) const = default;
};

std::vector<Step> ReadAll(std::string_view input, std::string_view primed,
                          tagwise::SourceType source, std::size_t blockSize) {
  tagwise::MemoryInput memory(input);
  tagwise::ReferenceReader reader(memory, source, blockSize);
  if (!primed.empty()) reader.Prime(primed);
  std::vector<Step> steps;
  std::string field;
  const std::size_t total = input.size() + primed.size();
  for (;;) {
    const long result = reader.ReadReference(field);
    Check(result >= tagwise::READ_END_OF_INPUT, "a known reader result");
    Check(result <= 0 || static_cast<std::size_t>(result) == field.size(),
          "a positive result is the field's length");
    Check(field.size() <= tagwise::FIELD_MAX_LENGTH, "a field stays under its cap");
    Check(field.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
          "a field holds no line end and no zero byte");
    steps.push_back({field, result, reader.FieldWasCut()});
    // Every call consumes at least one character, so the calls are bounded.
    Check(steps.size() <= total + 1, "the reader makes progress");
    if (result == tagwise::READ_END_OF_INPUT) break;
  }
  Check(reader.BytesTaken() == total, "the reader takes the whole input");
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t blockSize = BLOCK_SIZES[data[0] % std::size(BLOCK_SIZES)];
  const auto source =
      static_cast<tagwise::SourceType>((data[0] >> 3) % (tagwise::SOURCES.size() + 1));
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The task primes the reader with the probed bytes; split the same input
  // into a primed head and a read tail to cover both paths.
  const std::size_t primedLength = (data[0] & 0x80) ? std::min<std::size_t>(bytes.size(), 255) : 0;
  // The whole input in one read is the reference.
  const std::vector<Step> reference = ReadAll(bytes, {}, source, bytes.size() + 1);
  const std::vector<Step> blocked =
      ReadAll(bytes.substr(primedLength), bytes.substr(0, primedLength), source, blockSize);
  Check(reference == blocked, "the block size does not change the fields");
  return 0;
}
