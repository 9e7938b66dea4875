#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/pin_record.h"
#include "viewers/vcd.h"

namespace virk {

// Names for the pins from a source's constants: a constant from 0 to 31 whose name says it is a
// pin (it holds PIN, or is or begins or ends with a signal's usual name: LED, TX, RX, SDA, SCL,
// SCK, CS, MOSI, MISO, CLK). Several names for one pin are joined by "/", in name order.
[[nodiscard]] PinNames PinNamesFrom(const std::map<std::string, std::uint32_t>& constants);

// The Logic window's model: which pins it shows, over which clocks, with a cursor and two
// marks, and the waveforms it draws at a given width.
class LogicModel {
 public:
  // A new record; the view stays where it was if the record still covers it, else shows it all.
  void SetRecord(PinRecord record);
  [[nodiscard]] const PinRecord& Record() const { return record_; }
  [[nodiscard]] bool Empty() const { return record_.end <= record_.start && record_.changes.empty(); }

  void SetNames(PinNames names) { names_ = std::move(names); }
  [[nodiscard]] const PinNames& Names() const { return names_; }
  // "P16" or "P16 LED".
  [[nodiscard]] std::string Label(int pin) const;

  // The pins shown, top to bottom; pins beyond 0 to 31 and repeats are left out.
  void SetPins(const std::vector<int>& pins);
  [[nodiscard]] const std::vector<int>& Pins() const { return pins_; }
  // The pins worth showing first: those that change in the record or have a name.
  [[nodiscard]] std::vector<int> ActivePins() const;

  // The clocks shown: from From() up to To(), at least one clock.
  [[nodiscard]] std::uint64_t From() const { return from_; }
  [[nodiscard]] std::uint64_t To() const { return to_; }
  void ShowAll();
  // factor < 1 zooms in, > 1 out; `around` keeps its place on the screen.
  void Zoom(double factor, std::uint64_t around);
  // Moves the view by `clocks`, kept within the record.
  void Scroll(std::int64_t clocks);

  // Screen columns over `width` pixels and the clocks they stand for.
  [[nodiscard]] std::uint64_t ClockAt(int x, int width) const;
  [[nodiscard]] int XOf(std::uint64_t clock, int width) const;

  // The change of a shown pin nearest to `clock` within `pixels` columns of `width`, else `clock`:
  // a click near an edge lands on it to the clock.
  [[nodiscard]] std::uint64_t NearestEdge(std::uint64_t clock, int width, int pixels) const;

  // The cursor and the two marks (0 and 1), at clocks.
  void SetCursor(std::optional<std::uint64_t> clock) { cursor_ = clock; }
  [[nodiscard]] std::optional<std::uint64_t> Cursor() const { return cursor_; }
  void SetMark(int mark, std::optional<std::uint64_t> clock);
  [[nodiscard]] std::optional<std::uint64_t> Mark(int mark) const;
  // "CLOCKS clocks (TIME)" from one mark to the other, or "" while one is missing.
  [[nodiscard]] std::string BetweenText() const;
  // What the cursor sees: its clock, then each shown pin's level and which cogs drive it.
  [[nodiscard]] std::string CursorText() const;

  // One pin's line over the view: the level from each step's column on; `dense` when the pin
  // changed more than once within that column.
  struct Step {
    int x = 0;
    bool high = false;
    bool dense = false;
  };
  [[nodiscard]] std::vector<Step> Wave(int pin, int width) const;

  // The pins' levels just after `clock`.
  [[nodiscard]] std::uint32_t PinsAt(std::uint64_t clock) const;

 private:
  // The index of the first change after `clock`.
  [[nodiscard]] std::size_t After(std::uint64_t clock) const;
  void Clamp();

  PinRecord record_;
  std::vector<std::uint32_t> pinsAfter_;  // the pins after each change
  PinNames names_;
  std::vector<int> pins_;
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 1;
  std::optional<std::uint64_t> cursor_;
  std::array<std::optional<std::uint64_t>, 2> marks_{};
};

// Seconds as a short text with a unit: "500 ms", "12.5 ns".
[[nodiscard]] std::string DurationText(double seconds);

}  // namespace virk
