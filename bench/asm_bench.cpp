// Assembles the 48 corpus objects: from memory (decoding and the assembler) and from
// their files (what virk-cli asm and virk-target do); and a chain of CON
// constants written in reverse order, each defined by the one after it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/assembler.h"
#include "core/source_text.h"

namespace {

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(VIRK_CORPUS_DIR))
    if (e.path().extension() == ".spin") files.push_back(e.path());
  return files;
}

void AssembleCorpusFromMemory(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> sources;
  for (const auto& f : CorpusFiles()) {
    std::ifstream in(f, std::ios::binary);
    sources.emplace_back(f.string(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (auto _ : state) {
    for (const auto& [name, bytes] : sources) {
      const virk::SourceText text(bytes);
      auto r = virk::pasm::Assemble(text.ChipText(), name, VIRK_CORPUS_DIR);
      if (!r.has_value()) state.SkipWithError(name.c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["files"] = static_cast<double>(sources.size());
}
BENCHMARK(AssembleCorpusFromMemory)->Unit(benchmark::kMillisecond);

void AssembleCorpusFiles(benchmark::State& state) {
  const auto files = CorpusFiles();
  for (auto _ : state) {
    for (const auto& f : files) {
      auto r = virk::pasm::AssembleFile(f);
      if (!r.has_value()) state.SkipWithError(f.c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(AssembleCorpusFiles)->Unit(benchmark::kMillisecond);

// C0 = C1 + 1, C1 = C2 + 1, ... and the last one 0: every constant waits for
// the one below it.
void ResolveReversedConstantChain(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string source = "CON\n";
  for (int i = 0; i < n; ++i) source += "  C" + std::to_string(i) + " = C" + std::to_string(i + 1) + " + 1\n";
  source += "  C" + std::to_string(n) + " = 0\nDAT\n  long C0\n";
  for (auto _ : state) {
    auto r = virk::pasm::Assemble(source, "chain.spin");
    if (!r.has_value()) state.SkipWithError("chain does not assemble");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(n);
}
BENCHMARK(ResolveReversedConstantChain)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
