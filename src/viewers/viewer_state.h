#pragma once

// What the three viewer windows show, owned by the core. A front end observes a
// model and projects it into widgets; it writes user input (selection, typed
// text, chosen format) back through the setters and then reports the control
// event. Cheap to include: data and small observer hooks only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/colours.h"
#include "viewers/register_viewer_model.h"

namespace virk {

// A control's place and size in inner-window pixels.
struct ControlRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

// Window 1: the 512 cog longs, the binary entry field and the layout.
class CogViewerModel {
 public:
  struct Row {
    std::string text[3];               // "Addr", "Value", "Label"
    Colour valueBack = DefaultColour;  // background of the "Value" cell only
    // The instruction the long encodes; PatchedColour or ChangedColour where it is not the source's word.
    std::string disassembly;
    Colour disassemblyBack = DefaultColour;
  };
  // Controls 1 to 4 in order: list, "Update", ruler, entry field.
  using Layout = std::array<ControlRect, 4>;

  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void RowsReset() {}    // the list was emptied
    virtual void RowsAdded() {}    // the first refresh filled the list
    virtual void RowsChanged() {}  // a later refresh rewrote every row in place
    virtual void SelectionChanged() {}
    virtual void EntryChanged() {}
    virtual void LayoutChanged() {}
  };

  void SetObserver(Observer* observer) { observer_ = observer; }
  Observer* CurrentObserver() const { return observer_; }

  const std::vector<Row>& Rows() const { return rows_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int SelectedRow() const { return selected_; }
  const std::string& Entry() const { return entry_; }
  const Layout& Controls() const { return layout_; }

  void Reset(const Layout& layout);
  void SetSelectedRow(int row);  // -1 for none; out-of-range rows select nothing
  void SetEntry(std::string text);
  void SetLayout(const Layout& layout);

  // The refresh writes rows through these and then reports once.
  std::vector<Row>& MutableRows() { return rows_; }
  void RowsWereAdded();
  void RowsWereChanged();

 private:
  Observer* observer_ = nullptr;
  std::vector<Row> rows_;
  int selected_ = -1;
  std::string entry_;
  Layout layout_{};
};

// The line formats of window 2, numbered as its selector lists them.
enum class HubFormat : int { LongWords = 0, LongDecimal = 1, Bytes = 2, LongBinary = 3 };
inline constexpr int HubFormatCount = 4;
// The format at a selector index; nothing outside 0 to 3.
constexpr std::optional<HubFormat> HubFormatAt(int index) {
  if (index < 0 || index >= HubFormatCount) return std::nullopt;
  return static_cast<HubFormat>(index);
}

// Window 2: the address field, the format selector and the 128 lines.
class HubViewerModel {
 public:
  // Controls 5, 6, 7, 8, 9, 11, 12 in this order.
  using Layout = std::array<ControlRect, 7>;

  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void LinesChanged() {}
    virtual void AddressChanged() {}
    virtual void FormatChanged() {}
    virtual void LayoutChanged() {}
  };

  void SetObserver(Observer* observer) { observer_ = observer; }
  Observer* CurrentObserver() const { return observer_; }

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::string& Address() const { return address_; }
  HubFormat Format() const { return format_; }
  const Layout& Controls() const { return layout_; }

  void Reset(const Layout& layout);
  void SetAddress(std::string text);
  void SetFormat(HubFormat format);
  void SetLines(std::vector<std::string> lines);
  void SetLayout(const Layout& layout);

 private:
  Observer* observer_ = nullptr;
  std::vector<std::string> lines_;
  std::string address_;
  HubFormat format_ = HubFormat::LongWords;
  Layout layout_{};
};

// Window 3: the pin picture as a list of drawing steps, painted in order on a
// black picture of width x height pixels.
struct PinShape {
  enum class Kind {
    FillRect,  // x, y, width, height
    Line,      // from (x, y) to (x2, y2), one pixel wide
    Disc,      // centre (x, y), radius r: outline and inside in the colour
    Text,      // top-left corner (x, y), the surface's default font
  };
  Kind kind = Kind::FillRect;
  int x = 0, y = 0;
  int width = 0, height = 0;  // FillRect
  int x2 = 0, y2 = 0;         // Line
  int r = 0;                  // Disc
  Colour colour = BlackColour;
  std::string text;
};

struct PinPicture {
  int width = 0;  // 0 while no picture has been drawn
  int height = 0;
  std::uint32_t dira = 0;  // what the picture shows, for readers without pixels
  std::uint32_t ina = 0;
  std::vector<PinShape> shapes;
};

class PinViewerModel {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void PictureChanged() {}
  };

  void SetObserver(Observer* observer) { observer_ = observer; }
  Observer* CurrentObserver() const { return observer_; }
  const PinPicture& Picture() const { return picture_; }
  void Reset() { SetPicture(PinPicture{}); }
  void SetPicture(PinPicture picture);

 private:
  Observer* observer_ = nullptr;
  PinPicture picture_;
};

struct ViewerState {
  CogViewerModel cog;
  HubViewerModel hub;
  PinViewerModel pins;
  RegisterViewerModel registers;
  // Hub address of the block's first byte as it was read. Lines are numbered from
  // it, so bytes never show under an address they were not read from.
  std::int32_t hubBlockAddress = 0;
  // After a save the address field holds "done"; this is the address it stands for.
  std::string hubAddressBeforeSave;
};

}  // namespace virk
