#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "ports/keys.h"

namespace virk::test {
namespace {

class CommandTest : public AppTest {
 protected:
  CommandTest() { StartUp(s); }
};

// The menu tree flattened: ">" opens a menu, "<" closes it, "-" is a separator.
TEST_F(CommandTest, MenuTreeInOrder) {
  std::string flat;
  for (const MenuEntry& e : MenuTree()) {
    switch (e.kind) {
      case MenuEntry::Kind::Menu:
      case MenuEntry::Kind::Submenu:
        flat += ">" + e.text + " ";
        break;
      case MenuEntry::Kind::End:
        flat += "< ";
        break;
      case MenuEntry::Kind::Separator:
        flat += "- ";
        break;
      case MenuEntry::Kind::Command:
        flat += std::to_string(e.command) + " ";
        break;
    }
  }
  EXPECT_EQ(flat,
            ">&File 0 1 2 33 - >&Font Size 3 4 5 < 6 - 34 35 36 37 - 7 < "
            ">&Debug 8 9 10 11 12 - 13 14 15 - 16 17 18 19 - 27 28 40 41 29 38 < "
            ">&COM 20 21 32 - 22 23 < "
            ">&View 30 31 39 42 < "
            ">&Help 24 25 26 < ");
}

TEST_F(CommandTest, ShortcutsInBindingOrder) {
  using enum KeyModifier;
  const Shortcut expected[] = {
      {KeyF1, None, CmdIndex},
      {KeyF5, None, CmdRun},
      {KeyF6, None, CmdStop},
      {KeyF8, None, CmdStep},
      {KeyF7, None, CmdStepOver},
      {KeyF9, None, CmdToggleBreakpoint},
      {KeyF9, Shift, CmdToggleWatchpoint},
      {KeyPause, None, CmdStop},
      {KeyF2, None, CmdGetAsmCode},
      {KeyF11, None, CmdUploadCode},
      {KeyF10, Control, CmdRunToCursor},
      {KeyF8, Shift, CmdStepOut},
      {KeyF7, Shift, CmdStepBack},
      {KeyF5, Shift, CmdRunBack},
      {KeyO, Control, CmdOpenSourceFile},
      {KeyQ, Control, CmdQuit},
  };
  ASSERT_EQ(Shortcuts().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Shortcut& k = Shortcuts()[i];
    EXPECT_EQ(k.virtualKey, expected[i].virtualKey) << i;
    EXPECT_EQ(k.modifier, expected[i].modifier) << i;
    EXPECT_EQ(k.command, expected[i].command) << i;
  }
}

TEST_F(CommandTest, FontSizesCheckExactlyOne) {
  RunCommand(s, CmdFontSize14);
  EXPECT_EQ(s.shell.listingFontPoints, 14);
  RunCommand(s, CmdFontSize12);
  RunCommand(s, CmdFontSize10);
  EXPECT_EQ(s.shell.listingFontPoints, 10);
  EXPECT_TRUE(s.ui.Checked(CmdFontSize10));
  EXPECT_FALSE(s.ui.Checked(CmdFontSize12));
  EXPECT_FALSE(s.ui.Checked(CmdFontSize14));
}

TEST_F(CommandTest, ViewersOnTopWithNoViewerOnlyChangesTheMarkAndLaterViewersFollow) {
  ASSERT_TRUE(s.ui.Checked(CmdViewersOnTop));
  RunCommand(s, CmdViewersOnTop);
  EXPECT_FALSE(s.ui.Checked(CmdViewersOnTop));
  RunCommand(s, CmdCogViewer);
  EXPECT_FALSE(Window(CogViewer).topmost);
  RunCommand(s, CmdHubViewer);
  windows.active = MainWindow;
  // On again: every open viewer goes on top and the last of 2, 1, 3 ends in front.
  RunCommand(s, CmdViewersOnTop);
  EXPECT_TRUE(Window(CogViewer).topmost);
  EXPECT_TRUE(Window(HubViewer).topmost);
  EXPECT_EQ(windows.active, CogViewer);
}

TEST_F(CommandTest, UserManualOpensOnlyAFileWithContent) {
  RunCommand(s, CmdIndex);
  dir.Write("VIRK User's Manual.pdf", "");
  RunCommand(s, CmdIndex);
  std::filesystem::remove("VIRK User's Manual.pdf");
  std::filesystem::create_directory("VIRK User's Manual.pdf");
  RunCommand(s, CmdIndex);
  EXPECT_EQ(errors, std::vector<std::string>(3, "VIRK User's Manual.pdf - not found!"));
  EXPECT_TRUE(launcher.files.empty());

  std::filesystem::remove("VIRK User's Manual.pdf");
  dir.Write("VIRK User's Manual.pdf", "%PDF-1.4");
  RunCommand(s, CmdIndex);
  ASSERT_EQ(launcher.files.size(), 1u);
  EXPECT_EQ(launcher.files[0], (std::filesystem::canonical(dir.Path()) / "VIRK User's Manual.pdf").string());
}

TEST_F(CommandTest, WithoutAManualHereTheInstalledOneOpens) {
  const std::filesystem::path installed = dir.Path() / "share" / "manual.pdf";
  std::filesystem::create_directories(installed.parent_path());
  s.shell.installedManual = installed.string();
  RunCommand(s, CmdIndex);  // not installed either
  EXPECT_EQ(errors, std::vector<std::string>{"VIRK User's Manual.pdf - not found!"});

  dir.Write("share/manual.pdf", "%PDF-1.4");
  RunCommand(s, CmdIndex);
  dir.Write("VIRK User's Manual.pdf", "%PDF-1.4");
  RunCommand(s, CmdIndex);  // the working directory's own wins
  ASSERT_EQ(launcher.files.size(), 2u);
  EXPECT_EQ(std::filesystem::path(launcher.files[0]), std::filesystem::absolute(installed));
  EXPECT_EQ(std::filesystem::path(launcher.files[1]).filename(), "VIRK User's Manual.pdf");
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CommandTest, WebsiteOpensThePageOrWithoutOneTheManual) {
  std::filesystem::create_directory(dir.Path() / "share");
  dir.Write("share/manual.pdf", "%PDF-1.4");
  s.shell.installedManual = (dir.Path() / "share/manual.pdf").string();
  RunCommand(s, CmdWebsite);
  EXPECT_TRUE(launcher.addresses.empty());
  ASSERT_EQ(launcher.files.size(), 1u);
  EXPECT_EQ(std::filesystem::path(launcher.files[0]).filename(), "manual.pdf");

  s.shell.website = "https://virk.test/home";
  RunCommand(s, CmdWebsite);
  EXPECT_EQ(launcher.addresses, std::vector<std::string>{"https://virk.test/home"});
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandTest, AboutReplacesThePinViewerAndTheViewerComesBack) {
  RunCommand(s, CmdPinViewer);
  windows.Move(PinViewer, 700, 300);
  RunCommand(s, CmdAbout);
  EXPECT_TRUE(s.shell.aboutShown);
  EXPECT_EQ(Window(PinViewer).title, "About VIRK...");
  EXPECT_EQ(windows.Geometry(PinViewer).left, 635);
  EXPECT_EQ(windows.Geometry(PinViewer).top, 270);
  // It joins the viewers kept on top, or it would open hidden under them.
  EXPECT_EQ(Window(PinViewer).topmost, s.ui.Checked(CmdViewersOnTop));
  EXPECT_EQ(s.shell.about.width, 282);
  EXPECT_EQ(s.shell.about.height, 226);
  RunCommand(s, CmdPinViewer);
  EXPECT_FALSE(s.shell.aboutShown);
  EXPECT_EQ(Window(PinViewer).title, "Pin Viewer");
  RunCommand(s, CmdViewersOnTop);
  RunCommand(s, CmdAbout);
  EXPECT_FALSE(Window(PinViewer).topmost);
}

TEST(AboutScreen, GradientRowsAndTexts) {
  const AboutScreen about = AboutScreenFor(282, 100, "virk.test");
  // Rows 2 to 99: a purple line over x 0..120 and a black one over 121..279.
  ASSERT_EQ(about.strokes.size(), 2u * 98);
  EXPECT_EQ(about.strokes.front().y, 2);
  EXPECT_EQ(about.strokes.front().colour, 0x020002);
  EXPECT_EQ(about.strokes.front().x2, 120);
  EXPECT_EQ(about.strokes[1].x1, 121);
  EXPECT_EQ(about.strokes[1].x2, 279);
  EXPECT_EQ(about.strokes[1].colour, BlackColour);
  EXPECT_EQ(about.strokes.back().y, 99);
  EXPECT_EQ(about.texts.at(0).text, "VIRK");
  EXPECT_EQ(about.texts.at(3).text, "Version 0.71");
  EXPECT_EQ(about.texts.back().text, "virk.test");
  EXPECT_EQ(about.texts.back().y, 150);
  EXPECT_EQ(about.textColour, 0x00FFFF);

  // Past row 255 the colour stays at its brightest; without a web site no host line.
  const AboutScreen tall = AboutScreenFor(282, 300, "");
  EXPECT_EQ(tall.texts.size(), 5u);
  EXPECT_EQ(tall.texts.back().text, AuthorLine);
  EXPECT_EQ(tall.strokes[2 * (255 - 2)].colour, 0xFF00FF);
  EXPECT_EQ(tall.strokes[tall.strokes.size() - 2].colour, 0xFF00FF);
  EXPECT_EQ(tall.strokes.back().y, 299);
}

TEST(AboutScreen, WebsiteHostOfAnAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://virk.test/", "virk.test"},
      {"http://virk.test:8080/docs?x#y", "virk.test"},
      {"virk.test/page", "virk.test"},
      {"", ""},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(WebsiteHost(address), host) << address;
}

TEST_F(CommandTest, OpenSourceFileLoadsTheChosenFileOrNothing) {
  const std::string source = std::string(VIRK_CORPUS_DIR) + "/ADC.spin";
  windows.fileAnswers.push_back(source);
  RunCommand(s, CmdOpenSourceFile);
  EXPECT_EQ(s.state.sourcePath, source);
  EXPECT_GT(s.listing.RowCount(), 1);
  EXPECT_EQ(s.state.spinPath, std::string(VIRK_CORPUS_DIR) + "/");
  // Without a link every row's address column is marked.
  EXPECT_EQ(s.listing.GetColour(0, ColourKind::Back, 0), WarningColour);

  const int rows = s.listing.RowCount();
  RunCommand(s, CmdOpenSourceFile);  // cancelled
  EXPECT_EQ(s.state.sourcePath, "");
  EXPECT_EQ(s.listing.RowCount(), rows);
}

}  // namespace
}  // namespace virk::test
