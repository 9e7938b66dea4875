#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewers/viewer_state.h"

namespace virk {

struct DebugState;
class LineMap;
class ListingModel;

// Control numbers of the windows' controls (unique over all windows).
enum ViewerControl : int {
  ListingControl = 0,  // window 0's listing
  CogListControl = 1,
  CogUpdateControl = 2,
  CogRulerControl = 3,
  CogEntryControl = 4,
  HubAddressControl = 5,
  HubUpdateControl = 6,
  HubFromAddrControl = 7,
  HubListControl = 8,
  HubFormatControl = 9,
  PinImageControl = 10,
  HubPageDownControl = 11,
  HubPageUpControl = 12,
  RegListControl = 13,
  RegEntryControl = 14,
  RegAddControl = 15,
  RegRemoveControl = 16,
  RegFormatControl = 17,
};

// What happened to a control. The front end writes the control's new content
// (selected row, text, chosen item) into the model before it reports the event.
enum ViewerEvent : int {
  ViewerEventClick = 0,      // push button or list click (left, right or double)
  ViewerEventSelection = 1,  // a list's selected row changed
  ViewerEventChanged = 2,    // an entry field's text or the selector's item changed
  ViewerEventFocusIn = 3,
  ViewerEventFocusOut = 4,
  ViewerEventOther = 5,  // dropped / closed list and the like
};

// Texts and pictures of the viewers, shared with the front ends and the tests.

inline constexpr std::string_view CogRuler = "10987654321098765432109876543210";
inline constexpr int PinPictureWidth = 244;
inline constexpr int PinPictureHeight = 156;

// Built-in control places.
CogViewerModel::Layout CogViewerBuiltInLayout();
HubViewerModel::Layout HubViewerBuiltInLayout();

// Thirty-two binary digits, bit 31 first.
std::string BinaryText(std::uint32_t value);
// "$" + 8 hex digits + four blanks + signed decimal.
std::string CogValueText(std::uint32_t value);
// The label of cog address a: a register name from 496 on, else the listing
// row's source text up to and including its first blank.
std::string CogLabel(const LineMap& lineMap, const ListingModel& listing, int address);
// The value an "=" entry stands for; nothing when the text does not begin with "=".
bool ParseCogEntry(std::string_view text, std::uint32_t& value);

inline constexpr std::string_view HubFormatNames[HubFormatCount] = {"$L $W", "$L dec", "$B 'B", "%L"};
// Line k of the block in the format, numbered from base.
std::string HubLine(const std::uint8_t* block, std::int32_t base, int k, HubFormat format);
// The 64 long directives of longdata.txt, CR LF after each.
std::string LongDataText(const std::uint8_t* block);

// The picture DrawPins paints for a window of the given inner size.
PinPicture PinPictureFor(std::uint32_t dira, std::uint32_t ina, int innerWidth, int innerHeight);

}  // namespace virk
