// virk: the debugger with its Qt windows.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "kernel_folder.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/qt/qt_front_end.h"
#include "platform/serial/termios_serial.h"
#include "session/event_scope.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"
#ifdef VIRK_HAVE_X11
#include "platform/qt/qt_clipboard.h"
#include "platform/x11/x11_desktop.h"
#endif

namespace {

constexpr virk::apps::ProgramText Program{
    "virk",
    "[--board DEVICE SOURCE [--rom-load] | --simulate SOURCE [--kernel KIND]] [--line-rate N] [QT-OPTION]...",
    "Debugs assembly code running in one cog of a P8X32A, with the settings of\n"
    "VIRK.ini in the working directory.\n"
    "\n"
    "  --board DEVICE SOURCE  build SOURCE as virk-cli build does, load it into the\n"
    "                     board on DEVICE through its boot loader and debug it\n"
    "  --rom-load         load through the chip's boot loader alone, without VIRK's\n"
    "                     faster second stage\n"
    "  --simulate SOURCE  debug SOURCE on a simulated board started for this run\n"
    "  --kernel KIND      the simulated board's kernel: pasm (the open debug kernel\n"
    "                     built into the program, the default when the source allows),\n"
    "                     native (the simulator's own) or auto\n"
    "  --line-rate N      the fastest line rate to ask the open debug kernel for\n"
    "                     (0: the fastest that works, 115200: none faster; LineRate=\n"
    "                     in VIRK.ini otherwise)\n",
    "Qt's own options (-platform, -display, -style, ...) go to Qt.\n"};

// Qt takes these from the command line itself, with one dash or two.
constexpr std::array<std::string_view, 12> QtOptionsWithValue{"platform",        "platformpluginpath",
                                                              "platformtheme",   "plugin",
                                                              "qwindowgeometry", "qwindowicon",
                                                              "qwindowtitle",    "display",
                                                              "geometry",        "style",
                                                              "stylesheet",      "session"};
constexpr std::array<std::string_view, 6> QtFlags{"reverse", "widgetcount", "nograb",
                                                  "dograb",  "sync",        "qmljsdebugger"};

struct Arguments {
  std::optional<int> exitNow;  // set when the program ends before any window
  std::string simulate;
  std::string kernel;
  std::string board, boardSource;
  virk::LoadWay loadWay = virk::LoadWay::SecondStage;
  int lineRate = -1;  // --line-rate: -1 when not given
};

bool Contains(const auto& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// Read before Qt starts, so that --help and a wrong option need no display.
Arguments ParseArguments(int argc, char** argv) {
  Arguments result;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      virk::apps::PrintHelp(std::cout, Program);
      result.exitNow = 0;
    } else if (arg == "--version") {
      virk::apps::PrintVersion(std::cout, Program);
      result.exitNow = 0;
    } else if (arg == "--simulate") {
      if (i + 1 >= argc)
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::MissingArgument(arg));
      else
        result.simulate = argv[++i];
    } else if (arg == "--board") {
      if (i + 2 >= argc) {
        result.exitNow = virk::apps::UsageError(std::cerr, Program, "--board takes a DEVICE and a SOURCE");
      } else {
        result.board = argv[++i];
        result.boardSource = argv[++i];
      }
    } else if (arg == "--rom-load") {
      result.loadWay = virk::LoadWay::RomOnly;
    } else if (arg == "--kernel") {
      if (i + 1 >= argc)
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::MissingArgument(arg));
      else if (!virk::apps::IsKernelKind(argv[i + 1]))
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::BadKernelKind(argv[++i]));
      else
        result.kernel = argv[++i];
    } else if (arg == "--line-rate") {
      const std::optional<int> rate = i + 1 < argc ? virk::apps::LineRateOf(argv[i + 1]) : std::nullopt;
      if (i + 1 >= argc)
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::MissingArgument(arg));
      else if (!rate)
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::BadLineRate(argv[++i]));
      else
        result.lineRate = *rate, ++i;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
      if (const auto equals = name.find('='); equals != std::string_view::npos) name = name.substr(0, equals);
      if (Contains(QtOptionsWithValue, name) && arg.find('=') == std::string_view::npos) {
        ++i;
      } else if (!Contains(QtOptionsWithValue, name) && !Contains(QtFlags, name)) {
        result.exitNow = virk::apps::UsageError(std::cerr, Program, virk::apps::UnrecognisedOption(arg));
      }
    } else {
      result.exitNow = virk::apps::UsageError(std::cerr, Program, "extra operand '" + std::string(arg) + "'");
    }
    if (result.exitNow) return result;
  }
  if (!result.board.empty() && !result.simulate.empty())
    result.exitNow = virk::apps::UsageError(std::cerr, Program, "--board and --simulate exclude each other");
  return result;
}

// The desktop beyond VIRK's own windows (window search, keys, clipboard). The IDE
// is reached through X11, so only when Qt itself runs on X11.
std::unique_ptr<virk::Desktop> MakeDesktop(std::function<virk::WindowHandle()> ownMainWindow) {
#ifdef VIRK_HAVE_X11
  if (QGuiApplication::platformName() == QStringLiteral("xcb"))
    return std::make_unique<virk::x11::X11Desktop>(
        "", virk::x11::X11Desktop::FrontEnd{virk::qt::OwnClipboardLatin1, std::move(ownMainWindow)});
#endif
  (void)ownMainWindow;
  return std::make_unique<virk::NullDesktop>();
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = ParseArguments(argc, argv);
  if (arguments.exitNow) return *arguments.exitNow;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VIRK"));
  // The installed icon and menu entry, so the desktop shows VIRK's windows as VIRK.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("virk")));
  QGuiApplication::setDesktopFileName(QStringLiteral("virk"));

  virk::SystemClock clock;
  virk::TermiosSerialPortFactory serial;
  virk::qt::QtFrontEnd* frontEnd = nullptr;
  const std::unique_ptr<virk::Desktop> desktop = MakeDesktop([&frontEnd]() -> virk::WindowHandle {
    const QWidget* main = frontEnd ? frontEnd->Windows().Frame(virk::MainWindow) : nullptr;
    return main ? static_cast<virk::WindowHandle>(main->winId()) : 0;
  });

  virk::Session session;
  session.shell.installedManual = VIRK_INSTALLED_MANUAL;
  session.shell.website = VIRK_WEBSITE;
  session.shell.kernelFolder = virk::apps::KernelFolder().string();
  session.services.clock = &clock;
  session.shell.lineRateThisRun = arguments.lineRate;
  session.services.serial = &serial;
  session.services.desktop = desktop.get();

  virk::qt::QtFrontEnd front(session);
  frontEnd = &front;
  // --simulate SOURCE: a simulated board for this run only, loaded as the loop starts.
  virk::SimulatorProcess simulator;
  if (!arguments.kernel.empty()) simulator.SetOptions({"--kernel", arguments.kernel});
  session.services.simulator = &simulator;  // File > Simulate...
  if (!arguments.simulate.empty())
    QTimer::singleShot(0, [&, source = arguments.simulate] {
      (void)virk::StartSimulatedSession(session, simulator, source);
    });
  session.shell.loadWay = arguments.loadWay;
  // --board DEVICE SOURCE: the real board, loaded through its boot loader as the loop starts.
  if (!arguments.board.empty())
    QTimer::singleShot(0, [&session, device = arguments.board, source = arguments.boardSource] {
      const virk::EventScope scope(session);
      if (scope.Entered())
        (void)virk::DebugOnBoard(session, device, source, virk::StatusProgress(session, source));
    });
  return front.Run();
}
