// Window 1: the 512 cog longs with labels, change and break colours, and the
// entry field that writes a long.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/number_text.h"
#include "session/link/link.h"
#include "session/viewers/viewer_commands.h"
#include "session/viewers/viewer_windows.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

std::string AddressColumnText(int address) { return HexText(static_cast<std::uint32_t>(address), 3); }

void SetEntryFromSelection(Session& s) {
  const int row = s.viewers.cog.SelectedRow();
  if (row >= 0) s.viewers.cog.SetEntry(BinaryText(s.debugger.mirror.cogImage[static_cast<std::size_t>(row)]));
}

// "Update": write the "=" value (without "w" when no row is selected), re-read.
void UpdateCogViewer(Session& s) {
  std::uint32_t value = 0;
  if (ParseCogEntry(s.viewers.cog.Entry(), value)) {
    const int row = s.viewers.cog.SelectedRow();
    if (row >= 0) {
      (void)s.debugger.client.WriteLong(row, value);
    } else {
      (void)s.debugger.client.LoadLong(value);
    }
  }
  (void)DumpCog(s);
  s.viewers.cog.SetEntry("");
  ShowCogImage(s);
}

}  // namespace

void CommandCogViewer(Session& s) {
  if (!s.services.windows) return;
  // Opening an open window closes it first: the viewer comes back with an empty list.
  s.services.windows->Open(CogViewer);
  PlaceBesideMain(s, CogViewer);
  // The list takes the window's width, so that the labels beside the values show.
  CogViewerModel::Layout layout = CogViewerBuiltInLayout();
  layout[0].width = std::max(layout[0].width, s.services.windows->Geometry(CogViewer).innerWidth - 10);
  s.viewers.cog.Reset(layout);
  RefreshCogViewer(s);
  detail::FollowOnTop(s, CogViewer);
}

void RefreshCogViewer(Session& s) {
  if (!detail::WindowOpen(s, CogViewer)) return;
  CogViewerModel& model = s.viewers.cog;
  auto& rows = model.MutableRows();
  // Later refreshes rewrite the rows in place, so the selection and the scroll
  // position survive; only the first one after opening adds rows.
  const bool inPlace = rows.size() >= static_cast<std::size_t>(CogLongs);
  if (!inPlace) rows.reserve(CogLongs);
  for (int a = 0; a < CogLongs; ++a) {
    const auto i = static_cast<std::size_t>(a);
    const std::uint32_t value = s.debugger.mirror.cogImage[i];
    if (!inPlace) rows.emplace_back();  // the first refresh colours no value
    CogViewerModel::Row& row = rows[i];
    row.text[0] = AddressColumnText(a);
    row.text[1] = CogValueText(value);
    row.text[2] = CogLabel(s.lineMap, s.listing, a);
    DisassemblyCell instruction = CogWordDisassembly(s, a);
    row.disassembly = std::move(instruction.text);
    row.disassemblyBack = instruction.back;
    if (inPlace) {
      row.valueBack = value != s.debugger.mirror.previousImage[i] ? ChangedColour : s.shell.defaultRowColour;
      if (value == BreakInstruction) row.valueBack = PatchedColour;
    }
    s.debugger.mirror.previousImage[i] = value;
  }
  if (inPlace)
    model.RowsWereChanged();
  else
    model.RowsWereAdded();
  SetEntryFromSelection(s);
}

void LayoutCogViewer(Session& s) {
  if (!detail::WindowOpen(s, CogViewer)) return;
  const WindowGeometry g = s.services.windows->Geometry(CogViewer);
  CogViewerModel::Layout layout = s.viewers.cog.Controls();
  layout[0].width = g.innerWidth - 10;
  layout[0].height = g.innerHeight - 47;
  layout[1].y = g.innerHeight - 28;
  layout[2].y = g.innerHeight - 39;
  layout[3].y = g.innerHeight - 23;
  s.viewers.cog.SetLayout(layout);
}

namespace detail {

void CogControlEvent(Session& s, int control, ViewerEvent eventType) {
  switch (control) {
    case CogListControl:
      SetEntryFromSelection(s);
      break;
    case CogUpdateControl:
      if (eventType == ViewerEventClick) UpdateCogViewer(s);
      break;
    case CogEntryControl:
      if (eventType == ViewerEventFocusIn &&
          (s.viewers.cog.Entry().empty() || s.viewers.cog.Entry()[0] != '='))
        s.viewers.cog.SetEntry("=");
      break;
    default:
      break;
  }
}

}  // namespace detail

}  // namespace virk
