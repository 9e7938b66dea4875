#pragma once

namespace virk {

// The menu commands, numbered as the command table does.
enum CommandId : int {
  CmdGetAsmCode = 0,
  CmdUploadCode = 1,
  CmdOpenSourceFile = 2,
  CmdFontSize10 = 3,
  CmdFontSize12 = 4,
  CmdFontSize14 = 5,
  CmdSaveSettings = 6,
  CmdQuit = 7,
  CmdRun = 8,
  CmdStop = 9,
  CmdStep = 10,
  CmdStepOver = 11,
  CmdSetAddress = 12,
  CmdToggleBreakpoint = 13,
  CmdToggleWatchpoint = 14,
  CmdClearBreakpoints = 15,
  CmdCogViewer = 16,
  CmdHubViewer = 17,
  CmdPinViewer = 18,
  CmdViewersOnTop = 19,
  CmdComPort = 20,
  CmdComOpenClose = 21,
  CmdCdcMode = 22,
  CmdAutoMode = 23,
  CmdIndex = 24,
  CmdAbout = 25,
  CmdWebsite = 26,
  // Beyond the original table: execution, the registers window and the View menu.
  CmdRunToCursor = 27,
  CmdStepOut = 28,
  CmdRegisters = 29,
  CmdShowDisassembly = 30,
  CmdShowToolbar = 31,
  // The boot loader: an image into the chip without an IDE.
  CmdLoadIntoChip = 32,
  // A source on the simulated board, as --simulate starts it.
  CmdSimulate = 33,
  // The sources opened last, newest first; a slot without one is hidden.
  CmdRecentFile1 = 34,
  CmdRecentFile4 = 37,
  // What only a simulated board shows: all eight cogs.
  CmdCogs = 38,
  // The listing's column of execution counts and clocks.
  CmdProfileColumn = 39,
  // The simulated board's past: back one instruction, back to a breakpoint.
  CmdStepBack = 40,
  CmdRunBack = 41,
  // The pins over time on a simulated board.
  CmdLogic = 42,
};
inline constexpr int RecentFileCount = CmdRecentFile4 - CmdRecentFile1 + 1;

// Status bar fields.
inline constexpr int StatusAddressField = 0;
inline constexpr int StatusMessageField = 1;

}  // namespace virk
