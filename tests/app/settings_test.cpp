#include "session/shell/settings.h"

#include <sys/stat.h>

#include "app_fixture.h"
#include "session/link/link.h"

namespace virk::test {
namespace {

using SettingsTest = AppTest;

struct ReadCase {
  const char* name;
  const char* file;
  int comNr;
  const char* spinPath;
  int winLeft;
  int winMode;
};

// ComNr starts at 6, SpinPath at "old/" for every case.
const ReadCase ReadCases[] = {
    {"keys and groups in any case", "[CONFIG]\nCOMNR=7\nspinpath=a/\nWINLEFT=1\n", 7, "a/", 1, 64},
    {"first group named Config wins", "[Config]\nComNr=1\n[Config]\nComNr=2\nWinMode=5\n", 1, "old/", 100,
     64},
    {"first matching line wins", "[Config]\nComNr=3\nComNr=4\n", 3, "old/", 100, 64},
    {"keys of other groups are not seen", "[Config]\n[Other]\nComNr=3\n", 6, "old/", 100, 64},
    {"comments and indented lines", "  ; ComNr=9\n\t[Config] trailing\n ;x\n  ComNr=8\n", 8, "old/", 100, 64},
    {"line ends CR, LF, CR LF", "[Config]\rComNr=2\r\nWinLeft=-4\n\nWinMode=1", 2, "old/", -4, 1},
    {"numbers stop at the first non-digit", "[Config]\nComNr=+12abc\nWinLeft= -7x\nWinMode=x5\n", 12, "old/",
     -7, 0},
    {"present but empty reads 0", "[Config]\nComNr=\nWinLeft\n", 0, "old/", 0, 64},
    {"blanks round text values", "[Config]\nSpinPath = \t/home/a b/ \t\n", 6, "/home/a b/", 100, 64},
    {"further equals belong to the value", "[Config]\nSpinPath==x=y\n", 6, "=x=y", 100, 64},
    {"number beyond 32 bits is held at the limit", "[Config]\nWinLeft=99999999999\nWinMode=-99999999999\n", 6,
     "old/", 2147483647, -2147483647 - 1},
    {"mark: UTF-8 becomes 8-bit", "\xEF\xBB\xBF[Config]\nSpinPath=/j\xC3\xBCrgen/\n", 6, "/j\xFCrgen/", 100,
     64},
    {"mark: characters beyond 8 bits read empty", "\xEF\xBB\xBF[Config]\nSpinPath=/\xE2\x82\xAC/\n", 6, "",
     100, 64},
    {"mark: broken UTF-8 reads empty", "\xEF\xBB\xBF[Config]\nSpinPath=/\xC3/\n", 6, "", 100, 64},
    {"no mark: bytes as they are", "[Config]\nSpinPath=/j\xC3\xBCrgen/\n", 6, "/j\xC3\xBCrgen/", 100, 64},
};

TEST_F(SettingsTest, ReadingRules) {
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.name);
    DebugState state;
    ShellState shell;
    state.spinPath = "old/";
    ReadSettings(c.file, state, shell);
    EXPECT_EQ(state.comNr, c.comNr);
    EXPECT_EQ(state.spinPath, c.spinPath);
    EXPECT_EQ(shell.winLeft, c.winLeft);
    EXPECT_EQ(shell.winMode, c.winMode);
  }
}

TEST_F(SettingsTest, MissingFileChangesNothing) {
  s.state.comNr = 6;
  s.shell.winLeft = 0;
  const auto missing = LoadSettings(s, "VIRK.ini");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "");
  std::filesystem::create_directory("dir.ini");
  const auto directory = LoadSettings(s, "dir.ini");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "dir.ini is a directory");
  EXPECT_EQ(s.state.comNr, 6);
  EXPECT_EQ(s.shell.winLeft, 0);
  EXPECT_EQ(s.shell.autoDis, 1);
}

TEST_F(SettingsTest, SavesInOrderWithCrLfAndReadsBackTheSame) {
  StartUp(s);
  s.state.comNr = 12;
  s.shell.binPath = "bin";
  s.state.spinPath = "/src/";
  RunCommand(s, CmdAutoMode);  // unchecked: AutoDis=0
  RunCommand(s, CmdCogViewer);
  windows.Move(CogViewer, 3, 4);
  windows.Resize(CogViewer, 280, 265);
  RunCommand(s, CmdSaveSettings);

  const std::string want =
      "* VIRK Settings * v0.1\r\n[Config]\r\nComNr=12\r\nBinPath=bin\r\nAutoDis=0\r\nSpinPath=/src/\r\n"
      "WinLeft=228\r\nWinTop=81\r\nWinWidth=661\r\nWinHeight=516\r\n"
      "CogLeft=3\r\nCogTop=4\r\nCogWidth=280\r\nCogHeight=265\r\nWinMode=66\r\n";
  EXPECT_EQ(Settings(), want);

  // A second run started from it saves the same bytes.
  Session again;
  HeadlessWindows windows2;
  again.services.windows = &windows2;
  StartUp(again);
  EXPECT_EQ(SettingsText(again), want);
}

