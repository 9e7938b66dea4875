#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/colours.h"
#include "core/debug_state.h"
#include "ports/serial_device.h"
#include "viewers/profile_table.h"

namespace virk {

// Opens documents and web addresses with the desktop's default programs. Never a
// shell command line: the path or address is handed over as it is.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void OpenLocalFile(const std::string& absolutePath) = 0;
  virtual void OpenWebAddress(const std::string& address) = 0;
};

// The About screen as drawing steps, painted in order on window 3's client area.
// How an image goes into the chip: through VIRK's second-stage loader at a fast rate, falling back
// to the ROM's own loader, or through the ROM's loader alone.
enum class LoadWay { SecondStage, RomOnly };

struct AboutScreen {
  struct Stroke {  // a horizontal line one pixel high, x1 to x2 inclusive
    int y = 0, x1 = 0, x2 = 0;
    Colour colour = BlackColour;
  };
  struct Text {  // top-left corner, the window's default font, transparent background
    int x = 0, y = 0;
    std::string text;
  };
  int width = 0;  // 0 while nothing has been drawn
  int height = 0;
  Colour textColour = 0x00FFFF;
  std::vector<Stroke> strokes;
  std::vector<Text> texts;
};

// Values of the application shell that live for the whole run: what the settings
// file gave and the shell's own flags, the listing's size and font, the About screen.
struct ShellState {
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void ListingSizeChanged() {}
    virtual void ListingFontChanged() {}
    virtual void AboutChanged() {}
  };

  std::string baseDirectory;  // always empty: files live in the working directory
  // Where the front end was built to find the installed manual, and the project's
  // web page; "" for none. F1 and "&Website" fall back on the installed manual.
  std::string installedManual;
  std::string website;
  std::string binPath;
  // Searched last for a Spin program's child objects: where the kernel object lives.
  std::string kernelFolder;
  // Window title patterns of further IDEs, "pattern|pattern..." as the settings give it.
  std::string ideTitles;
  // --simulate: the simulator's pty is comPort for this run only; the settings
  // file keeps the port before it while comPort still names the pty.
  std::string simulatorPort;
  std::string portBeforeSimulator;
  // "Load into &Chip...": the image loaded last, offered again; the reset's lines.
  std::string lastChipImage;
  // The sources opened last, newest first (File's recent files; "Recent1=" and on).
  std::vector<std::string> recentFiles;
  // False until the settings file or the user names a port: a link to the built-in
  // port number is then nobody's choice, and opening it tells how to connect instead.
  // Start-up clears it before the settings file is read.
  bool portChosen = true;
  // The cog stands where a load or a stop put it and has not run since: Stop has
  // nothing to do.
  bool cogAtStart = false;
  // While field 0 tells a long WAITCNT of the running cog: the text it shows, and
  // what stood there before, which comes back when the wait ends.
  std::string counterWaitText;
  std::string field0BeforeWait;
  ResetLines chipReset = ResetLines::Dtr;
  LoadWay loadWay = LoadWay::SecondStage;  // --rom-load: RomOnly
  // The fastest line rate to ask a kernel for (LineRate=; 0: the fastest that works, 115200:
  // none faster); --line-rate N sets it for one run (-1: not given).
  int lineRate = 0;
  int lineRateThisRun = -1;
  int autoDis = 1;
  int winLeft = 0, winTop = 0, winWidth = 0, winHeight = 0;
  int hubLeft = 0, hubTop = 0, hubWidth = 0, hubHeight = 0;
  int cogLeft = 0, cogTop = 0, cogWidth = 0, cogHeight = 0;
  // The pin viewer's place: its built-in one until the settings give another, 0 included.
  int pinLeft = 635, pinTop = 270;
  // False while no settings file gave the pin viewer's place: it then opens beside
  // window 0. Start-up clears it before the settings file is read.
  bool pinPlaceStored = true;
  int regLeft = 0, regTop = 0, regWidth = 0, regHeight = 0;
  int winMode = 64;
  bool aboutShown = false;
  // The back colour of a row that shows nothing special, and the row that shows the
  // warning about a breakpoint on a modified instruction (0 for none).
  Colour defaultRowColour = DefaultColour;
  std::int32_t modifiedWarningRow = 0;
  MinimisedState minimisedMark = MinimisedState::Restored;
  QuitRequest quitRequested = QuitRequest::None;
  // True while an event's handler runs: events that arrive meanwhile (in a dialog's
  // loop, or the pending-event pump of a wait) are taken but not carried out.
  bool handlingEvent = false;

  int listingFontPoints = 10;
  int listingWidth = 650;
  int listingHeight = 470;
  AboutScreen about;
  // The debugged cog's counts as the profile column last read them.
  CogProfile profile{};

  Launcher* launcher = nullptr;
  Observer* observer = nullptr;
};

}  // namespace virk
