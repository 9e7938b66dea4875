// The example that shows how a program takes the debug kernel: the same in every
// document, starting the kernel where its stub belongs, and a program that VIRK builds
// and steps on the simulated board.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace virk::e2e {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::filesystem::path(VIRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The example's lines without blank ones, trailing blanks or the indent they share.
std::vector<std::string> Normalised(std::vector<std::string> lines) {
  std::vector<std::string> kept;
  std::size_t indent = std::string::npos;
  for (std::string& line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    indent = std::min(indent, line.find_first_not_of(' '));
    kept.push_back(line);
  }
  for (std::string& line : kept) line.erase(0, indent);
  return kept;
}

// The first ```spin block of a Markdown file.
std::vector<std::string> MarkdownExample(const std::string& relative) {
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : Lines(ReadSource(relative))) {
    if (!inside && line == "```spin") {
      inside = true;
    } else if (inside && line.starts_with("```")) {
      break;
    } else if (inside) {
      block.push_back(line);
    }
  }
  return Normalised(block);
}

// The indented lines of the kernel's opening comment.
std::vector<std::string> KernelExample() {
  std::vector<std::string> block;
  for (const std::string& line : Lines(ReadSource("kernel/virk_debug.spin"))) {
    if (!line.starts_with("''")) break;
    if (line.starts_with("''   ")) block.push_back(line.substr(2));
  }
  return Normalised(block);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(RealBoardExample, EveryDocumentShowsTheSameExample) {
  const std::vector<std::string> guide = MarkdownExample("docs/real-board.md");
  ASSERT_GT(guide.size(), 10u);
  EXPECT_EQ(Joined(MarkdownExample("docs/manual/03-real-board.md")), Joined(guide));
  EXPECT_EQ(Joined(KernelExample()), Joined(guide));
}

// start(code, ...) copies the stub into the twelve longs at code: code must be the label
// of the twelve zero longs at cog address 0, or the stub lands on the program.
TEST(RealBoardExample, TheKernelStartsOnTheLabelOfItsTwelveLongs) {
  const std::string source = Joined(MarkdownExample("docs/real-board.md"));
  std::smatch start;
  ASSERT_TRUE(std::regex_search(source, start, std::regex(R"(debug\.start\(@(\w+), *0\))"))) << source;
  const std::string label = start[1];
  std::smatch longs;
  ASSERT_TRUE(std::regex_search(source, longs, std::regex(R"((?:^|\n)(\w+) +long +0(?:, *0){11}\b)")));
  EXPECT_EQ(label, longs[1].str()) << "the kernel starts on " << label << ", the twelve longs are "
                                   << longs[1].str();

  TempDir dir;
  dir.Write("example.spin", source);
  const CliResult assembled = RunCli(dir.Path(), {"asm", "example.spin", "-o", "example.dat", "--symbols"});
  ASSERT_EQ(assembled.exitCode, 0) << assembled.err;
  EXPECT_NE(assembled.out.find("000 000C " + label + "\n"), std::string::npos) << assembled.out;
  std::ifstream dat(dir.Path() / "example.dat", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(dat), {}};
  ASSERT_GE(bytes.size(), 13u * 4);
  EXPECT_EQ(bytes.substr(0, 48), std::string(48, '\0'));
  EXPECT_NE(bytes.substr(48, 4), std::string(4, '\0')) << "no instruction at cog address 12";
}

// Built by VIRK with the open kernel, booted on the simulated board as a board boots
// it, the kernel's PASM speaking on the pins: the listing matches the cog and steps.
TEST(RealBoardExample, VirkBuildsItAndStepsItOnTheSimulatedBoard) {
  TempDir dir;
  dir.Write("example.spin", Joined(MarkdownExample("docs/real-board.md")));
  const CliResult built = RunCli(dir.Path(), {"build", "example.spin", "-o", "example.binary"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  Target board({"--kernel", "pasm", (dir.Path() / "example.binary").string()});
  ASSERT_TRUE(board.Started()) << board.Error();
  const CliResult run =
      RunCli(dir.Path(), {"--port", board.Device(), "load", "example.spin", "state", "step", "wait", "state",
                          "step", "wait", "state", "step", "wait", "state"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Output out = ParseOutput(run.out);
  ASSERT_EQ(out.listings.size(), 1u);
  EXPECT_EQ(out.listings[0].status, "source updated") << run.out;
  const ListingRowOut* first = out.listings[0].RowWith("mov       dira, pins");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text0.substr(0, 4), "00C ") << "the program's first instruction";
  ASSERT_EQ(out.states.size(), 4u) << run.out;
  EXPECT_EQ(out.states[0].pc, "00C") << "the cog waits on the first instruction";
  EXPECT_EQ(out.states[1].pc, "00D");
  EXPECT_EQ(out.states[2].pc, "00E");
  EXPECT_EQ(out.states[3].pc, "00D") << "the jump back";
  for (std::size_t i = 1; i < out.states.size(); ++i) EXPECT_EQ(out.states[i].field1, "Break");
}

}  // namespace
}  // namespace virk::e2e
