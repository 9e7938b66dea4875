#include "listing/labels.h"

#include <cctype>

#include "core/debug_state.h"
#include "listing/listing_model.h"

namespace virk {

namespace {

bool LabelStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool LabelChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::vector<ListingLabel> ListingLabels(const ListingModel& listing) {
  std::vector<ListingLabel> labels;
  std::string pending;
  // Row 0 is the first org line, which has no address.
  for (int row = 1; row < listing.RowCount(); ++row) {
    const std::string& text = listing.RowText(row, 1);
    std::string name;
    if (!text.empty() && LabelStart(text[0])) {
      std::size_t end = 1;
      while (end < text.size() && LabelChar(text[end])) ++end;
      name = text.substr(0, end);
    }
    if (listing.RowText(row, 0).empty()) {
      if (!name.empty()) pending = name;
      continue;
    }
    const int address = listing.RowAddress(row);
    if (address >= CogLongs) continue;
    if (!pending.empty()) labels.push_back({std::move(pending), address});
    pending.clear();
    if (!name.empty()) labels.push_back({std::move(name), address});
  }
  return labels;
}

std::vector<std::string> LabelsByAddress(const std::vector<ListingLabel>& labels) {
  std::vector<std::string> names(CogLongs);
  for (const ListingLabel& label : labels) {
    if (label.address < 0 || label.address >= CogLongs) continue;
    std::string& name = names[static_cast<std::size_t>(label.address)];
    if (name.empty()) name = label.name;
  }
  return names;
}

std::optional<int> FindLabel(const std::vector<ListingLabel>& labels, std::string_view name) {
  for (const ListingLabel& label : labels)
    if (SameName(label.name, name)) return label.address;
  return std::nullopt;
}

}  // namespace virk
