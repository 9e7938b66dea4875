// Assembles the published objects of the corpus and compares their DAT bytes
// with what a published compiler produced for them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "asm/assembler.h"

namespace virk::pasm {
namespace {

const std::filesystem::path CorpusDir = VIRK_CORPUS_DIR;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> CorpusNames() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(CorpusDir))
    if (e.path().extension() == ".spin") names.insert(e.path().stem().string());
  return names;
}

Program AssembleCorpus(const std::string& name) {
  auto result = AssembleFile(CorpusDir / (name + ".spin"));
  if (auto* d = (result ? nullptr : &result.error())) ADD_FAILURE() << d->Text();
  return result.has_value() ? result.value() : Program{};
}

TEST(AsmCorpus, EveryObjectAssembles) {
  EXPECT_EQ(CorpusNames().size(), 48u);
  for (const auto& name : CorpusNames()) {
    SCOPED_TRACE(name);
    auto result = AssembleFile(CorpusDir / (name + ".spin"));
    if (auto* d = (result ? nullptr : &result.error())) ADD_FAILURE() << d->Text();
  }
}

// Every object of the corpus, so that a new difference cannot hide behind a list.
TEST(AsmCorpus, DatBytesOfAll48IdenticalToPublishedCompiler) {
  const std::set<std::string> names = CorpusNames();
  ASSERT_EQ(names.size(), 48u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const Program p = AssembleCorpus(name);
    const std::string want = ReadAll(CorpusDir / (name + ".dat"));
    ASSERT_EQ(p.dat.size(), want.size());
    std::size_t i = 0;
    while (i < want.size() && p.dat[i] == static_cast<std::uint8_t>(want[i])) ++i;
    EXPECT_EQ(i, want.size()) << "first difference at DAT byte " << i;
  }
}

}  // namespace
}  // namespace virk::pasm
