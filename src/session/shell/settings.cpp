// "VIRK.ini": read once at start-up, written only by "&SaveSettings".

#include "session/shell/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "core/commands.h"
#include "core/latin1.h"
#include "core/number_text.h"
#include "files/read_file.h"
#include "files/write_file.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The "Config" group of a settings file, as key lines in file order.
class ConfigGroup {
 public:
  ConfigGroup(std::string_view bytes) {
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) {
      bytes.remove_prefix(Utf8Mark.size());
      utf8_ = true;
    }
    enum class Where { Before, Inside, After } where = Where::Before;
    while (!bytes.empty()) {
      const std::size_t end = bytes.find_first_of("\r\n");
      std::string_view line = TrimLeft(bytes.substr(0, end));
      if (end == std::string_view::npos) {
        bytes = {};
      } else {
        bytes.remove_prefix(end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1));
      }
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        if (where == Where::Inside) break;
        const std::string_view name = line.substr(1, line.find(']') - 1);
        if (where == Where::Before && SameName(name, "Config")) where = Where::Inside;
        continue;
      }
      if (where != Where::Inside) continue;
      const std::size_t equals = line.find('=');
      Entry entry;
      entry.key = TrimRight(line.substr(0, equals));
      if (equals != std::string_view::npos) entry.value = TrimLeft(line.substr(equals + 1));
      entries_.push_back(entry);
    }
    found_ = where != Where::Before;
  }

  int Number(std::string_view key, int fallback) const {
    const Entry* entry = Find(key);
    return entry ? ReadDecimal(entry->value).Saturated() : fallback;
  }

  bool Has(std::string_view key) const { return Find(key) != nullptr; }

  std::string Text(std::string_view key, const std::string& fallback) const {
    const Entry* entry = Find(key);
    if (!entry) return fallback;
    const std::string_view value = TrimRight(entry->value);
    if (!utf8_) return std::string(value);
    return Utf8ToLatin1Exactly(value).value_or(std::string());
  }

 private:
  struct Entry {
    std::string_view key;
    std::string_view value;
  };

  const Entry* Find(std::string_view key) const {
    if (!found_) return nullptr;
    for (const Entry& entry : entries_)
      if (SameName(entry.key, key)) return &entry;
    return nullptr;
  }

  bool utf8_ = false;
  bool found_ = false;
  std::vector<Entry> entries_;
};

// Where path leads through its chain of symbolic links; path itself when it is
// none. A loop ends at the limit and is then refused by the rename.
std::string FollowLinks(std::string path) {
  constexpr int MostLinks = 40;
  std::error_code ec;
  for (int i = 0; i < MostLinks && std::filesystem::is_symlink(path, ec); ++i) {
    const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = (link.is_absolute() ? link : std::filesystem::path(path).parent_path() / link).string();
  }
  return path;
}

// A text that holds a line end cannot be stored on one line; storing a part of it
// would give a wrong path, and the rest would read as keys of its own.
std::string_view StorableText(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos ? std::string_view(text) : std::string_view();
}

}  // namespace

void ReadSettings(std::string_view bytes, DebugState& state, ShellState& shell) {
  const ConfigGroup config(bytes);
  state.comNr = config.Number("ComNr", state.comNr);
  state.comPort = config.Text("ComPort", state.comPort);
  shell.binPath = config.Text("BinPath", shell.binPath);
  state.spinPath = config.Text("SpinPath", state.spinPath);
  shell.autoDis = config.Number("AutoDis", 1);
  shell.winLeft = config.Number("WinLeft", 100);
  shell.winTop = config.Number("WinTop", 80);
  shell.winWidth = config.Number("WinWidth", 600);
  shell.winHeight = config.Number("WinHeight", 500);
  shell.hubLeft = config.Number("HubLeft", 284);
  shell.hubTop = config.Number("HubTop", 247);
  shell.hubWidth = config.Number("HubWidth", 289);
  shell.hubHeight = config.Number("HubHeight", 205);
  shell.cogLeft = config.Number("CogLeft", 5);
  shell.cogTop = config.Number("CogTop", 5);
  shell.cogWidth = config.Number("CogWidth", 280);
  shell.cogHeight = config.Number("CogHeight", 265);
  shell.pinLeft = config.Number("PinLeft", 635);
  shell.pinTop = config.Number("PinTop", 270);
  if (config.Has("PinLeft") || config.Has("PinTop")) shell.pinPlaceStored = true;
  shell.winMode = config.Number("WinMode", 64);
  shell.ideTitles = config.Text("IdeTitles", shell.ideTitles);
  shell.lineRate = std::max(0, config.Number("LineRate", 0));
  shell.regLeft = config.Number("RegLeft", 0);
  shell.regTop = config.Number("RegTop", 0);
  shell.regWidth = config.Number("RegWidth", 0);
  shell.regHeight = config.Number("RegHeight", 0);
  shell.recentFiles.clear();
  for (int slot = 1; slot <= RecentFileCount; ++slot)
    if (std::string path = config.Text("Recent" + std::to_string(slot), ""); !path.empty())
      shell.recentFiles.push_back(std::move(path));
}

