// The listing's part of a load: one read of the source for the assembler and the
// parser, and what window 0 says about it. The link, where a test has one, is a
// stand-in that only has to be there: nothing goes over it here.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "core/commands.h"
#include "listing/temp_dir.h"
#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"

namespace virk::test {
namespace {

struct IdleLink final : SerialDevice {
  int BytesWaiting() override { return 0; }
  bool Write(const std::uint8_t*, std::size_t) override { return true; }
  std::size_t Read(std::uint8_t*, std::size_t) override { return 0; }
  bool Lost() const override { return false; }
};

// A desktop whose one other window is the IDE's.
class IdeDesktop final : public Desktop {
 public:
  static constexpr WindowHandle Ide = 7;
  std::string title;
  std::vector<TopLevelWindow> TopLevelWindows() override { return {{Ide, title}}; }
  bool IsWindow(WindowHandle window) override { return window == Ide; }
  std::string WindowTitle(WindowHandle window) override { return window == Ide ? title : ""; }
  WindowHandle ForegroundWindow() override { return 0; }
  void SetForeground(WindowHandle) override {}
  WindowHandle OwnMainWindow() override { return 0; }
  void SendKey(int, KeyDirection) override {}
  std::string ClipboardText() override { return {}; }
};

struct ScrollSpy final : ListingModel::Observer {
  std::vector<int> rows;
  void ScrollRequested(int row) override { rows.push_back(row); }
};

struct CogViewerSpy final : CogViewerModel::Observer {
  int refreshes = 0;
  void RowsChanged() override { ++refreshes; }
};

class LoadListingTest : public ::testing::Test {
 protected:
  LoadListingTest() {
    s.services.windows = &windows;
    windows.Open(MainWindow);
  }

  void Load(const std::string& name, std::string_view bytes) {
    s.state.sourcePath = dir.Write(name, bytes);
    LoadListing(s);
  }
  std::vector<int> CheckedRows() const {
    std::vector<int> out;
    for (int r = 0; r < s.listing.RowCount(); ++r)
      if (s.listing.RowState(r) & RowChecked) out.push_back(r);
    return out;
  }

  TempDir dir;
  HeadlessWindows windows;
  Session s;
};

TEST_F(LoadListingTest, StatusSaysWhatTheParseFound) {
  struct Case {
    const char* name;
    std::string source;
    bool link;
    std::string status;
  };
  const std::string res = "'res' section must be at end to correspond with Assembler assignement!";
  const Case cases[] = {
      {"no link", " org\n mov a, b\n", false, "COM not activ - no data received"},
      {"link", " org\n mov a, b\n", true, "source updated"},
      {"res before code", " org\nbuf res 4\n mov a, b\n", false, res},
      {"res before code, link", " org\nbuf res 4\n mov a, b\n", true, res},
      {"res at the end", " org\n mov a, b\nbuf res 4\n fit 496\n", false, "COM not activ - no data received"},
      {"rows beyond $1FF", " org\na long 0\nb res 511\nc res 1\nd res 1\n", false,
       "COM not activ - no data received - 2 rows beyond $1FF"},
      {"a row beyond $1FF", " org\na res 512\nb res 1\n", true, "source updated - 1 row beyond $1FF"},
      {"both", " org\na long 0\nb res 511\nc long 0\nd long 0\n", true, res + " - 2 rows beyond $1FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link)
      s.debugger.client.Attach(std::make_unique<IdleLink>());
    else
      s.debugger.client.Detach();
    Load("test.spin", c.source);
    EXPECT_EQ(s.ui.Status(StatusMessageField), c.status);
  }
}

TEST_F(LoadListingTest, LinkDecidesWarningColour) {
  Load("test.spin", " org\n mov a, b\n");
  EXPECT_EQ(s.listing.GetColour(0, ColourKind::Back, 0), WarningColour);
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Back, 0), WarningColour);
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Back, 1), DefaultColour);

  s.debugger.client.Attach(std::make_unique<IdleLink>());
  Load("test.spin", " org\n mov a, b\n");
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Back, 0), DefaultColour);
}

TEST_F(LoadListingTest, ResWarningMarksScrollsAndRefreshesTheCogViewer) {
  CommandCogViewer(s);
  CogViewerSpy viewer;
  s.viewers.cog.SetObserver(&viewer);
  ScrollSpy scrolls;
  s.listing.AddObserver(&scrolls);

  Load("test.spin", " org\n mov a, b\n");
  EXPECT_TRUE(scrolls.rows.empty());
  EXPECT_EQ(viewer.refreshes, 0);

  Load("test.spin", " org\n mov a, b\nbuf res 4\n mov a, b\n");
  EXPECT_EQ(s.listing.GetColour(2, ColourKind::Back, 1), WarningColour);
  for (int r : {0, 1, 3}) EXPECT_EQ(s.listing.GetColour(r, ColourKind::Back, 1), DefaultColour) << r;
  EXPECT_EQ(scrolls.rows, std::vector<int>{2});
  EXPECT_EQ(viewer.refreshes, 1);
  s.listing.RemoveObserver(&scrolls);
  s.viewers.cog.SetObserver(nullptr);
}

