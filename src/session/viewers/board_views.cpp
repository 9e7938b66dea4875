// What only a simulated board shows, read through its control channel: the Cogs window with the
// viewers of their RAM it opens, and the listing's profile column.
#include <string>
#include <vector>

#include "core/commands.h"
#include "session/event_scope.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

void ErrorBox(Session& s, const std::string& text) {
  if (s.services.windows) s.services.windows->ErrorBox(text);
}

// The simulator-only commands, for UpdateSimulatorCommands.
constexpr int SimulatorCommands[] = {CmdCogs, CmdProfileColumn, CmdLogic};

}  // namespace

bool OnSimulatedBoard(const Session& s) {
  return s.services.board && s.debugger.client.Connected() && !s.shell.simulatorPort.empty() &&
         s.state.comPort == s.shell.simulatorPort;
}

void UpdateSimulatorCommands(Session& s) {
  const bool on = OnSimulatedBoard(s);
  for (const int command : SimulatorCommands) {
    s.ui.SetEnabled(command, on);
    s.ui.SetTip(command, on ? std::string() : SimulatedOnlyTip);
  }
}

Result<std::vector<CogRow>, std::string> ReadCogs(Session& s) {
  if (!OnSimulatedBoard(s)) return Failure{std::string(SimulatedOnlyTip)};
  auto answer = s.services.board->Control("cogs");
  if (!answer) return Failure{answer.error()};
  return ParseCogRows(*answer);
}

Result<std::vector<std::uint32_t>, std::string> ReadCogRam(Session& s, int cog) {
  if (!OnSimulatedBoard(s)) return Failure{std::string(SimulatedOnlyTip)};
  if (!s.debugger.execution.IsStopped())
    return Failure{std::string("Stop the cog first: its RAM changes as it runs")};
  auto answer = s.services.board->Control("cog-ram " + std::to_string(cog));
  if (!answer) return Failure{answer.error()};
  return ParseCogRam(*answer);
}

void RefreshCogsView(Session& s) {
  CogsView* view = s.services.cogs;
  if (!view || !view->IsOpen()) return;
  const auto cogs = ReadCogs(s);
  if (!cogs) {
    view->ShowCogs({}, cogs.error());
    return;
  }
  std::vector<CogsViewRow> rows;
  for (const CogRow& row : *cogs)
    rows.push_back({row.cog, {std::to_string(row.cog), row.mode, row.pc, row.state}, HasCogRam(row)});
  view->ShowCogs(rows, "");
}

void CommandCogs(Session& s) {
  if (!OnSimulatedBoard(s)) {
    ErrorBox(s, SimulatedOnlyTip);
    return;
  }
  if (!s.services.cogs) return;
  s.services.cogs->Open();
  RefreshCogsView(s);
}

void OpenCogRamViewer(Session& s, int cog) {
  const EventScope scope(s);  // a double click, one handler as a menu command is
  if (!scope.Entered()) return;
  const auto longs = ReadCogRam(s, cog);
  if (!longs) {
    ErrorBox(s, longs.error());
    return;
  }
  if (s.services.cogs) s.services.cogs->ShowCogRam(cog, CogRamTitle(cog), CogRamLines(*longs));
}

Result<CogProfile, std::string> ReadProfile(Session& s) {
  if (!OnSimulatedBoard(s)) return Failure{std::string(SimulatedOnlyTip)};
  auto answer = s.services.board->Control("profile");
  if (!answer) return Failure{answer.error()};
  return ParseProfile(*answer);
}

Result<void, std::string> SetProfiling(Session& s, ProfileAction action) {
  if (!OnSimulatedBoard(s)) return Failure{std::string(SimulatedOnlyTip)};
  const char* word = action == ProfileAction::Start ? "on" : action == ProfileAction::Stop ? "off" : "reset";
  auto answer = s.services.board->Control(std::string("profile ") + word);
  if (!answer) return Failure{answer.error()};
  return {};
}

void RefreshProfile(Session& s) {
  if (!s.ui.Checked(CmdProfileColumn)) return;
  const auto profile = ReadProfile(s);
  s.shell.profile = profile ? *profile : CogProfile{};
  // The listing's column follows the check mark's notice.
  s.ui.SetChecked(CmdProfileColumn, true);
}

void CommandProfileColumn(Session& s) {
  const bool show = !s.ui.Checked(CmdProfileColumn);
  if (show && !OnSimulatedBoard(s)) {
    ErrorBox(s, SimulatedOnlyTip);
    return;
  }
  // Off, the board counts nothing and runs at its full speed again.
  if (const auto set = SetProfiling(s, show ? ProfileAction::Start : ProfileAction::Stop); !set && show) {
    ErrorBox(s, set.error());
    return;
  }
  s.shell.profile = {};
  s.ui.SetChecked(CmdProfileColumn, show);
  RefreshProfile(s);
}

std::string ListingProfileText(const Session& s, int row) {
  if (!s.ui.Checked(CmdProfileColumn)) return {};
  if (s.listing.RowText(row, 0).empty()) return {};
  const int address = s.listing.RowAddress(row);
  if (address < 0 || address >= static_cast<int>(s.shell.profile.size())) return {};
  return ProfileCellText(s.shell.profile[static_cast<std::size_t>(address)]);
}

}  // namespace virk
