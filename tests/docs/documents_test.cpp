// What the manual pages, the manual and the package say about the programs, against
// the programs that are built and the files that are installed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace virk {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadSource(const std::string& relative) {
  return Read(std::filesystem::path(VIRK_SOURCE_DIR) / relative);
}

// The programs: each folder of apps/ with a main program.
std::vector<std::string> Programs() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_SOURCE_DIR "/apps"))
    if (std::filesystem::exists(entry.path() / "main.cpp")) names.insert(entry.path().filename().string());
  return {names.begin(), names.end()};
}

// A manual page's section from its .SH line to the next one.
std::string Section(const std::string& page, const std::string& title) {
  const std::size_t begin = page.find(".SH " + title + "\n");
  if (begin == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", begin + 1);
  return page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string Roff(std::string name) {
  for (std::size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 2))
    name.replace(at, 1, "\\-");
  return name;
}

std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([ \t\r\n]+)"), " ");
}

TEST(Documents, EveryProgramIsNamedWhereAUserLooksForIt) {
  const std::vector<std::string> programs = Programs();
  ASSERT_GE(programs.size(), 4u);
  const std::string start = ReadSource("docs/manual/01-getting-started.md");
  const std::string description = ReadSource("packaging/description.txt");
  static const char* const counts[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight"};
  ASSERT_LT(programs.size(), std::size(counts));
  EXPECT_NE(start.find(std::string("puts ") + counts[programs.size()] + " programs in `/usr/bin`"),
            std::string::npos);
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    EXPECT_NE(start.find("| `" + program + "` |"), std::string::npos) << "the manual's table of programs";
    EXPECT_NE(description.find("(" + program + ")"), std::string::npos) << "the package's description";
    const std::string page = ReadSource("docs/man/" + program + ".1");
    ASSERT_FALSE(page.empty());
    const std::string seeAlso = Section(page, "SEE ALSO");
    for (const std::string& other : programs) {
      if (other != program) {
        EXPECT_NE(seeAlso.find(".BR " + Roff(other) + " (1)"), std::string::npos) << other;
      }
    }
  }
}

// Every exit code of virk-cli is one its manual page explains.
TEST(Documents, VirkCliExitStatusExplainsEveryCode) {
  const std::string codes = ReadSource("apps/virk-cli/cli.h");
  const std::string status = Section(ReadSource("docs/man/virk-cli.1"), "EXIT STATUS");
  ASSERT_FALSE(status.empty());
  const std::regex code(R"(inline constexpr int Exit\w+ = (\d+);)");
  int seen = 0;
  for (auto it = std::sregex_iterator(codes.begin(), codes.end(), code); it != std::sregex_iterator(); ++it) {
    ++seen;
    EXPECT_NE(status.find(".B " + (*it)[1].str() + "\n"), std::string::npos) << "exit code " << (*it)[1];
  }
  EXPECT_EQ(seen, 4);
}

// The pages as built name the installed files by their full path under the prefix.
TEST(Documents, ManPagesNameFilesUnderTheInstallPrefix) {
  const std::string prefix = std::string(VIRK_INSTALL_PREFIX) + "/";
  const std::regex path(R"re("(/[^"]+)"|(/[A-Za-z0-9_.\\-]+(?:/[A-Za-z0-9_.\\-]+)*))re");
  int named = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_BINARY_DIR "/docs/man")) {
    if (entry.path().extension() != ".1") continue;
    const std::string page = Read(entry.path());
    EXPECT_EQ(page.find('@'), std::string::npos) << entry.path() << " holds a name left unset";
    for (auto it = std::sregex_iterator(page.begin(), page.end(), path); it != std::sregex_iterator(); ++it) {
      const std::string found = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      if (found.starts_with("/dev/") || found.starts_with("/tmp/")) continue;
      ++named;
      EXPECT_EQ(found.rfind(prefix, 0), 0u) << entry.path().filename() << " names " << found;
    }
  }
  EXPECT_GE(named, 3);
}

// VIRK's licence goes with the package, the editor's extension and the kernel object,
// which users build into programs of their own.
TEST(Documents, TheLicenceGoesWithEveryPartThatLeavesTheTree) {
  const std::string licence = ReadSource("LICENSE");
  ASSERT_NE(licence.find("MIT License"), std::string::npos);
  const std::size_t terms = licence.find("Permission is hereby granted");
  ASSERT_NE(terms, std::string::npos);
  const std::string permission = Flat(licence.substr(terms));
  EXPECT_NE(Flat(ReadSource("packaging/copyright")).find(permission), std::string::npos);
  EXPECT_EQ(ReadSource("editors/vscode/LICENSE"), licence);
  EXPECT_NE(ReadSource("editors/vscode/package.json").find(R"("license": "MIT")"), std::string::npos);
  // The kernel carries the whole notice in its comments.
  std::string comments;
  std::istringstream kernel(ReadSource("kernel/virk_debug.spin"));
  for (std::string line; std::getline(kernel, line);)
    if (line.starts_with("''")) comments += line.substr(2) + "\n";
  EXPECT_NE(Flat(comments).find(Flat(licence.substr(0, licence.find_last_not_of('\n') + 1))),
            std::string::npos);
}

}  // namespace
}  // namespace virk
