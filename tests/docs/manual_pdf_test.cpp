// The manual's PDF as a reader sees it: no text printed over other text, and every
// row of every table of the Markdown chapters there.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace virk::e2e {
namespace {

std::string PdfText(const std::vector<std::string>& options) {
  std::vector<std::string> argv{VIRK_PDFTOTEXT};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(VIRK_MANUAL_PDF);
  argv.push_back("-");
  const TempDir dir;
  Process pdftotext(dir.Path(), argv);
  const CliResult result = pdftotext.Finish(60000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

struct Word {
  double left, top, right, bottom;
  std::string text;
};

TEST(ManualPdf, NoWordIsPrintedOverAnother) {
  const std::string boxes = PdfText({"-bbox"});
  const std::regex wordBox(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  // Words touch at their edges; an overlap of more than a point is text over text.
  constexpr double Slack = 1.0;
  int page = 0, words = 0;
  std::size_t at = 0;
  for (std::size_t next = boxes.find("<page ", at); next != std::string::npos;
       next = boxes.find("<page ", at)) {
    ++page;
    at = next + 1;
    const std::size_t end = std::min(boxes.find("</page>", at), boxes.size());
    const std::string text = boxes.substr(at, end - at);
    std::vector<Word> onPage;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), wordBox); it != std::sregex_iterator();
         ++it)
      onPage.push_back(
          {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    words += static_cast<int>(onPage.size());
    for (std::size_t i = 0; i < onPage.size(); ++i) {
      for (std::size_t j = i + 1; j < onPage.size(); ++j) {
        const Word& a = onPage[i];
        const Word& b = onPage[j];
        const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
        const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        EXPECT_FALSE(across > Slack && down > Slack) << "page " << page << ": \"" << a.text << "\" and \""
                                                     << b.text << "\" are printed over each other";
      }
    }
  }
  EXPECT_GT(page, 5);
  EXPECT_GT(words, 1000);
}

TEST(ManualPdf, EveryTableRowOfTheChaptersIsInIt) {
  std::string flat = std::regex_replace(PdfText({}), std::regex(R"([ \t\r\n\f]+)"), " ");
  // The text face sets "fi" and "fl" as ligatures; a reader's search sees the letters.
  flat = std::regex_replace(flat, std::regex("\xEF\xAC\x81"), "fi");
  flat = std::regex_replace(flat, std::regex("\xEF\xAC\x82"), "fl");
  int rows = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_SOURCE_DIR "/docs/manual")) {
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      // A row's first cell, without the code marks; the line under the head is no row.
      if (!line.starts_with("| ")) continue;
      std::string cell = line.substr(2, line.find(" |", 1) - 2);
      if (cell.find_first_not_of("-: ") == std::string::npos) continue;
      cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
      ++rows;
      EXPECT_NE(flat.find(cell), std::string::npos)
          << entry.path().filename() << ": the row \"" << cell << "\"";
    }
  }
  EXPECT_GT(rows, 50);
}

}  // namespace
}  // namespace virk::e2e
