#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace virk {

// Bytes on their way along one direction of the line. Paced, each byte goes once it would have
// arrived whole at the rate in force, counted from the moment the line went busy; time the host
// lost while the line was busy (a loaded host) is made up with the next write.
class LinePacer {
 public:
  using Time = std::chrono::steady_clock::time_point;
  // One byte of 8N2 with its start bit: 11 bit times at 115200 baud.
  static constexpr std::chrono::nanoseconds BytePeriod{11'000'000'000LL / 115200};
  // Output the peer does not take is kept up to this size, then dropped.
  static constexpr std::size_t OutputLimit = 1u << 16;

  explicit LinePacer(Time start) : nextByte_(start) {}

  void Queue(std::span<const std::uint8_t> bytes);
  // The line's rate and bit times a byte (11 for 8N2, 10 for 8N1) from now on; bytes already due
  // keep their times.
  void SetRate(int baud, int frameBits = 11) { period_ = PeriodAt(baud, frameBits); }
  // One byte with its start bit at `baud`: of 8N2, or of `frameBits` bit times.
  static constexpr std::chrono::nanoseconds PeriodAt(int baud, int frameBits = 11) {
    return std::chrono::nanoseconds{frameBits * 1'000'000'000LL / (baud > 0 ? baud : 115200)};
  }
  [[nodiscard]] std::size_t Waiting() const { return pending_.size(); }
  // The peer went, or the board was reset: what waits is void.
  void Clear() { pending_.clear(); }
  // The bytes the line lets through at `now`: all that wait, unless `paced`. Once a turn, after
  // Queue.
  [[nodiscard]] std::vector<std::uint8_t> Due(Time now, bool paced);
  // `written` of the bytes Due gave went out; the others wait, and a paced line gets their time
  // back.
  void Written(std::size_t written);
  // While bytes wait: how long until the next one is due.
  [[nodiscard]] std::optional<std::chrono::nanoseconds> Wait(Time now, bool paced) const;

 private:
  std::deque<std::uint8_t> pending_;
  Time nextByte_;
  std::chrono::nanoseconds period_ = BytePeriod;
  bool becameBusy_ = false;  // Queue found the line idle and left bytes waiting
  std::size_t due_ = 0;      // what the last Due gave
  bool paced_ = false;
};

}  // namespace virk
