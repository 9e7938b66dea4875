// The fetch, the upload and the foreground wait on a fake desktop: the exact order
// of keys and waits, which window is taken for the IDE, and what reaches the file.

#include "core/commands.h"
#include "fake_desktop.h"
#include "session/link/link.h"
#include "session/source/ide_titles.h"
#include "session/source/source_acquisition.h"

namespace virk::test {
namespace {

constexpr WindowHandle Own = 1, Ide = 0x40;
const std::string DemoSource = "DAT\r\n        org 0\r\nentry   mov a, #1\r\na       long 0\r\n";

class IdeFetchTest : public FakeDesktopTest {};

TEST_F(IdeFetchTest, FetchDrivesTheIdeInOrderAndSavesItsText) {
  desktop.windows = {{Own, "VIRK"}, {Ide, "BST - demo.spin"}};
  desktop.clipboard = "abc\r\n\xE9nd";  // 8-bit text goes out unchanged

  EXPECT_EQ(FetchFromIde(s), FetchResult::Fetched);

  const std::vector<std::string> expected = {
      "foreground 64", "sleep 200",     "key Ctrl down",  "key A down",   "key A up",    "key Ctrl up",
      "sleep 50",      "key Ctrl down", "key C down",     "key C up",     "key Ctrl up", "sleep 100",
      "clipboard",     "sleep 60",      "key Right down", "key Right up", "sleep 5",     "key Left down",
      "key Left up",   "sleep 100",     "foreground 1",   "sleep 200"};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(log.TotalSleepMs(), 715);
  EXPECT_EQ(s.state.ideWindow, Ide);
  EXPECT_EQ(s.state.sourcePath, AsmSourcePath());
  EXPECT_EQ(Slurp(AsmSourcePath()), "abc\r\n\xE9nd\r\n");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(IdeFetchTest, WhichWindowIsTakenForTheIde) {
  struct Case {
    const char* what;
    std::vector<TopLevelWindow> windows;
    std::vector<WindowHandle> gone;
    WindowHandle expected;
  };
  const std::vector<Case> cases = {
      {"Propeller Tool before BST, even lower down",
       {{Own, "VIRK"}, {0x50, "BST - a.spin"}, {Ide, "Propeller Tool - b.spin"}},
       {},
       Ide},
      {"the topmost of two", {{Ide, "BST - a.spin"}, {0x50, "BST - b.spin"}}, {}, Ide},
      {"case matters", {{0x50, "bst - a.spin"}, {0x51, "propeller tool - x"}}, {}, 0},
      {"the bare title only counts in the upload", {{0x50, "Propeller Tool"}}, {}, 0},
      {"a title that only contains the text", {{Ide, "xBST -y"}}, {}, Ide},
      {"a vanished window falls through to BST",
       {{0x50, "Propeller Tool - a.spin"}, {Ide, "BST - b.spin"}},
       {0x50},
       Ide},
      {"nothing at all", {}, {}, 0},
      {"PropellerIDE by the name after the file",
       {{Own, "VIRK"}, {Ide, "blink.spin - PropellerIDE"}},
       {},
       Ide},
      {"only the whole title counts for PropellerIDE", {{0x50, "blink.spin - PropellerIDE 2"}}, {}, 0},
      {"Spin Tools IDE with and without a file", {{0x50, "Spin Tools IDE 0.45"}}, {}, 0x50},
      {"BST before PropellerIDE, even lower down",
       {{0x50, "a.spin - PropellerIDE"}, {Ide, "BST - b.spin"}},
       {},
       Ide},
      {"a user's pattern only after the known IDEs",
       {{0x50, "a.spin ~ MyIDE"}, {Ide, "Spin Tools IDE 0.45 - b.spin"}},
       {},
       Ide},
      {"a user's pattern", {{Own, "VIRK"}, {Ide, "a.spin ~ MyIDE"}}, {}, Ide},
  };
  s.shell.ideTitles = "|%f ~ MyIDE";  // an empty pattern finds nothing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.windows = c.windows;
    desktop.gone = c.gone;
    boxes.clear();
    EXPECT_EQ(FetchFromIde(s), c.expected == 0 ? FetchResult::IdeNotFound : FetchResult::Fetched);
    EXPECT_EQ(s.state.ideWindow, c.expected);
    EXPECT_EQ(boxes.size(), c.expected == 0 ? 1u : 0u);
  }
}

TEST(IdeTitles, WhatEachTitleNamesInVirksTitle) {
  const std::vector<IdeTitleRule> rules = IdeTitleRules("%f ~ MyIDE|Editor*|Notes");
  const struct {
    const char* title;
    std::optional<std::string> name;  // what follows "VIRK -"
  } cases[] = {
      {"Propeller Tool - blink", " blink"},
      {"Propeller Tool - blink - [x]", " blink "},
      {"BST - ser.spin", " ser.spin"},
      {"blink.spin - PropellerIDE", " blink.spin"},
      {"/home/me/a - b.spin - PropellerIDE", " a - b.spin"},
      {"Spin Tools IDE 0.45", std::nullopt},
      {"Spin Tools IDE 0.45 - blink.spin", " blink.spin"},
      {"demo.spin ~ MyIDE", " demo.spin"},
      {" ~ MyIDE", std::nullopt},
      {"Editor 2 - x", std::nullopt},
      {"My Notes - x", std::nullopt},
      {"Propeller Tool", std::nullopt},  // the upload's bare title: no rule, no dash
      {"other - x.spin", " x.spin"},     // no rule: read between the dashes
  };
  for (const auto& c : cases) EXPECT_EQ(IdeSourceName(rules, c.title), c.name) << c.title;
}

TEST(IdeTitles, PatternsMatchTheWholeTitleOrAPartOfIt) {
  const struct {
    std::string pattern;
    std::string title;
    bool matches;
    std::string file;
  } cases[] = {
      {"BST -", "xBST -y", true, ""},
      {"BST -", "bst - y", false, ""},
      {"%f - IDE", "a - b - IDE", true, "a - b"},
      {"%f - IDE", " - IDE", false, ""},
      {"%f - IDE", "a - IDE!", false, ""},
      {"%f", "x", true, "x"},
      {"%f", "", false, ""},
      {"*", "", true, ""},
      {"IDE *: %f*", "IDE 1.2: a.spin [changed]", true, "a"},
      {"a*a*a*a*a*a*a*a*b", std::string(200, 'a'), false, ""},  // no blow-up on backtracking
  };
  for (const auto& c : cases) {
    std::string file = "unset";
    EXPECT_EQ(TitleMatches({c.pattern}, c.title, &file), c.matches) << c.pattern << " / " << c.title;
    if (c.matches) {
      EXPECT_EQ(file, c.file) << c.pattern << " / " << c.title;
    }
  }
}

TEST_F(IdeFetchTest, WithoutAnIdeTheLoadedSourceStaysAndFieldOneSaysSo) {
  // A source is loaded; asmsource.spin holds an earlier fetch.
  desktop.windows = {{Ide, "BST - demo.spin"}, {Own, "VIRK"}};
  desktop.clipboard = DemoSource;
  CommandGetAsmCode(s);
  const int rows = s.listing.RowCount();
  ASSERT_GT(rows, 0);
  const std::string title = s.ui.Title();
  windows.Open(CogViewer);
  desktop.windows = {{Own, "VIRK"}};
  desktop.clipboard = "whatever the user copied last";
  log.events.clear();
  boxes.clear();

  CommandGetAsmCode(s);

  EXPECT_EQ(boxes, std::vector<std::string>{"Propeller IDE not found"});
  EXPECT_EQ(s.state.ideWindow, 0u);
  EXPECT_TRUE(log.Keys().empty()) << "no keys go to whatever has the focus";
  EXPECT_EQ(Slurp(AsmSourcePath()), DemoSource + "\r\n");
  EXPECT_EQ(s.state.sourcePath, AsmSourcePath());
  EXPECT_EQ(s.listing.RowCount(), rows);
  EXPECT_EQ(s.ui.Title(), title);
  EXPECT_EQ(s.ui.Status(StatusMessageField), IdeNotFoundStatus);
  EXPECT_FALSE(windows.windows[CogViewer].minimised);  // the viewers come back all the same
}

TEST_F(IdeFetchTest, GetAsmCodeLoadsWhatTheIdeHolds) {
  desktop.windows = {{Ide, "BST - demo.spin"}, {Own, "VIRK"}};
  desktop.clipboard = DemoSource;
  windows.Open(CogViewer);
  windows.Open(HubViewer);

  CommandGetAsmCode(s);

  EXPECT_GT(s.listing.RowCount(), 0);
  EXPECT_EQ(s.ui.Title(), "VIRK - demo.spin");
  EXPECT_FALSE(windows.windows[CogViewer].minimised);  // minimised for the fetch, then back
  EXPECT_FALSE(windows.windows[HubViewer].minimised);
  EXPECT_EQ(port.opens, 1);  // the load sequence opened the link
}

TEST_F(IdeFetchTest, EmptyClipboardGivesALineEndOnly) {
  desktop.windows = {{Ide, "BST - demo.spin"}};
  CommandGetAsmCode(s);
  EXPECT_EQ(Slurp(AsmSourcePath()), "\r\n");
  EXPECT_EQ(s.listing.RowCount(), 0);
}

TEST_F(IdeFetchTest, AnUnwritableFileLeavesTheSourceAsItWas) {
  desktop.windows = {{Ide, "BST - demo.spin"}};
  desktop.clipboard = DemoSource;
  s.shell.baseDirectory = (dir / "missing" / "").string();
  s.state.sourcePath = "previous.spin";

  EXPECT_EQ(FetchFromIde(s), FetchResult::NotWritten);

  EXPECT_EQ(s.state.sourcePath, "previous.spin");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(log.TotalSleepMs(), 715);  // the selection is still ended, VIRK still comes back
}

TEST_F(IdeFetchTest, ForegroundWaitStopsAtTheFirstChange) {
  struct Case {
    std::int64_t changeAt;  // clock time at which the foreground changes; -1 never
    int expectedMs;
  };
  // The first look is at 180 ms; each poll 80 ms later; 300 ms after the change.
  const std::vector<Case> cases = {
      {100, 180 + 16000 + 300},  // changed before the first look: nothing left to see
      {200, 180 + 80 + 300},
      {180 + 80 * 5, 180 + 80 * 5 + 300},
      {180 + 80 * 5 + 1, 180 + 80 * 6 + 300},
      {-1, 16480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changeAt);
    log.events.clear();
    desktop.foreground = Own;
    clock.afterSleep = [&, start = clock.NowMs()](std::int64_t now) {
      if (c.changeAt >= 0 && now - start >= c.changeAt) desktop.foreground = Ide;
    };
    WaitForForegroundChange(s);
    EXPECT_EQ(log.TotalSleepMs(), c.expectedMs);
  }
}

TEST_F(IdeFetchTest, UploadHandsThePortToTheIdeThenReloads) {
  desktop.windows = {{Own, "VIRK"}, {0x50, "BST - demo.spin"}, {Ide, "Propeller Tool"}};
  desktop.foreground = Own;
  desktop.clipboard = DemoSource;
  OpenLink(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  log.events.clear();
  std::vector<std::string> statusDuringWait;
  clock.afterSleep = [&](std::int64_t) {
    statusDuringWait.push_back(s.ui.Status(StatusMessageField));
    // The IDE's progress window comes up a little after F10.
    for (const auto& e : log.events)
      if (e == "key F10 up") desktop.foreground = 0x99;
  };
  CommandUploadCode(s);

  const auto& e = log.events;
  const auto at = [&](const std::string& what) { return std::find(e.begin(), e.end(), what) - e.begin(); };
  ASSERT_LT(at("port closed"), static_cast<long>(e.size()));
  EXPECT_LT(at("port closed"), at("foreground 64"));  // the port is free before the IDE is asked
  EXPECT_EQ(e[at("foreground 64") + 1], "sleep 200");
  EXPECT_EQ(e[at("foreground 64") + 2], "key F10 down");
  EXPECT_EQ(e[at("foreground 64") + 3], "key F10 up");
  EXPECT_LT(at("key F10 up"), at("clipboard"));
  EXPECT_LT(at("clipboard"), at("port opened"));  // the reload takes the port back
  EXPECT_EQ(statusDuringWait.front(), "Upload...");
  EXPECT_TRUE(s.debugger.client.Connected());
  // The fetch looks only for "... -" titles: the bare "Propeller Tool" is not it.
  EXPECT_EQ(s.state.ideWindow, 0x50u);
  EXPECT_NE(s.ui.Status(StatusMessageField), "Upload...");
  EXPECT_EQ(Slurp(AsmSourcePath()), DemoSource + "\r\n");
}

TEST_F(IdeFetchTest, UploadWithoutAnIdeWaitsItsFullTimeThenReportsTheFetch) {
  desktop.windows = {{Own, "VIRK"}};
  desktop.foreground = Own;

  CommandUploadCode(s);

  EXPECT_EQ(log.Keys().front(), "F10 down");
  // 200 before F10 and the full 16 480 of the wait; the fetch finds no IDE and
  // waits for nothing, and the load sequence opens the port again.
  EXPECT_EQ(log.TotalSleepMs("port opened"), 200 + 16480);
  EXPECT_EQ(boxes, std::vector<std::string>{"Propeller IDE not found"});
}

}  // namespace
}  // namespace virk::test
