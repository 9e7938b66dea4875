#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virk {

class ListingModel;

// A global label of the listing and the cog address it names.
struct ListingLabel {
  std::string name;  // as written
  int address = 0;
};

// The labels that begin source lines, in listing order. A label on a line of its
// own names the next line that has an address; local labels (":loop") are left out.
[[nodiscard]] std::vector<ListingLabel> ListingLabels(const ListingModel& listing);

// The first label of each cog address, "" where none names it; CogLongs entries.
[[nodiscard]] std::vector<std::string> LabelsByAddress(const std::vector<ListingLabel>& labels);

// The address of a label; names are compared without regard to case, as the
// assembler does.
[[nodiscard]] std::optional<int> FindLabel(const std::vector<ListingLabel>& labels, std::string_view name);

}  // namespace virk
