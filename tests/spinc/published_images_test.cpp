// Compiles the published programs and objects and compares each image with the one a published
// compiler made of the same files, byte for byte.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spinc/compiler.h"

namespace virk::spinc {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives no bytes, which Difference then reports as a published image
// of size 0.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Program {
  std::string name;
  fs::path source;
  fs::path binary;
};

// The binaries decide what is tested: each .binary is paired with the .spin of the same stem
// beside it. The first directory holds one folder per program, which gives the name; the other two
// are flat, and their prefixes keep equal stems apart.
std::vector<Program> Programs() {
  std::vector<Program> all;
  for (const auto& dir : fs::directory_iterator(VIRK_SPIN_PROGRAMS_DIR)) {
    if (!dir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".binary")
        all.push_back(
            {dir.path().filename().string(), fs::path(f.path()).replace_extension(".spin"), f.path()});
  }
  for (const auto& f : fs::directory_iterator(VIRK_CORPUS_DIR))
    if (f.path().extension() == ".binary")
      all.push_back(
          {"p1/" + f.path().stem().string(), fs::path(f.path()).replace_extension(".spin"), f.path()});
  for (const auto& f : fs::directory_iterator(VIRK_SPIN_TESTS_DIR))
    if (f.path().extension() == ".binary")
      all.push_back(
          {"tests/" + f.path().stem().string(), fs::path(f.path()).replace_extension(".spin"), f.path()});
  // A directory iterator promises no order; sorted, the failures come out the same way each time.
  std::sort(all.begin(), all.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
  return all;
}

// Pads with zeros to at least `digits`: 0x1C with 4 gives 001C. A longer value is not cut.
std::string Hex(unsigned v, int digits) {
  std::ostringstream s;
  s << std::hex << std::uppercase;
  s.width(digits);
  s.fill('0');
  s << v;
  return s.str();
}

// "" when the images agree; else the first differing offset and what lies there.
std::string Difference(const Image& image, const std::vector<std::uint8_t>& expected) {
  const auto& got = image.binary;
  // The checksum and the header's addresses differ whenever a size does: the first other byte says more.
  auto first = [&](bool withHeader) {
    // The first pass skips byte 5 and bytes 8 to 15; 6 and 7 are compared in both passes. A
    // shorter image ends the search at its end, so a difference in length alone is found there.
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() &&
           (got[i] == expected[i] || (i >= 5 && i < 16 && i != 6 && i != 7 && !withHeader)))
      ++i;
    return i;
  };
  std::size_t i = first(false);
  // Reached only when sizes and all other bytes agree, so a header that differs by itself is still
  // reported.
  if (i == got.size() && i == expected.size()) i = first(true);
  if (i == got.size() && i == expected.size()) return "";
  std::ostringstream s;
  s << "first difference at $" << Hex(static_cast<unsigned>(i), 4) << " ("
    << image.Place(static_cast<std::uint32_t>(i)) << "): ";
  // Shows up to eight bytes from the difference on, or (end) for an image that stops there: with
  // 100 and 104 equal bytes the compiled side is (end) and the published side shows four.
  auto bytes = [&](const std::vector<std::uint8_t>& b) {
    std::string t;
    for (std::size_t k = i; k < std::min(b.size(), i + 8); ++k) t += Hex(b[k], 2) + " ";
    return t.empty() ? std::string("(end) ") : t;
  };
  s << "compiled " << bytes(got) << "| published " << bytes(expected) << "; sizes " << got.size() << " and "
    << expected.size();
  return s.str();
}

TEST(PublishedImages, EveryProgramCompilesToThePublishedBytes) {
  const std::vector<Program> programs = Programs();
  // Guards against passing on empty or partly filled directories, where the loop would find
  // nothing to complain of.
  ASSERT_GE(programs.size(), 178u + 48u);
  int identical = 0;
  for (const Program& p : programs) {
    CompileOptions options;
    // The objects a program names are also looked for beside its source.
    options.libraries.push_back(p.source.parent_path());
    const auto result = CompileFile(p.source, options);
    std::string why;
    if (!result) {
      why = "does not compile: " + result.error().Text();
    } else {
      why = Difference(*result, ReadBytes(p.binary));
      // For a closer look at a difference: VIRK_SPINC_DUMP=DIR keeps every compiled image there.
      if (const char* dump = std::getenv("VIRK_SPINC_DUMP")) {
        std::string file = p.name;
        // Names such as p1/abc hold a slash, which would otherwise point into a folder that may
        // not exist.
        std::replace(file.begin(), file.end(), '/', '_');
        std::ofstream(fs::path(dump) / (file + ".binary"), std::ios::binary)
            .write(reinterpret_cast<const char*>(result->binary.data()),
                   static_cast<std::streamsize>(result->binary.size()));
      }
    }
    if (why.empty()) {
      ++identical;
    } else {
      // Does not end the test, so one run lists every program that differs.
      ADD_FAILURE() << p.name << ": " << why;
    }
  }
  std::cout << "identical images: " << identical << " of " << programs.size() << '\n';
}

}  // namespace
}  // namespace virk::spinc
