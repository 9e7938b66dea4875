// Any bytes as a top object. Its folder does not exist, so that OBJ blocks read no files of the
// machine (an object that names itself still meets its own name).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "spinc/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto result = virk::spinc::CompileText(bytes, "/nonexistent/virk-fuzz/fuzz.spin");
  if (const auto* image = (result ? &result.value() : nullptr)) {
    // What the loaders rely on: the image fits the hub, the header's addresses agree with it and
    // the whole hub sums to zero.
    const auto& b = image->binary;
    if (b.size() > virk::spinc::HubBytes || image->vbase != b.size() || image->dcurr > virk::spinc::HubBytes)
      __builtin_trap();
    unsigned sum = 0;
    for (std::uint8_t x : virk::spinc::EepromImage(*image)) sum += x;
    if ((sum & 0xFF) != 0) __builtin_trap();
  }
  return 0;
}
