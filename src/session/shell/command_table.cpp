// The menu tree of window 0, the command table and its dispatch.

#include <array>

#include "core/commands.h"
#include "ports/keys.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/port_sharing.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

void FontSize10(Session& s) { SetListingFontSize(s, 10); }
void FontSize12(Session& s) { SetListingFontSize(s, 12); }
void FontSize14(Session& s) { SetListingFontSize(s, 14); }
void RecentFile1(Session& s) { CommandRecentFile(s, 0); }
void RecentFile2(Session& s) { CommandRecentFile(s, 1); }
void RecentFile3(Session& s) { CommandRecentFile(s, 2); }
void RecentFile4(Session& s) { CommandRecentFile(s, 3); }

struct CommandEntry {
  const char* builtCaption;
  void (*handler)(Session&);
};

// Indexed by CommandId.
const std::array<CommandEntry, CommandCount> Commands = {{
    {"&Get Asm Code", CommandGetAsmCode},
    {"Upload Code", CommandUploadCode},
    {"Open SourceFile", CommandOpenSourceFile},
    {"10", FontSize10},
    {"12", FontSize12},
    {"14", FontSize14},
    {"&SaveSettings", CommandSaveSettings},
    {"&Quit", CommandQuit},
    {"&Run", CommandRun},
    {"Sto&p", CommandStop},
    {"&Step", CommandStep},
    {"Step &over", CommandStepOver},
    {"Set &Address", CommandSetAddress},
    {"Toggle &Breakpoint", CommandToggleBreakpoint},
    {"Toggle &Watchpoint", CommandToggleWatchpoint},
    {"&Clear all Breakpoints", CommandClearBreakpoints},
    {"COG RAM &Viewer", CommandCogViewer},
    {"&Main RAM Viewer", CommandHubViewer},
    {"&Pin Viewer", CommandPinViewer},
    {"Viewers always on &Top", CommandViewersOnTop},
    {"&Com Port", CommandComPort},
    {"Com &Open/Close", CommandComOpenClose},
    {"CDC &Mode", CommandCdcMode},
    {"&Auto Mode", CommandAutoMode},
    {"&Index", CommandUserManual},
    {"&About", CommandAbout},
    {"&Website", CommandWebsite},
    {"Run to &Cursor", CommandRunToCursor},
    {"Step O&ut", CommandStepOut},
    {"&Registers", CommandRegisters},
    {"&Disassembly", CommandShowDisassembly},
    {"&Toolbar", CommandShowToolbar},
    {"Load into &Chip...", CommandLoadIntoChip},
    {"Si&mulate...", CommandSimulate},
    {"", RecentFile1},
    {"", RecentFile2},
    {"", RecentFile3},
    {"", RecentFile4},
    {"Co&gs", CommandCogs},
    {"&Profile", CommandProfileColumn},
    {"Step &Back", CommandStepBack},
    {"Run Back", CommandRunBack},
    {"&Logic...", CommandLogic},
}};

MenuEntry Menu(const char* text) { return {MenuEntry::Kind::Menu, text, -1}; }
MenuEntry Submenu(const char* text) { return {MenuEntry::Kind::Submenu, text, -1}; }
MenuEntry End() { return {MenuEntry::Kind::End, "", -1}; }
MenuEntry Separator() { return {MenuEntry::Kind::Separator, "", -1}; }
MenuEntry Item(int command) { return {MenuEntry::Kind::Command, "", command}; }

}  // namespace

const std::vector<MenuEntry>& MenuTree() {
  static const std::vector<MenuEntry> tree = {
      Menu("&File"),
      Item(CmdGetAsmCode),
      Item(CmdUploadCode),
      Item(CmdOpenSourceFile),
      Item(CmdSimulate),
      Separator(),
      Submenu("&Font Size"),
      Item(CmdFontSize10),
      Item(CmdFontSize12),
      Item(CmdFontSize14),
      End(),
      Item(CmdSaveSettings),
      Separator(),
      Item(CmdRecentFile1),
      Item(CmdRecentFile1 + 1),
      Item(CmdRecentFile1 + 2),
      Item(CmdRecentFile4),
      Separator(),
      Item(CmdQuit),
      End(),
      Menu("&Debug"),
      Item(CmdRun),
      Item(CmdStop),
      Item(CmdStep),
      Item(CmdStepOver),
      Item(CmdSetAddress),
      Separator(),
      Item(CmdToggleBreakpoint),
      Item(CmdToggleWatchpoint),
      Item(CmdClearBreakpoints),
      Separator(),
      Item(CmdCogViewer),
      Item(CmdHubViewer),
      Item(CmdPinViewer),
      Item(CmdViewersOnTop),
      Separator(),
      Item(CmdRunToCursor),
      Item(CmdStepOut),
      Item(CmdStepBack),
      Item(CmdRunBack),
      Item(CmdRegisters),
      Item(CmdCogs),
      End(),
      Menu("&COM"),
      Item(CmdComPort),
      Item(CmdComOpenClose),
      Item(CmdLoadIntoChip),
      Separator(),
      Item(CmdCdcMode),
      Item(CmdAutoMode),
      End(),
      Menu("&View"),
      Item(CmdShowDisassembly),
      Item(CmdShowToolbar),
      Item(CmdProfileColumn),
      Item(CmdLogic),
      End(),
      Menu("&Help"),
      Item(CmdIndex),
      Item(CmdAbout),
      Item(CmdWebsite),
      End(),
  };
  return tree;
}

const std::string& BuiltCaption(int command) {
  static const std::array<std::string, CommandCount> captions = [] {
    std::array<std::string, CommandCount> all;
    for (int i = 0; i < CommandCount; ++i)
      all[static_cast<std::size_t>(i)] = Commands[static_cast<std::size_t>(i)].builtCaption;
    return all;
  }();
  static const std::string none;
  return command >= 0 && command < CommandCount ? captions[static_cast<std::size_t>(command)] : none;
}

const std::vector<Shortcut>& Shortcuts() {
  using enum KeyModifier;
  static const std::vector<Shortcut> shortcuts = {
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
  return shortcuts;
}

const std::vector<int>& ListingContextCommands() {
  static const std::vector<int> commands = {CmdToggleBreakpoint, CmdToggleWatchpoint, CmdSetAddress,
                                            CmdRunToCursor};
  return commands;
}

const std::vector<int>& ToolbarCommands() {
  static const std::vector<int> commands = {
      CmdRun, CmdStop, CmdStep, CmdStepOver, CmdStepOut, CmdRunToCursor, CmdToggleBreakpoint};
  return commands;
}

void CarryOutCommand(Session& s, int command) {
  if (command >= 0 && command < CommandCount) Commands[static_cast<std::size_t>(command)].handler(s);
}

void RunCommand(Session& s, int command) {
  const EventScope scope(s, command == CmdStop ? EventKind::Stop : EventKind::User);
  if (scope.Entered()) CarryOutCommand(s, command);
}

}  // namespace virk
