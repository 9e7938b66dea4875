// Window 2: 512 bytes of hub RAM in four formats, paging and the long export.
#include <cstddef>
#include <filesystem>
#include <fstream>

#include "core/commands.h"
#include "core/number_text.h"
#include "files/path_name.h"
#include "session/link/link.h"
#include "session/viewers/viewer_commands.h"
#include "session/viewers/viewer_windows.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

constexpr int HubLines = HubBlockBytes / 4;
constexpr std::int64_t PageBytes = HubBlockBytes;

std::uint32_t ParRegister(const Session& s) { return s.debugger.mirror.cogImage[ParAddress]; }

// The address field as an address: "par" in any case is the cog's PAR register
// as last dumped; anything else is read as hex, skipping non-digits.
std::uint32_t FieldAddress(const Session& s) {
  std::string lower = s.viewers.hub.Address();
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lower == "par" ? ParRegister(s) : ParseHex(s.viewers.hub.Address());
}

std::string AddressFieldText(const Session& s, std::uint32_t address) {
  return address == ParRegister(s) ? std::string("PAR") : HexText(address);
}

// "done" from a save stands for the address shown before it, not for $DE.
void TakeBackAddressBeforeSave(Session& s) {
  std::string& before = s.viewers.hubAddressBeforeSave;
  if (s.viewers.hub.Address() == "done" && !before.empty()) s.viewers.hub.SetAddress(before);
  before.clear();
}

void Page(Session& s, std::int64_t delta) {
  TakeBackAddressBeforeSave(s);
  std::int64_t base = static_cast<std::int64_t>(FieldAddress(s)) + delta;
  if (base < 0) base = 0;
  const auto address = static_cast<std::uint32_t>(base);
  s.debugger.mirror.hubBaseAddress = static_cast<std::int32_t>(address);
  s.viewers.hub.SetAddress(AddressFieldText(s, address));
  ReadHubBlock(s);
  RenderHubViewer(s);
}

}  // namespace

void CommandHubViewer(Session& s) {
  if (!s.services.windows) return;
  s.services.windows->Open(HubViewer);
  PlaceBesideMain(s, HubViewer);
  s.viewers.hub.Reset(HubViewerBuiltInLayout());
  s.viewers.hub.SetAddress("PAR");
  s.viewers.hub.SetFormat(HubFormat::LongWords);
  // The viewer opens on hub RAM as it is, not on a block of zeros that waits for Update.
  // While the cog runs a read could take the place of its break report in the input,
  // so the block as last read stays until the cog stops, where every stop reads it.
  if (s.debugger.client.Connected() && s.debugger.execution.IsStopped()) ReadHubBlock(s);
  RenderHubViewer(s);
  detail::FollowOnTop(s, HubViewer);
}

HubRead ReadHubBlockChecked(Session& s) {
  TakeBackAddressBeforeSave(s);
  if (!s.debugger.client.Connected()) return HubRead::NoLink;
  const std::uint32_t address = FieldAddress(s);
  s.debugger.mirror.hubBaseAddress = static_cast<std::int32_t>(address);
  // A short answer leaves the old bytes, which keep the address they came from.
  if (!ReadHubBlockOnWire(s, address)) return HubRead::Short;
  s.viewers.hubBlockAddress = s.debugger.mirror.hubBaseAddress;
  return HubRead::Read;
}

void ReadHubBlock(Session& s) { (void)ReadHubBlockChecked(s); }

void RenderHubViewer(Session& s) {
  if (!detail::WindowOpen(s, HubViewer)) return;
  std::vector<std::string> lines;
  lines.reserve(HubLines);
  for (int k = 0; k < HubLines; ++k)
    lines.push_back(
        HubLine(s.debugger.mirror.hubBlock.data(), s.viewers.hubBlockAddress, k, s.viewers.hub.Format()));
  s.viewers.hub.SetLines(std::move(lines));
}

void SaveLongData(Session& s) {
  const std::string path = s.state.spinPath + "longdata.txt";
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) return;
  const std::string text = LongDataText(s.debugger.mirror.hubBlock.data());
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // A file that did not take every byte is not "done".
  if (!out) return;
  s.viewers.hubAddressBeforeSave = AddressFieldText(s, static_cast<std::uint32_t>(s.viewers.hubBlockAddress));
  s.viewers.hub.SetAddress("done");
  std::error_code error;
  const std::filesystem::path written = std::filesystem::absolute(PathOf(path), error);
  s.ui.SetStatus(StatusMessageField, "longdata.txt written to " + (error ? path : NameOf(written)));
}

void LayoutHubViewer(Session& s) {
  if (!detail::WindowOpen(s, HubViewer)) return;
  const WindowGeometry g = s.services.windows->Geometry(HubViewer);
  HubViewerModel::Layout layout = s.viewers.hub.Controls();
  layout[3] = {5, 5, g.innerWidth - 10, g.innerHeight - 35};
  for (int i : {0, 1, 4, 5, 6}) layout[static_cast<std::size_t>(i)].y = g.innerHeight - 25;
  layout[2].y = g.innerHeight - 23;
  s.viewers.hub.SetLayout(layout);
}

namespace detail {

void HubControlEvent(Session& s, int control, ViewerEvent eventType) {
  switch (control) {
    case HubUpdateControl:
      if (eventType != ViewerEventClick) break;
      ReadHubBlock(s);
      RenderHubViewer(s);
      break;
    case HubFormatControl:
      RenderHubViewer(s);
      break;
    case HubAddressControl:
      if (s.viewers.hub.Address() == "save") SaveLongData(s);
      break;
    case HubPageUpControl:
      if (eventType == ViewerEventClick) Page(s, PageBytes);
      break;
    case HubPageDownControl:
      if (eventType == ViewerEventClick) Page(s, -PageBytes);
      break;
    default:
      break;
  }
}

}  // namespace detail

}  // namespace virk
