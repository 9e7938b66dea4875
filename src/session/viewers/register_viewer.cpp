// Window 4: the program counter, the flags, the special registers and the watches.
#include <cctype>
#include <string>

#include "core/commands.h"
#include "core/instruction_table.h"
#include "core/number_text.h"
#include "listing/labels.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"
#include "session/viewers/viewer_windows.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

std::string HexValueText(std::uint32_t value) { return "$" + HexText(value, 8); }

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// "$1F0" or "1f0": hexadecimal digits only, below 512.
std::optional<int> HexAddress(std::string_view text) {
  if (!text.empty() && text[0] == '$') text.remove_prefix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  const auto address = static_cast<int>(ParseHex(text));
  return address < CogLongs ? std::optional<int>(address) : std::nullopt;
}

}  // namespace

std::vector<NamedValue> RegisterValues(const Session& s) {
  std::vector<NamedValue> values = {
      {"PC", static_cast<std::uint32_t>(s.debugger.mirror.programCounter)},
      {"Z", static_cast<std::uint32_t>(s.debugger.mirror.zeroFlag)},
      {"C", static_cast<std::uint32_t>(s.debugger.mirror.carryFlag)},
  };
  for (std::uint32_t a = FirstSpecialRegister; a < static_cast<std::uint32_t>(CogLongs); ++a)
    values.push_back({std::string(SpecialRegisterName(a)), s.debugger.mirror.cogImage[a]});
  return values;
}

std::optional<int> WatchAddress(const Session& s, std::string_view text) {
  if (text.empty()) return std::nullopt;
  // A label first: "add" or "dec" can be both a label and hexadecimal.
  if (const std::optional<int> label = FindLabel(ListingLabels(s.listing), text)) return label;
  if (const std::optional<std::uint32_t> special = FindSpecialRegister(Upper(text)))
    return static_cast<int>(*special);
  return HexAddress(text);
}

void CommandRegisters(Session& s) {
  if (!s.services.windows) return;
  WindowSystem& windows = *s.services.windows;
  windows.Open(RegisterViewer);
  PlaceBesideMain(s, RegisterViewer);
  // Its built-in place is for a wide screen: on a narrower one the whole window, its
  // buttons at the right included, comes onto the screen.
  const WindowGeometry g = FitToScreen(windows, windows.Geometry(RegisterViewer));
  windows.Move(RegisterViewer, g.left, g.top);
  windows.Resize(RegisterViewer, g.innerWidth, g.innerHeight);
  s.viewers.registers.Reopen();
  RefreshRegisterViewer(s);
  detail::FollowOnTop(s, RegisterViewer);
}

namespace {

void FillRegisterViewer(Session& s, RegisterViewerModel::Highlight highlight) {
  if (!detail::WindowOpen(s, RegisterViewer)) return;
  RegisterViewerModel& model = s.viewers.registers;
  std::vector<RegisterRow> rows;
  std::vector<std::optional<std::uint32_t>> values;
  for (const NamedValue& named : RegisterValues(s)) {
    // A flag is one bit: it reads 0 or 1, not as a long.
    const bool flag = named.name == "Z" || named.name == "C";
    const std::string value = std::to_string(static_cast<std::int32_t>(named.value));
    rows.push_back({named.name, flag ? value : HexValueText(named.value), value, false});
    values.emplace_back(named.value);
  }
  for (const RegisterViewerModel::Watch& watch : model.Watches()) {
    // Looked up at every refresh: a reload may move the label or drop it.
    const std::optional<int> address = WatchAddress(s, watch.text);
    if (!address) {
      rows.push_back({watch.text, "-", UnresolvedWatchText, false, true});
      values.emplace_back(std::nullopt);
      continue;
    }
    const std::uint32_t value = s.debugger.mirror.cogImage[static_cast<std::size_t>(*address)];
    rows.push_back({watch.text, HexValueText(value), WatchValueText(value, watch.format), false});
    values.emplace_back(value);
  }
  model.SetRows(std::move(rows), values, highlight);
}

// The watch list changed between stops: new texts, the stop's highlight.
void ShowWatchesAgain(Session& s) { FillRegisterViewer(s, RegisterViewerModel::Highlight::Keep); }

}  // namespace

void RefreshRegisterViewer(Session& s) { FillRegisterViewer(s, RegisterViewerModel::Highlight::FromStop); }

void AddWatchFromEntry(Session& s) {
  RegisterViewerModel& model = s.viewers.registers;
  std::string text = model.Entry();
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (text.empty()) return;
  // A text that names nothing yet is kept and marked in the list: a later load may
  // bring the label.
  if (!WatchAddress(s, text))
    s.ui.SetStatus(StatusMessageField, "Watch: no label, register or address " + text);
  model.AddWatch({text, model.Format()});
  model.SetEntry("");
  ShowWatchesAgain(s);
}

namespace detail {

void RegisterControlEvent(Session& s, int control, ViewerEvent eventType) {
  RegisterViewerModel& model = s.viewers.registers;
  switch (control) {
    case RegListControl:
      // The selector shows the selected watch's format.
      if (const int watch = model.SelectedWatch(); watch >= 0)
        model.SetFormat(model.Watches()[static_cast<std::size_t>(watch)].format);
      break;
    case RegAddControl:
      if (eventType == ViewerEventClick) AddWatchFromEntry(s);
      break;
    case RegRemoveControl:
      if (eventType == ViewerEventClick && model.SelectedWatch() >= 0) {
        model.RemoveWatch(model.SelectedWatch());
        ShowWatchesAgain(s);
      }
      break;
    case RegFormatControl:
      if (eventType == ViewerEventChanged && model.SelectedWatch() >= 0) {
        model.SetWatchFormat(model.SelectedWatch(), model.Format());
        ShowWatchesAgain(s);
      }
      break;
    default:
      break;
  }
}

}  // namespace detail

}  // namespace virk