TEST_F(SettingsTest, WinModeAndViewerLinesFollowTheOpenWindows) {
  StartUp(s);
  RunCommand(s, CmdPinViewer);
  windows.Move(PinViewer, 640, 280);
  std::string text = SettingsText(s);
  EXPECT_EQ(text.find("Hub"), std::string::npos);
  EXPECT_EQ(text.find("Cog"), std::string::npos);
  EXPECT_NE(text.find("PinLeft=640\r\nPinTop=280\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nWinMode=68\r\n"));

  // The About screen counts as window 3, at its built-in place.
  RunCommand(s, CmdAbout);
  RunCommand(s, CmdViewersOnTop);  // now unchecked
  text = SettingsText(s);
  EXPECT_NE(text.find("PinLeft=635\r\nPinTop=270\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nWinMode=4\r\n"));

  RunCommand(s, CmdHubViewer);
  EXPECT_TRUE(SettingsText(s).ends_with("\r\nWinMode=5\r\n"));
}

// The registers window: bit 8 of WinMode and its own lines after the usual
// ones; the bit is no part of the on-top test, and start-up opens it where it was.
TEST_F(SettingsTest, RegistersWindowIsKeptAfterTheUsualLines) {
  StartUp(s);
  RunCommand(s, CmdViewersOnTop);  // now unchecked
  RunCommand(s, CmdRegisters);
  windows.Move(RegisterViewer, 900, 140);
  windows.Resize(RegisterViewer, 310, 500);
  const std::string text = SettingsText(s);
  EXPECT_TRUE(
      text.ends_with("\r\nWinMode=256\r\nRegLeft=900\r\nRegTop=140\r\nRegWidth=310\r\nRegHeight=500\r\n"))
      << text;

  WriteSettings(text);
  Session again;
  HeadlessWindows windows2;
  again.services.windows = &windows2;
  StartUp(again);
  EXPECT_FALSE(again.ui.Checked(CmdViewersOnTop));
  ASSERT_TRUE(windows2.IsOpen(RegisterViewer));
  const WindowGeometry g = windows2.Geometry(RegisterViewer);
  EXPECT_EQ(g.left, 900);
  EXPECT_EQ(g.innerWidth, 310);
  EXPECT_EQ(again.viewers.registers.Rows().size(), 19u);
}

TEST_F(SettingsTest, PortPathIsWrittenAfterTheNumberAndReadBack) {
  StartUp(s);
  s.state.comPort = "/dev/ttyACM0";
  const std::string text = SettingsText(s);
  EXPECT_NE(text.find("\r\nComNr=6\r\nComPort=/dev/ttyACM0\r\nBinPath=\r\n"), std::string::npos);
  DebugState state;
  ShellState shell;
  ReadSettings(text, state, shell);
  EXPECT_EQ(state.comPort, "/dev/ttyACM0");
}

TEST_F(SettingsTest, IdeTitlesAreKeptAfterWinModeAndOnlyWhenSet) {
  StartUp(s);
  EXPECT_TRUE(SettingsText(s).ends_with("\r\nWinMode=64\r\n"));  // the usual file, untouched
  WriteSettings("[config]\nidetitles = %f ~ MyIDE|Editor* \nWinMode=0\n");
  Session again;
  HeadlessWindows windows2;
  again.services.windows = &windows2;
  StartUp(again);
  EXPECT_EQ(again.shell.ideTitles, "%f ~ MyIDE|Editor*");
  EXPECT_TRUE(SettingsText(again).ends_with("\r\nWinMode=0\r\nIdeTitles=%f ~ MyIDE|Editor*\r\n"));
}

TEST_F(SettingsTest, LineRateIsReadAndWrittenOnlyWhenSet) {
  StartUp(s);
  EXPECT_EQ(s.shell.lineRate, 0) << "the fastest that works";
  EXPECT_EQ(SettingsText(s).find("LineRate="), std::string::npos);
  for (const auto& [line, rate] :
       {std::pair{"LineRate=230400", 230400}, {"LineRate=-3", 0}, {"LineRate=0", 0}}) {
    WriteSettings(std::string("[Config]\n") + line + "\n");
    Session again;
    HeadlessWindows windows2;
    again.services.windows = &windows2;
    StartUp(again);
    EXPECT_EQ(again.shell.lineRate, rate) << line;
    EXPECT_EQ(SettingsText(again).find("LineRate=230400") != std::string::npos, rate != 0) << line;
  }
}

