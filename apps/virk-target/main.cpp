// virk-target: a simulated P8X32A behind a pseudo-terminal, running a program's cog under the
// debug kernel; or, with --run-for, a headless run of a whole booted program.
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "files/path_name.h"
#include "files/write_file.h"
#include "platform/pty/target.h"
#include "sim/board.h"
#include "sim/headless.h"
#include "sim/program.h"

namespace {

constexpr virk::apps::ProgramText Program{
    "virk-target", "[OPTION]... PROGRAM",
    "Runs PROGRAM on a simulated P8X32A under the debug kernel, which speaks on a\n"
    "pseudo-terminal; the terminal's path is the first line of standard output. The chip\n"
    "stays at reset until a peer opens the terminal.\n"
    "PROGRAM is a Spin source, a .binary or .eeprom image, or a raw 2048-byte cog image.\n"
    "A .binary or .eeprom image boots as the chip does (Spin in cog 0); the debugged cog is\n"
    "the first one it starts with twelve zero longs for the kernel. The others run in cog 1.\n"
    "With --run-for the image boots without the kernel, runs MS milliseconds of simulated\n"
    "time as fast as the host allows and virk-target exits.\n"
    "\n"
    "  --link PATH        make PATH a symbolic link to the pseudo-terminal\n"
    "  --pace             pace both directions at the speed of the line: 11 bit times a byte at\n"
    "                     the rate the peer set on the terminal (115200 when it opens)\n"
    "  --fast             run the cog as fast as the host allows instead of in real time\n"
    "  --wait-notes       tell each WAITCNT of the debugged cog on standard output after the\n"
    "                     terminal's path: \"waitcnt ADDR CLOCKS HZ\" when it begins, \"waitcnt none\"\n"
    "                     when it ends (lines that would block are dropped)\n"
    "  --control PATH     answer requests about the whole chip on a Unix socket at PATH, beside\n"
    "                     the kernel's line: one request a line, \"NAME [ARG]...\"; each answer is\n"
    "                     \"ok COUNT\" and COUNT lines, or \"error TEXT\". \"requests\" lists them\n"
    "  --cog-offset ADDR  do not boot the image: load the cog from hub address ADDR\n"
    "  --par VALUE        start a cog image with PAR = VALUE (default 0)\n"
    "  --debug-cog N      debug cog N (0 to 7): in a program that boots, the first start of cog N\n"
    "                     (default: the first cog started with twelve zero longs for the kernel),\n"
    "                     else the cog the program runs in (default 1)\n"
    "  --kernel KIND      native: the simulator answers the debugger itself; pasm: the program's\n"
    "                     own kernel answers on P31/P30 (the serial line at the pins, in real time);\n"
    "                     auto (default): pasm when the program starts the open debug kernel;\n"
    "                     plain (a test aid): native, ignoring the probe and the letters after it\n"
    "                     as a kernel without the open kernel's extensions does\n"
    "  --boot             start in the chip's boot loader: a loader on the terminal loads RAM or\n"
    "                     the EEPROM and the loaded program runs as above; PROGRAM, if given, is\n"
    "                     the EEPROM's content, which boots when no load comes. A calibration\n"
    "                     pulse ($F9) after 50 ms of silence on the line resets the board\n"
    "  --eeprom-fault WHAT  with --boot: the EEPROM fails to program or to verify\n"
    "  --history N        keep N states of the whole chip for a step back (default 256, about\n"
    "                     180 KB each; 0 keeps none): one before every command that changes the\n"
    "                     chip and one every 2^21 clocks while the debugged cog runs; the oldest\n"
    "                     go first. Only under the simulator's own kernel\n"
    "  --record-pins CHANGES  record every change of the pins and of what each cog drives,\n"
    "                     keeping the last CHANGES of them (the oldest go first); the control\n"
    "                     channel serves the record (default: no record)\n"
    "  --run-for MS       boot PROGRAM, run MS milliseconds of simulated time and exit\n"
    "  --dump-hub FILE    after --run-for, write the 32 KB of hub RAM to FILE\n",
    "Numbers are decimal, or hexadecimal with 0x or $.\n"};

// States of the whole chip kept for a step back: about 47 MB.
constexpr std::size_t DefaultHistory = 256;

bool ParseNumber(std::string_view text, std::uint32_t& value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.starts_with("$")) {
    text.remove_prefix(1);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// A program that must be a Spin image the chip boots; `why` says who wants one. Nothing after
// the message when it is not.
std::optional<virk::sim::LoadedProgram> LoadSpinProgram(const std::string& programPath,
                                                        const virk::sim::LoadOptions& load, const char* why) {
  auto loaded = virk::sim::LoadProgramFile(virk::PathOf(programPath), load);
  if (!loaded) {
    std::cerr << "virk-target: " << loaded.error() << "\n";
    return std::nullopt;
  }
  if (loaded->kind != virk::sim::ProgramKind::SpinImage) {
    std::cerr << "virk-target: " << programPath << ": " << why << "; give a .binary or .eeprom file\n";
    return std::nullopt;
  }
  return std::move(*loaded);
}

int RunFor(const std::string& programPath, std::uint32_t milliseconds,
           const std::optional<std::string>& dump) {
  virk::sim::LoadOptions load;
  load.cogImage = virk::sim::CogImage::Optional;
  const auto loaded = LoadSpinProgram(programPath, load, "--run-for boots a Spin image");
  if (!loaded) return 2;
  const auto hub = virk::sim::RunBooted(*loaded, milliseconds);
  if (dump) {
    if (const auto written = virk::WriteFileReplacing(*dump, hub); !written) {
      std::cerr << "virk-target: cannot write " << *dump << ": " << written.error() << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  virk::apps::Utf8Arguments arguments(argc, argv);
  argc = arguments.Count();
  argv = arguments.Values();
  virk::TargetOptions target;
  virk::sim::BoardOptions board;
  board.history.limit = DefaultHistory;
  virk::sim::LoadOptions load;
  // A program that boots brings its cog images in hub RAM.
  load.cogImage = virk::sim::CogImage::Optional;
  std::string programPath;
  std::optional<std::uint32_t> runFor;
  std::optional<std::string> dumpHub;
  bool boot = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view option) -> const char* {
      if (i + 1 >= argc)
        std::exit(virk::apps::UsageError(std::cerr, Program, virk::apps::MissingArgument(option)));
      return argv[++i];
    };
    auto number = [&](std::string_view option) {
      std::uint32_t v = 0;
      const char* text = value(option);
      if (!ParseNumber(text, v)) {
        std::exit(virk::apps::UsageError(std::cerr, Program,
                                         std::string(option) + " takes a number, not '" + text + "'"));
      }
      return v;
    };
    if (arg == "--link") {
      target.link = value(arg);
    } else if (arg == "--pace") {
      target.pacing = virk::Pacing::Line;
    } else if (arg == "--fast") {
      target.speed = virk::Speed::Fast;
    } else if (arg == "--wait-notes") {
      target.waitNotes = 1;  // standard output, after the terminal's path
    } else if (arg == "--control") {
      target.control = value(arg);
    } else if (arg == "--cog-offset") {
      load.cogOffset = number(arg);
    } else if (arg == "--par") {
      load.par = number(arg);
    } else if (arg == "--debug-cog") {
      const std::uint32_t cog = number(arg);
      if (cog > 7) {
        return virk::apps::UsageError(std::cerr, Program,
                                      "--debug-cog takes a cog from 0 to 7, not " + std::to_string(cog));
      }
      board.debugCog = static_cast<int>(cog);
    } else if (arg == "--kernel") {
      const std::string_view kind = value(arg);
      if (kind == "native") {
        board.kernel = virk::sim::KernelChoice::Native;
      } else if (kind == "pasm") {
        board.kernel = virk::sim::KernelChoice::Pasm;
      } else if (kind == "auto") {
        board.kernel = virk::sim::KernelChoice::Auto;
      } else if (kind == "plain") {
        board.kernel = virk::sim::KernelChoice::Plain;
      } else {
        return virk::apps::UsageError(std::cerr, Program, virk::apps::BadKernelKind(kind));
      }
    } else if (arg == "--boot") {
      boot = true;
    } else if (arg == "--eeprom-fault") {
      const std::string_view what = value(arg);
      if (what == "program") {
        board.eepromFault = virk::sim::EepromFault::Program;
      } else if (what == "verify") {
        board.eepromFault = virk::sim::EepromFault::Verify;
      } else {
        return virk::apps::UsageError(
            std::cerr, Program, "--eeprom-fault takes program or verify, not '" + std::string(what) + "'");
      }
    } else if (arg == "--history") {
      board.history.limit = number(arg);
    } else if (arg == "--record-pins") {
      board.pinRecord = number(arg);
    } else if (arg == "--run-for") {
      runFor = number(arg);
    } else if (arg == "--dump-hub") {
      dumpHub = value(arg);
    } else if (arg == "--help" || arg == "-h") {
      virk::apps::PrintHelp(std::cout, Program);
      return 0;
    } else if (arg == "--version") {
      virk::apps::PrintVersion(std::cout, Program);
      return 0;
    } else if (arg.starts_with("-") && arg != "-") {
      return virk::apps::UsageError(std::cerr, Program, virk::apps::UnrecognisedOption(arg));
    } else if (programPath.empty()) {
      programPath = arg;
    } else {
      return virk::apps::UsageError(std::cerr, Program, "extra operand '" + std::string(arg) + "'");
    }
  }
  if (boot) {
    if (runFor || load.cogOffset) {
      return virk::apps::UsageError(std::cerr, Program,
                                    "--boot boots what it loads; no --run-for or --cog-offset");
    }
    std::optional<virk::sim::LoadedProgram> eeprom;
    if (!programPath.empty()) {
      eeprom = LoadSpinProgram(programPath, load, "the EEPROM holds a Spin image");
      if (!eeprom) return 2;
    }
    std::optional<std::vector<std::uint8_t>> content;
    if (eeprom) content = eeprom->hub;
    const auto make = [&]() -> virk::BoardMaker::result_type {
      return virk::sim::Board::InBootLoader(content, board);
    };
    return virk::ServeBoard(make, target, std::cout, std::cerr);
  }
  if (board.eepromFault != virk::sim::EepromFault::None)
    return virk::apps::UsageError(std::cerr, Program, "--eeprom-fault goes with --boot");
  if (programPath.empty()) return virk::apps::UsageError(std::cerr, Program, "missing PROGRAM");
  if (dumpHub && !runFor) return virk::apps::UsageError(std::cerr, Program, "--dump-hub goes with --run-for");
  // The dump would replace the program it was made from.
  if (dumpHub && virk::IsSameFile(*dumpHub, programPath))
    return virk::apps::UsageError(std::cerr, Program, "--dump-hub " + *dumpHub + " is PROGRAM itself");
  if (runFor) return RunFor(programPath, *runFor, dumpHub);

  // A source becomes what the kernel asks for; --cog-offset and --par describe a cog image.
  const bool cogImageAsked = load.cogOffset || load.par != 0;
  if (board.kernel == virk::sim::KernelChoice::Pasm) {
    load.sourceBuild = virk::sim::SourceBuild::OpenKernel;
  } else if (board.kernel == virk::sim::KernelChoice::Auto && !cogImageAsked) {
    load.sourceBuild = virk::sim::SourceBuild::OpenKernelWhenPossible;
  }
  auto loaded = virk::sim::LoadProgramFile(virk::PathOf(programPath), load);
  if (!loaded) {
    std::cerr << "virk-target: " << loaded.error() << "\n";
    return 2;
  }
  std::cerr << "virk-target: " << loaded->description << "\n";
  if (load.par != 0 && loaded->start == virk::sim::ProgramStart::Boot) {
    std::cerr << "virk-target: --par is for a cog image; a program that boots gives its cogs their PAR\n";
  }
  return virk::ServeBoard([&] { return virk::sim::Board::Running(*loaded, board); }, target, std::cout,
                          std::cerr);
}
