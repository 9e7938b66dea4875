#pragma once

// Window 4: the program counter, the flags, the sixteen special registers and a
// watch list of cog registers. The core fills it at every stop; a front end
// observes it and writes the user's entry, selection and format back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virk {

// How a watch shows its value besides hexadecimal.
enum class WatchFormat : std::uint8_t { Decimal, Unsigned, Binary, Instruction };
inline constexpr int WatchFormatCount = 4;
[[nodiscard]] std::string_view WatchFormatName(WatchFormat format);
// The value as the format shows it: signed decimal, unsigned decimal, 32 binary
// digits or the instruction it encodes.
[[nodiscard]] std::string WatchValueText(std::uint32_t value, WatchFormat format);

struct RegisterRow {
  std::string name;         // "PC", "Z", "C", "PAR" ...; a watch's text as the user gave it
  std::string hex;          // "$0000000C"; "-" for a watch that names no register now
  std::string value;        // decimal, or the watch's format
  bool changed = false;     // differs from the previous refresh
  bool unresolved = false;  // a watch whose text names no label, register or address now
};

// What an unresolved watch shows in place of its value.
inline constexpr const char* UnresolvedWatchText = "no label, register or address";

class RegisterViewerModel {
 public:
  struct Watch {
    std::string text;  // a label, a register name or an address
    WatchFormat format = WatchFormat::Decimal;
  };

  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void RowsChanged() {}
    virtual void SelectionChanged() {}
    virtual void EntryChanged() {}
  };

  void SetObserver(Observer* observer) { observer_ = observer; }
  Observer* CurrentObserver() const { return observer_; }

  // The fixed rows (PC, Z, C, the sixteen registers) come first, then one per watch.
  const std::vector<RegisterRow>& Rows() const { return rows_; }
  const std::vector<Watch>& Watches() const { return watches_; }
  int SelectedRow() const { return selected_; }
  // The watch the selected row shows, or -1.
  int SelectedWatch() const;
  const std::string& Entry() const { return entry_; }
  WatchFormat Format() const { return format_; }

  void SetSelectedRow(int row);  // -1 for none
  void SetEntry(std::string text);
  void SetFormat(WatchFormat format);

  // A new window: no row selected and nothing highlighted at the first refresh.
  // The watches stay for the whole run.
  void Reopen();
  void AddWatch(Watch watch);
  void RemoveWatch(int watch);
  void SetWatchFormat(int watch, WatchFormat format);

  // Texts for each row and the values behind them (nothing for a watch that names no
  // register). At a stop the values decide the highlight; a change of the watch
  // list keeps the highlight the last stop gave.
  enum class Highlight { FromStop, Keep };
  void SetRows(std::vector<RegisterRow> rows, const std::vector<std::optional<std::uint32_t>>& values,
               Highlight highlight);

 private:
  Observer* observer_ = nullptr;
  std::vector<RegisterRow> rows_;
  // Per row, as the last refresh left them: the value, and whether it is highlighted.
  std::vector<std::optional<std::uint32_t>> previous_;
  std::vector<bool> changed_;
  std::vector<Watch> watches_;
  int selected_ = -1;
  std::string entry_;
  WatchFormat format_ = WatchFormat::Decimal;
  int fixedRows_ = 0;
};

}  // namespace virk
