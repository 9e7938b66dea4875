// Real published Propeller objects that no one here wrote, half of them UTF-16LE.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug_state.h"
#include "core/number_text.h"
#include "core/ui_state.h"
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

struct Parsed {
  DebugState state;
  LineMap lineMap;
  ListingModel listing;
  UiState ui;
  CogWords cog{};
  CogWords saved{};
  void Run(const std::string& path) {
    ParseHooks hooks;
    hooks.cogImage = &cog;
    hooks.savedWords = &saved;
    Parse(path, state, lineMap, listing, ui, hooks);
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
  Parsed p;
  // A dumped-looking image, so that code texts and break checks have something to show.
  for (std::size_t a = 0; a < CogLongs; ++a) p.cog[a] = static_cast<std::uint32_t>(a * 0x01010101u);
  p.saved = p.cog;
  p.Run(path);

  // No listing is a possible outcome: a tab is no blank, so "\t\tORG\t0" is no org line.
  if (p.listing.RowCount() == 0) {
    EXPECT_EQ(p.lineMap.CodedCount(), 0);
  }
  EXPECT_EQ(p.ui.Title(), "VIRK - " + GetParam().filename().string());
  for (std::size_t a = 0; a < CogLongs; ++a) {
    const int row = p.lineMap.RowOf(a);
    if (row == 0) continue;
    ASSERT_GT(row, 0);
    ASSERT_LT(row, p.listing.RowCount());
    const std::string& code = p.listing.RowText(row, 0);
    EXPECT_EQ(code.substr(0, 4), HexText(a, 3) + " ") << "address " << a << " row " << row;
    EXPECT_EQ(code.substr(4), HexText(p.cog[a], 8));
  }

  const std::string bytes = test::ReadAll(path);
  if (!IsUtf16(bytes)) return;
  test::TempDir dir;
  Parsed eight;
  eight.cog = p.cog;
  eight.saved = p.saved;
  eight.Run(dir.Write(GetParam().filename().string(), EightBitForm(bytes)));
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
  EXPECT_EQ(eight.lineMap, p.lineMap);
  EXPECT_EQ(eight.lineMap.CodedCount(), p.lineMap.CodedCount());
  EXPECT_EQ(eight.ui.Status(1), p.ui.Status(1));
  EXPECT_EQ(eight.ui.Title(), p.ui.Title());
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
