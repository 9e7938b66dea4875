#include "viewers/logic_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace virk {

namespace {

bool NamesAPin(std::string_view name) {
  if (name.find("PIN") != std::string_view::npos) return true;
  constexpr std::array<std::string_view, 10> Signals = {"LED", "TX", "RX",   "SDA",  "SCL",
                                                        "SCK", "CS", "MOSI", "MISO", "CLK"};
  for (const std::string_view signal : Signals) {
    if (name == signal) return true;
    // LED2, TX_OUT, SERIAL_TX: the signal as a word at either end.
    if (name.starts_with(signal)) {
      const char next = name[signal.size()];
      if (next == '_' || (next >= '0' && next <= '9')) return true;
    }
    if (name.size() > signal.size() && name.ends_with(signal) && name[name.size() - signal.size() - 1] == '_')
      return true;
  }
  return false;
}

}  // namespace

PinNames PinNamesFrom(const std::map<std::string, std::uint32_t>& constants) {
  PinNames names;
  for (const auto& [name, value] : constants) {
    if (value >= static_cast<std::uint32_t>(PinCount) || !NamesAPin(name)) continue;
    std::string& label = names[value];
    if (!label.empty()) label += '/';
    label += name;
  }
  return names;
}

std::string DurationText(double seconds) {
  struct Unit {
    double scale;
    const char* name;
  };
  constexpr std::array<Unit, 4> Units = {{{1, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}}};
  const double magnitude = std::fabs(seconds);
  const Unit* unit = &Units.back();
  for (const Unit& u : Units) {
    if (magnitude >= u.scale) {
      unit = &u;
      break;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.6g %s", seconds / unit->scale, unit->name);
  return text;
}

std::vector<int> LogicModel::ActivePins() const {
  std::uint32_t changed = 0;
  std::uint32_t before = record_.first.Pins();
  for (const std::uint32_t pins : pinsAfter_) {
    changed |= pins ^ before;
    before = pins;
  }
  std::vector<int> pins;
  for (int pin = 0; pin < PinCount; ++pin) {
    if ((changed & (1u << pin)) != 0 || !names_[static_cast<std::size_t>(pin)].empty()) pins.push_back(pin);
  }
  return pins;
}

void LogicModel::SetRecord(PinRecord record) {
  const bool covered = from_ >= record.start && to_ <= std::max(record.end, record.start + 1) && !Empty();
  record_ = std::move(record);
  pinsAfter_.clear();
  pinsAfter_.reserve(record_.changes.size());
  PinLevels levels = record_.first;
  for (const PinChange& change : record_.changes) {
    ApplyChange(levels, change);
    pinsAfter_.push_back(levels.Pins());
  }
  if (!covered) ShowAll();
}

std::string LogicModel::Label(int pin) const {
  std::string text = "P" + std::to_string(pin);
  if (pin >= 0 && pin < PinCount && !names_[static_cast<std::size_t>(pin)].empty())
    text += " " + names_[static_cast<std::size_t>(pin)];
  return text;
}

void LogicModel::SetPins(const std::vector<int>& pins) {
  pins_.clear();
  for (const int pin : pins) {
    if (pin < 0 || pin >= PinCount || std::find(pins_.begin(), pins_.end(), pin) != pins_.end()) continue;
    pins_.push_back(pin);
  }
}

void LogicModel::ShowAll() {
  from_ = record_.start;
  to_ = std::max(record_.end, record_.start + 1);
}

void LogicModel::Clamp() {
  const std::uint64_t span = std::max<std::uint64_t>(to_ - from_, 1);
  const std::uint64_t whole = std::max<std::uint64_t>(record_.end - std::min(record_.end, record_.start), 1);
  if (span >= whole) {
    ShowAll();
    return;
  }
  if (from_ < record_.start) from_ = record_.start;
  if (from_ + span > record_.start + whole) from_ = record_.start + whole - span;
  to_ = from_ + span;
}

void LogicModel::Zoom(double factor, std::uint64_t around) {
  const double span = static_cast<double>(to_ - from_);
  const double newSpan = std::max(1.0, span * factor);
  around = std::clamp(around, from_, to_);
  const double share = static_cast<double>(around - from_) / span;
  const double newFrom = static_cast<double>(around) - share * newSpan;
  from_ = newFrom <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(newFrom));
  to_ = from_ + static_cast<std::uint64_t>(std::llround(newSpan));
  Clamp();
}

void LogicModel::Scroll(std::int64_t clocks) {
  const std::uint64_t span = to_ - from_;
  if (clocks < 0) {
    const auto back = static_cast<std::uint64_t>(-clocks);
    from_ = from_ > back ? from_ - back : 0;
  } else {
    from_ += static_cast<std::uint64_t>(clocks);
  }
  to_ = from_ + span;
  Clamp();
}

std::uint64_t LogicModel::ClockAt(int x, int width) const {
  if (width <= 0) return from_;
  const double share = std::clamp(static_cast<double>(x) / width, 0.0, 1.0);
  return from_ + static_cast<std::uint64_t>(std::floor(share * static_cast<double>(to_ - from_)));
}

int LogicModel::XOf(std::uint64_t clock, int width) const {
  if (clock <= from_) return clock == from_ ? 0 : -1;
  const double share = static_cast<double>(clock - from_) / static_cast<double>(to_ - from_);
  return static_cast<int>(std::min(std::floor(share * width), static_cast<double>(width) + 1));
}

std::uint64_t LogicModel::NearestEdge(std::uint64_t clock, int width, int pixels) const {
  if (width <= 0) return clock;
  std::uint32_t shown = 0;
  for (const int pin : pins_) shown |= 1u << pin;
  const double perColumn = static_cast<double>(to_ - from_) / width;
  const auto reach = static_cast<std::uint64_t>(perColumn * pixels);
  std::uint64_t best = clock;
  std::uint64_t bestDistance = reach + 1;
  const std::uint64_t low = clock > reach ? clock - reach : 0;
  for (std::size_t i = After(low > 0 ? low - 1 : 0); i < record_.changes.size(); ++i) {
    const std::uint64_t at = record_.changes[i].clock;
    if (at > clock + reach) break;
    const std::uint32_t before = i == 0 ? record_.first.Pins() : pinsAfter_[i - 1];
    if (((before ^ pinsAfter_[i]) & shown) == 0) continue;
    const std::uint64_t distance = at > clock ? at - clock : clock - at;
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
  }
  return best;
}

void LogicModel::SetMark(int mark, std::optional<std::uint64_t> clock) {
  if (mark == 0 || mark == 1) marks_[static_cast<std::size_t>(mark)] = clock;
}

std::optional<std::uint64_t> LogicModel::Mark(int mark) const {
  if (mark != 0 && mark != 1) return std::nullopt;
  return marks_[static_cast<std::size_t>(mark)];
}

std::string LogicModel::BetweenText() const {
  if (!marks_[0] || !marks_[1]) return "";
  const std::uint64_t a = *marks_[0], b = *marks_[1];
  const std::uint64_t clocks = a > b ? a - b : b - a;
  std::string text = std::to_string(clocks) + " clocks";
  if (record_.frequency != 0)
    text += " (" + DurationText(static_cast<double>(clocks) / record_.frequency) + ")";
  return text;
}

std::size_t LogicModel::After(std::uint64_t clock) const {
  const auto it = std::upper_bound(record_.changes.begin(), record_.changes.end(), clock,
                                   [](std::uint64_t c, const PinChange& change) { return c < change.clock; });
  return static_cast<std::size_t>(it - record_.changes.begin());
}

std::uint32_t LogicModel::PinsAt(std::uint64_t clock) const {
  const std::size_t after = After(clock);
  return after == 0 ? record_.first.Pins() : pinsAfter_[after - 1];
}

std::string LogicModel::CursorText() const {
  if (!cursor_) return "";
  std::string text = "clock " + std::to_string(*cursor_);
  const PinLevels levels = LevelsAt(record_, *cursor_);
  const std::uint32_t pins = levels.Pins();
  for (const int pin : pins_) {
    const std::uint32_t bit = 1u << pin;
    text += "  " + Label(pin) + "=" + ((pins & bit) != 0 ? "1" : "0");
    std::string drivers;
    for (int cog = 0; cog < RecordedCogs; ++cog) {
      if ((levels.dir[static_cast<std::size_t>(cog)] & bit) != 0)
        drivers += (drivers.empty() ? "" : ",") + std::to_string(cog);
    }
    if (!drivers.empty()) text += " (cog " + drivers + ")";
  }
  return text;
}

std::vector<LogicModel::Step> LogicModel::Wave(int pin, int width) const {
  std::vector<Step> steps;
  if (pin < 0 || pin >= PinCount || width <= 0) return steps;
  const std::uint32_t bit = 1u << pin;
  steps.push_back({0, (PinsAt(from_) & bit) != 0, false});
  bool changedInColumn = false;
  for (std::size_t i = After(from_); i < record_.changes.size() && record_.changes[i].clock < to_; ++i) {
    const bool high = (pinsAfter_[i] & bit) != 0;
    const bool was = i == 0 ? (record_.first.Pins() & bit) != 0 : (pinsAfter_[i - 1] & bit) != 0;
    if (high == was) continue;
    const int x = XOf(record_.changes[i].clock, width);
    if (x == steps.back().x) {
      steps.back().dense = steps.back().dense || changedInColumn || steps.size() > 1;
      steps.back().high = high;
    } else {
      steps.push_back({x, high, false});
    }
    changedInColumn = true;
  }
  return steps;
}

}  // namespace virk
