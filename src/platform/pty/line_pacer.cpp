/*
 * Releases one direction's bytes at the line's speed. Queue adds bytes and marks an idle line that
 * went busy, Due hands out those whose time has come and moves nextByte_ past them, and Written
 * then removes what really left.
 */
#include "platform/pty/line_pacer.h"

#include <algorithm>

namespace virk {

void LinePacer::Queue(std::span<const std::uint8_t> bytes) {
  const bool idle = pending_.empty();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() > OutputLimit) pending_.resize(OutputLimit);
  becameBusy_ = idle && !pending_.empty();
}

std::vector<std::uint8_t> LinePacer::Due(Time now, bool paced) {
  std::size_t allowed = pending_.size();
  if (paced) {
    // Without this the idle time would count as credit and let a burst through.
    if (becameBusy_) nextByte_ = std::max(nextByte_, now + period_);
    allowed = 0;
    // With a 95 us period and nextByte_ 200 us ago, three bytes go and the next is due in 85 us.
    while (allowed < pending_.size() && nextByte_ <= now) {
      ++allowed;
      nextByte_ += period_;
    }
  }
  becameBusy_ = false;
  due_ = allowed;
  paced_ = paced;
  return {pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(allowed)};
}

void LinePacer::Written(std::size_t written) {
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(written));
  if (paced_ && written < due_) nextByte_ -= period_ * static_cast<long>(due_ - written);
}

std::optional<std::chrono::nanoseconds> LinePacer::Wait(Time now, bool paced) const {
  if (pending_.empty()) return std::nullopt;
  if (!paced) return std::chrono::milliseconds(10);
  return std::max(std::chrono::nanoseconds(0),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(nextByte_ - now));
}

}  // namespace virk
