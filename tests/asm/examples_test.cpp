// The example programs assemble, start with the debug kernel's 12 longs, and
// the debugger's listing gives every label the cog address the assembler gave it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "core/cog_words.h"
#include "core/source_text.h"
#include "listing/listing_model.h"
#include "listing/parser.h"

namespace virk::pasm {
namespace {

std::vector<std::filesystem::path> Examples() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(VIRK_SOURCE_DIR "/examples"))
    if (e.path().extension() == ".spin") files.push_back(e.path());
  return files;
}

TEST(Examples, ListingAddressesMatchTheAssembler) {
  const auto files = Examples();
  ASSERT_GE(files.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(VIRK_SOURCE_DIR "/examples/blink.spin"));
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto r = AssembleFile(file);
    ASSERT_TRUE(r.has_value()) << r.error().Text();
    const Program& p = r.value();
    ASSERT_GE(p.cogImage.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p.cogImage[i], 0u) << "kernel long " << i;
    ASSERT_FALSE(p.symbols.empty());
    EXPECT_EQ(p.symbols[1].cogAddress, 12u) << "the user's code starts at 12";

    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const SourceText text(bytes);
    const CogWords cog{};
    ListingModel listing;
    const ParseResult parsed = Parse(text.Latin1(), file.string(), cog, cog, listing);
    for (const Symbol& s : p.symbols) {
      SCOPED_TRACE(s.name);
      ASSERT_LT(s.cogAddress, 512u);
      const int row = parsed.lineMap.RowOf(s.cogAddress);
      ASSERT_GT(row, 0);
      const std::string local = s.name.substr(s.name.find(':') == std::string::npos ? 0 : s.name.find(':'));
      EXPECT_EQ(listing.RowText(row, 1).rfind(local, 0), 0u) << listing.RowText(row, 1);
    }
  }
}

}  // namespace
}  // namespace virk::pasm
