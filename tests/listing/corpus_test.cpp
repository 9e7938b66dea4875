// Real published Propeller objects that no one here wrote, half of them UTF-16LE.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cog_words.h"
#include "core/number_text.h"
#include "core/source_text.h"
#include "listing/line_map.h"
#include "listing/listing_model.h"
#include "listing/parser.h"
#include "listing/temp_dir.h"

namespace virk {
namespace {

std::vector<std::filesystem::path> CorpusSources() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_CORPUS_DIR))
    if (entry.path().extension() == ".spin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool IsUtf16(const std::string& bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

// The file as 8-bit text: each UTF-16 character as its ISO 8859-1 byte, "?" for the rest.
std::string EightBitForm(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                     << 8;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 3 < bytes.size() && (static_cast<unsigned char>(bytes[i + 3]) & 0xFC) == 0xDC) i += 2;
    out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
  if (bytes.size() % 2 != 0) out.push_back('?');
  return out;
}

// A dumped-looking image, so that code texts and break checks have something to show.
CogWords DumpedImage() {
  CogWords image{};
  for (std::size_t a = 0; a < CogLongs; ++a) image[a] = static_cast<std::uint32_t>(a * 0x01010101u);
  return image;
}

struct Parsed {
  CogWords cog = DumpedImage();
  ListingModel listing;
  ParseResult result;

  // The file's bytes, decoded as a load decodes them.
  void Run(const std::string& bytes, const std::string& path) {
    const SourceText text(bytes);
    result = Parse(text.Latin1(), path, cog, cog, listing);
  }
};

TEST(Corpus, HoldsAllObjects) {
  const auto files = CorpusSources();
  EXPECT_EQ(files.size(), 48u);
  const auto utf16 = std::count_if(files.begin(), files.end(),
                                   [](const auto& f) { return IsUtf16(test::ReadAll(f.string())); });
  EXPECT_EQ(utf16, 24);
}

class CorpusFile : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusFile, ParsesConsistently) {
  const std::string path = GetParam().string();
  const std::string bytes = test::ReadAll(path);
  Parsed p;
  p.Run(bytes, path);

  // No listing is a possible outcome: a tab is no blank, so "\t\tORG\t0" is no org line.
  if (p.listing.RowCount() == 0) {
    EXPECT_EQ(p.result.lineMap.CodedCount(), 0);
  }
  EXPECT_EQ(p.result.folder, GetParam().parent_path().string() + "/");
  for (std::size_t a = 0; a < CogLongs; ++a) {
    const int row = p.result.lineMap.RowOf(a);
    if (row == 0) continue;
    ASSERT_GT(row, 0);
    ASSERT_LT(row, p.listing.RowCount());
    const std::string& code = p.listing.RowText(row, 0);
    EXPECT_EQ(code.substr(0, 4), HexText(a, 3) + " ") << "address " << a << " row " << row;
    EXPECT_EQ(code.substr(4), HexText(p.cog[a], 8));
  }

  if (!IsUtf16(bytes)) return;
  Parsed eight;
  eight.Run(EightBitForm(bytes), path);
  ASSERT_EQ(eight.listing.RowCount(), p.listing.RowCount());
  for (int r = 0; r < p.listing.RowCount(); ++r) {
    const ListingRow& a = *p.listing.Row(r);
    const ListingRow& b = *eight.listing.Row(r);
    ASSERT_EQ(a.text[0], b.text[0]) << "row " << r;
    ASSERT_EQ(a.text[1], b.text[1]) << "row " << r;
    ASSERT_EQ(a.checked, b.checked) << "row " << r;
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(a.front[c], b.front[c]) << "row " << r;
      ASSERT_EQ(a.back[c], b.back[c]) << "row " << r;
    }
  }
  EXPECT_EQ(eight.result.lineMap, p.result.lineMap);
  EXPECT_EQ(eight.result.lineMap.CodedCount(), p.result.lineMap.CodedCount());
  // What window 0 says of the load comes from these alone.
  EXPECT_EQ(eight.result.resNotAtEndRow, p.result.resNotAtEndRow);
  EXPECT_EQ(eight.result.rowsBeyondCog, p.result.rowsBeyondCog);
}

INSTANTIATE_TEST_SUITE_P(Objects, CorpusFile, testing::ValuesIn(CorpusSources()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace virk
