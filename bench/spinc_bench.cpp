// Compiles the 178 shared Spin programs from their files, as virk-cli build does: every object
// read, decoded, assembled and compiled, and the image laid out. The counter gives the time of
// one program.
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "spinc/compiler.h"

namespace {

std::vector<std::filesystem::path> TopFiles() {
  std::vector<std::filesystem::path> tops;
  for (const auto& dir : std::filesystem::directory_iterator(VIRK_SPIN_PROGRAMS_DIR)) {
    if (!dir.is_directory()) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      if (f.path().extension() == ".binary")
        tops.push_back(std::filesystem::path(f.path()).replace_extension(".spin"));
  }
  return tops;
}

void CompileSharedPrograms(benchmark::State& state) {
  const auto tops = TopFiles();
  for (auto _ : state) {
    for (const auto& top : tops) {
      virk::spinc::CompileOptions options;
      options.libraries.push_back(top.parent_path());
      auto r = virk::spinc::CompileFile(top, options);
      if (!r.has_value()) state.SkipWithError(top.c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["programs"] = static_cast<double>(tops.size());
  state.counters["per_program"] =
      benchmark::Counter(static_cast<double>(tops.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CompileSharedPrograms)->Unit(benchmark::kMillisecond);

}  // namespace
