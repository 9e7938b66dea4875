// Parse speed over a 100,000-line source made from the corpus objects, from the
// file's bytes as a load has them (decoding included): a parse is one pass over
// the bytes, so it should run at well over 50 MB/s.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/cog_words.h"
#include "core/source_text.h"
#include "listing/labels.h"
#include "listing/listing_model.h"
#include "listing/parser.h"
#include "listing/source_syntax.h"

namespace {

constexpr int SourceLines = 100000;

// A UTF-16LE file's text as 8 bits ("?" beyond ISO 8859-1); 8-bit files as they are.
std::string EightBit(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) out.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
  return out;
}

// The corpus objects' lines, in file order, repeated until there are enough. One
// org line in front, so every line makes a row.
std::string CorpusSource(int lines) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_CORPUS_DIR))
    if (entry.path().extension() == ".spin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    texts.push_back(EightBit({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
  }
  std::string source = "        org 0\r\n";
  int count = 1;
  while (count < lines) {
    for (const std::string& text : texts) {
      std::size_t pos = 0;
      while (count < lines && pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == text.npos) end = text.size();
        source.append(text, pos, end - pos).append("\r\n");
        ++count;
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      }
    }
  }
  return source;
}

std::string Utf16(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char ch : text) bytes.append({ch, '\0'});
  return bytes;
}

void Run(benchmark::State& state, const std::string& contents) {
  const virk::CogWords cog{};
  virk::ListingModel listing;
  for (auto _ : state) {
    const virk::SourceText text(contents);
    const virk::ParseResult parsed = virk::Parse(text.Latin1(), "bench.spin", cog, cog, listing);
    benchmark::DoNotOptimize(parsed.lineMap.CodedCount());
    benchmark::DoNotOptimize(listing.RowCount());
  }
  if (listing.RowCount() != SourceLines) state.SkipWithError("unexpected row count");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * contents.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * SourceLines));
  state.counters["MB"] = static_cast<double>(contents.size()) / 1e6;
}

void BM_ParseEightBit(benchmark::State& state) {
  static const std::string source = CorpusSource(SourceLines);
  Run(state, source);
}

void BM_ParseUtf16(benchmark::State& state) {
  static const std::string source = Utf16(CorpusSource(SourceLines));
  Run(state, source);
}

// What the listing's view works out again when the source's rows change: the colours of
// every line, carrying { } comments, and the labels of the cog addresses.
void BM_SourceColoursAndLabels(benchmark::State& state) {
  static const std::string source = CorpusSource(SourceLines);
  const virk::CogWords cog{};
  virk::ListingModel listing;
  (void)virk::Parse(virk::SourceText(source).Latin1(), "bench.spin", cog, cog, listing);
  std::int64_t bytes = 0;
  for (int row = 0; row < listing.RowCount(); ++row)
    bytes += static_cast<std::int64_t>(listing.RowText(row, 1).size());
  for (auto _ : state) {
    int depth = 0;
    std::size_t spans = 0;
    for (int row = 0; row < listing.RowCount(); ++row)
      spans += virk::SourceSyntax(listing.RowText(row, 1), depth).size();
    benchmark::DoNotOptimize(spans);
    benchmark::DoNotOptimize(virk::LabelsByAddress(virk::ListingLabels(listing)));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * listing.RowCount());
}

}  // namespace

BENCHMARK(BM_SourceColoursAndLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseUtf16)->Unit(benchmark::kMillisecond);