TEST_F(LoadListingTest, WindowTitle) {
  struct Case {
    std::string file;
    std::optional<std::string> ideTitle;  // none: no IDE window
    std::string title;
  };
  const Case cases[] = {
      {"blink.spin", "Propeller Tool - other.spin", "VIRK - blink.spin"},
      {"C:\\src\\Blink Demo.spin", std::nullopt, "VIRK - Blink Demo.spin"},
      {"asmsource.spin", "Propeller Tool - blink.spin", "VIRK - blink.spin"},
      {"asmsource.spin", "ser.spin - PropellerIDE", "VIRK - ser.spin"},
      {"asmsource.spin", "Spin Tools IDE", "VIRK"},  // an IDE that names no file
      {"asmsource.spin", std::nullopt, "VIRK"},
      {"Asmsource.spin", "Propeller Tool - ser.spin", "VIRK - Asmsource.spin"},
  };
  IdeDesktop desktop;
  s.services.desktop = &desktop;
  for (const Case& c : cases) {
    desktop.title = c.ideTitle.value_or("");
    s.state.ideWindow = c.ideTitle ? IdeDesktop::Ide : 0;
    Load(c.file, " org\n");
    EXPECT_EQ(s.ui.Title(), c.title) << c.file;
  }
  // Without a desktop there is no IDE to ask.
  s.services.desktop = nullptr;
  s.state.ideWindow = IdeDesktop::Ide;
  Load("asmsource.spin", " org\n");
  EXPECT_EQ(s.ui.Title(), "VIRK");
}

TEST_F(LoadListingTest, ReadsTheFileForBothReaders) {
  const std::string text = "dat\r\n org 0\r\n mov 1, 2\r\nmsg byte \"caf\xE9\", 0\r\n";
  Load("blink.spin", text);
  EXPECT_EQ(s.listing.RowCount(), 3);
  EXPECT_EQ(s.state.spinPath, dir.Path().string() + "/");
  EXPECT_EQ(s.ui.Title(), "VIRK - blink.spin");
  const pasm::AssembleResult assembled = pasm::AssembleFile(s.state.sourcePath);
  ASSERT_TRUE(assembled) << assembled.error().Text();
  EXPECT_EQ(s.sourceWords, assembled->cogImage);
  const LineMap eightBit = s.lineMap;

  // The same text in UTF-16: the listing and the words the source puts in the cog alike.
  Load("sixteen.spin", Utf16(text));
  EXPECT_EQ(s.listing.RowCount(), 3);
  EXPECT_EQ(s.listing.RowText(2, 1), "msg byte \"caf\xE9\", 0");
  EXPECT_EQ(s.lineMap, eightBit);
  EXPECT_EQ(s.sourceWords, assembled->cogImage);
}

TEST_F(LoadListingTest, EmptyFile) {
  Load("empty.spin", "");
  EXPECT_EQ(s.listing.RowCount(), 0);
  EXPECT_EQ(s.lineMap, LineMap{});
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM not activ - no data received");
  EXPECT_EQ(s.ui.Title(), "VIRK - empty.spin");
}

TEST_F(LoadListingTest, FileThatCannotBeReadChangesNothingButStatus) {
  Load("before.spin", " org\n mov 1, 2 ' <BP>\n");
  ASSERT_FALSE(s.sourceWords.empty());
  s.state.spinPath = "before/";
  const LineMap lineMap = s.lineMap;
  const std::string missing = (dir.Path() / "missing.spin").string();
  const std::string directory = dir.Path().string();
  for (const auto& [path, status] : {std::pair{missing, "File not found: " + missing},
                                     std::pair{directory, directory + " is a directory"}}) {
    s.state.sourcePath = path;
    LoadListing(s);
    EXPECT_EQ(s.ui.Status(StatusMessageField), status);
    EXPECT_EQ(s.listing.RowCount(), 2);
    EXPECT_EQ(CheckedRows(), std::vector<int>{1});
    EXPECT_EQ(s.lineMap, lineMap);
    EXPECT_EQ(s.state.spinPath, "before/");
    EXPECT_EQ(s.ui.Title(), "VIRK - before.spin");
    // No words to compare the cog's with.
    EXPECT_TRUE(s.sourceWords.empty());
  }
}

}  // namespace
}  // namespace virk::test