TEST_F(SettingsTest, TextsWithLineEndsAreNotWrittenAsKeys) {
  StartUp(s);
  s.state.spinPath = "/tmp/a\r\nWinMode=71/";
  const std::string text = SettingsText(s);
  EXPECT_NE(text.find("\r\nSpinPath=\r\n"), std::string::npos);
  EXPECT_EQ(text.find("WinMode=71"), std::string::npos);
}

TEST_F(SettingsTest, FailedSaveLeavesTheOldFileWhole) {
  StartUp(s);
  WriteSettings("[Config]\r\nComNr=5\r\n");
  // A read-only folder: nothing can be created beside the old file.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const bool canStillWrite = ::access(dir.Path().c_str(), W_OK) == 0;  // root writes anyway
  const auto result = SaveSettings(s, "VIRK.ini");
  ::chmod(dir.Path().c_str(), 0755);
  if (!canStillWrite) {
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), "Permission denied");
    EXPECT_EQ(Settings(), "[Config]\r\nComNr=5\r\n");
  }
  // A path that cannot be replaced by a file.
  std::filesystem::create_directories("busy.ini/inner");
  EXPECT_FALSE(SaveSettings(s, "busy.ini"));
  EXPECT_TRUE(std::filesystem::is_directory("busy.ini/inner"));
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(SettingsTest, AFailedSaveSaysWhy) {
  StartUp(s);
  std::filesystem::create_directories("VIRK.ini/inner");
  RunCommand(s, CmdSaveSettings);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Settings not saved: Is a directory");
}

// A settings file kept elsewhere through a link, and made read-only on purpose:
// the save replaces the file the link leads to, and keeps the link and the mode.
TEST_F(SettingsTest, SavingThroughALinkKeepsTheLinkAndTheMode) {
  StartUp(s);
  std::filesystem::create_directory("kept");
  dir.Write("kept/virk.ini", "[Config]\r\nComNr=5\r\n");
  ASSERT_EQ(::chmod("kept/virk.ini", 0444), 0);
  std::filesystem::create_symlink("kept/virk.ini", "VIRK.ini");
  RunCommand(s, CmdSaveSettings);
  EXPECT_EQ(s.ui.Status(StatusMessageField), HowToConnectText);  // the save said nothing
  EXPECT_TRUE(std::filesystem::is_symlink("VIRK.ini"));
  EXPECT_EQ(ReadAll("kept/virk.ini"), SettingsText(s));
  struct stat info {};
  ASSERT_EQ(::stat("kept/virk.ini", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  // A link that leads nowhere yet: the file appears where it leads.
  std::filesystem::remove("VIRK.ini");
  std::filesystem::create_symlink("kept/new.ini", "VIRK.ini");
  RunCommand(s, CmdSaveSettings);
  EXPECT_TRUE(std::filesystem::is_symlink("VIRK.ini"));
  EXPECT_EQ(ReadAll("kept/new.ini"), SettingsText(s));
}

// Places and sizes beyond the screen are kept to its available area; without a
// screen they are used as they are.
TEST_F(SettingsTest, StoredGeometryIsKeptOnTheScreen) {
  WriteSettings(
      "[Config]\r\nWinLeft=-5000\r\nWinTop=40\r\nWinWidth=2147483647\r\nWinHeight=300\r\n"
      "CogLeft=2147483647\r\nCogTop=2147483647\r\nCogWidth=280\r\nCogHeight=265\r\n"
      "PinLeft=5000\r\nPinTop=10\r\nWinMode=6\r\n");
  windows.availableArea = ScreenArea{0, 30, 1280, 994};
  StartUp(s);
  const WindowGeometry main = windows.Geometry(MainWindow);
  EXPECT_EQ(main.left, 0);
  EXPECT_EQ(main.top, 40);
  EXPECT_EQ(main.innerWidth, 1280);
  EXPECT_EQ(main.innerHeight, 300);
  const WindowGeometry cog = windows.Geometry(CogViewer);
  EXPECT_EQ(cog.left, 1280 - 280);
  EXPECT_EQ(cog.top, 30 + 994 - 265);
  const WindowGeometry pins = windows.Geometry(PinViewer);
  EXPECT_EQ(pins.left + pins.innerWidth, 1280);
  EXPECT_EQ(pins.top, 30);
}

}  // namespace
}  // namespace virk::test
