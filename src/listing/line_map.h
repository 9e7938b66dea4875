#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/cog_words.h"

namespace virk {

// Which listing row shows each cog address, as the last parse found it, and where
// its address counter stopped.
class LineMap {
 public:
  // The row of the address; 0 for none, and outside 0..511.
  int RowOf(std::int64_t address) const {
    return address >= 0 && address < CogLongs ? rows_[static_cast<std::size_t>(address)] : 0;
  }
  // An address outside 0..511 has no row to set.
  void SetRow(std::int64_t address, int row) {
    if (address >= 0 && address < CogLongs) rows_[static_cast<std::size_t>(address)] = row;
  }
  // The address counter after the last line: the source's code runs from 0 up to
  // it. A negative res can leave it below 0, a long source past 511.
  std::int32_t CodedCount() const { return codedCount_; }
  void SetCodedCount(std::int32_t count) { codedCount_ = count; }
  // The row of every address, for code that walks them all.
  const std::array<std::int32_t, CogLongs>& Rows() const { return rows_; }

  friend bool operator==(const LineMap&, const LineMap&) = default;

 private:
  // 32 bits wide: a listing can have more rows than a 16-bit entry holds, and a
  // wrapped entry would name the wrong row.
  std::array<std::int32_t, CogLongs> rows_{};
  std::int32_t codedCount_ = 0;
};

}  // namespace virk