Result<void, std::string> LoadSettings(Session& s, const std::string& path) {
  const FileContents contents = ReadRegularFile(path);
  if (!contents && contents.error().kind == FileError::NotFound) return Failure{std::string()};
  if (!contents) return Failure{contents.error().Message(path)};
  ReadSettings(*contents, s.state, s.shell);
  return {};
}

std::string SettingsText(Session& s) {
  WindowSystem& windows = *s.services.windows;
  std::string text;
  auto line = [&text](std::string_view key, std::string_view value) {
    text.append(key).append(value).append("\r\n");
  };
  auto number = [&line](std::string_view key, int value) { line(key, std::to_string(value)); };

  int winMode = s.ui.Checked(CmdViewersOnTop) ? 64 : 0;
  line("* VIRK Settings * v0.1", "");
  line("[Config]", "");
  number("ComNr=", s.state.comNr);
  const bool simulated = !s.shell.simulatorPort.empty() && s.state.comPort == s.shell.simulatorPort;
  const std::string& port = simulated ? s.shell.portBeforeSimulator : s.state.comPort;
  if (!port.empty()) line("ComPort=", StorableText(port));
  line("BinPath=", StorableText(s.shell.binPath));
  number("AutoDis=", s.ui.Checked(CmdAutoMode) ? 1 : 0);
  line("SpinPath=", StorableText(s.state.spinPath));
  const WindowGeometry main = windows.Geometry(MainWindow);
  number("WinLeft=", main.left);
  number("WinTop=", main.top);
  number("WinWidth=", main.innerWidth);
  number("WinHeight=", main.innerHeight);
  // The viewers in the order 2, 1, 3; the pin viewer's size is its own.
  enum class Size { Stored, NotStored };
  auto viewer = [&](int window, const std::string& prefix, int bit, Size size) {
    if (!windows.IsOpen(window)) return;
    const WindowGeometry g = windows.Geometry(window);
    number(prefix + "Left=", g.left);
    number(prefix + "Top=", g.top);
    if (size == Size::Stored) {
      number(prefix + "Width=", g.innerWidth);
      number(prefix + "Height=", g.innerHeight);
    }
    winMode += bit;
  };
  viewer(HubViewer, "Hub", 1, Size::Stored);
  viewer(CogViewer, "Cog", 2, Size::Stored);
  viewer(PinViewer, "Pin", 4, Size::NotStored);
  number("WinMode=", winMode + (windows.IsOpen(RegisterViewer) ? RegisterViewerBit : 0));
  // Keys of VIRK's own after the file's usual lines, written only when they are used.
  if (!s.shell.ideTitles.empty()) line("IdeTitles=", StorableText(s.shell.ideTitles));
  if (s.shell.lineRate != 0) number("LineRate=", s.shell.lineRate);
  viewer(RegisterViewer, "Reg", 0, Size::Stored);
  for (std::size_t i = 0; i < s.shell.recentFiles.size(); ++i)
    if (const std::string_view path = StorableText(s.shell.recentFiles[i]); !path.empty())
      line("Recent" + std::to_string(i + 1) + "=", path);
  return text;
}

Result<void, std::string> SaveSettings(Session& s, const std::string& path) {
  const std::string text = SettingsText(s);
  // A link is kept: the file it leads to is the one replaced, with its mode, read-only
  // included; a link that leads nowhere yet gets its file where it leads.
  const std::string target = FollowLinks(path);
  // The system's own words for a folder in the file's place, as the status field has said.
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) return Failure{std::string(std::strerror(EISDIR))};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteFileReplacing(target, std::span(bytes, text.size()));
}

void CommandSaveSettings(Session& s) {
  // A failed save leaves the old file as it was; the user learns why.
  const Result<void, std::string> saved = SaveSettings(s, s.shell.baseDirectory + SettingsFileName);
  if (!saved) s.ui.SetStatus(StatusMessageField, "Settings not saved: " + saved.error());
}

}  // namespace virk
