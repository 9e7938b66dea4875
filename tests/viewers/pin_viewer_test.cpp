#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace virk::test {
namespace {

struct PinLook {
  Colour strong = -2;
  Colour light = -2;  // -2: no light disc (a high pin)
};

// What each pin circle looks like, read from the drawing steps.
std::array<PinLook, 32> Pins(const PinPicture& picture) {
  std::array<PinLook, 32> pins;
  for (const PinShape& shape : picture.shapes) {
    if (shape.kind != PinShape::Kind::Disc || shape.y >= 132) continue;
    const int pin = (shape.x - 38) / 64 * 8 + (shape.y - 7) / 16;
    (shape.r == 6 ? pins[static_cast<std::size_t>(pin)].strong : pins[static_cast<std::size_t>(pin)].light) =
        shape.colour;
  }
  return pins;
}

constexpr Colour Red = 0x0000FF, LightRed = 0xE0E0FF, Blue = 0xFF0000, LightBlue = 0xFFE0E0;

TEST(PinPicture, DirectionsAndLevels) {
  struct Case {
    std::uint32_t dira, ina;
    int special;  // the pin that differs from the others, or -1
    PinLook specialLook, others;
  } cases[] = {
      {0, 0, -1, {}, {Red, LightRed}},
      {0x00000001, 0x00000001, 0, {Blue, -2}, {Red, LightRed}},
      {0xFFFFFFFF, 0x80000000, 31, {Blue, -2}, {Blue, LightBlue}},
      {0x80000000, 0, 31, {Blue, LightBlue}, {Red, LightRed}},
  };
  for (const Case& c : cases) {
    const auto pins = Pins(PinPictureFor(c.dira, c.ina, 244, 156));
    for (int i = 0; i < 32; ++i) {
      const PinLook& want = i == c.special ? c.specialLook : c.others;
      EXPECT_EQ(pins[static_cast<std::size_t>(i)].strong, want.strong) << "pin " << i << " dira " << c.dira;
      EXPECT_EQ(pins[static_cast<std::size_t>(i)].light, want.light) << "pin " << i << " ina " << c.ina;
    }
  }
  // Bits 8 to 15 high, DIRA 0: the second column full red discs.
  const auto pins = Pins(PinPictureFor(0, 0x0000FF00, 244, 156));
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(pins[static_cast<std::size_t>(i)].light, i >= 8 && i < 16 ? -2 : LightRed);
}

TEST(PinPicture, LabelsPlacesAndLegend) {
  const PinPicture picture = PinPictureFor(0, 0, 300, 200);
  EXPECT_EQ(picture.width, 244);
  EXPECT_EQ(picture.height, 156);
  const PinShape& background = picture.shapes.front();
  EXPECT_EQ(background.kind, PinShape::Kind::FillRect);
  EXPECT_EQ(background.width, 300);  // the window's inner area; the picture clips it
  EXPECT_EQ(background.height, 200);
  EXPECT_EQ(background.colour, 0xFFFFFF);

  std::vector<std::tuple<int, int, std::string>> texts;
  std::vector<std::tuple<int, int, int, Colour>> legend;
  const PinShape* line = nullptr;
  for (const PinShape& shape : picture.shapes) {
    if (shape.kind == PinShape::Kind::Text) texts.emplace_back(shape.x, shape.y, shape.text);
    if (shape.kind == PinShape::Kind::Disc && shape.y >= 132)
      legend.emplace_back(shape.x, shape.y, shape.r, shape.colour);
    if (shape.kind == PinShape::Kind::Line) line = &shape;
  }
  ASSERT_EQ(texts.size(), 36u);
  EXPECT_EQ(texts[0], std::make_tuple(2, 0, std::string("P0")));
  EXPECT_EQ(texts[7], std::make_tuple(2, 112, std::string("P7")));
  EXPECT_EQ(texts[8], std::make_tuple(66, 0, std::string("P8")));
  EXPECT_EQ(texts[31], std::make_tuple(194, 112, std::string("P31")));
  EXPECT_EQ(texts[32], std::make_tuple(2, 135, std::string("Input: L")));
  EXPECT_EQ(texts[33], std::make_tuple(74, 135, std::string("H")));
  EXPECT_EQ(texts[34], std::make_tuple(118, 135, std::string("Output: L")));
  EXPECT_EQ(texts[35], std::make_tuple(200, 135, std::string("H")));
  const std::vector<std::tuple<int, int, int, Colour>> wantLegend = {
      {62, 144, 6, LightRed}, {94, 144, 6, Red}, {188, 144, 6, LightBlue}, {220, 144, 6, Blue}};
  EXPECT_EQ(legend, wantLegend);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::make_tuple(line->x, line->y, line->x2, line->y2), std::make_tuple(0, 132, 300, 132));
  for (const PinShape& shape : picture.shapes)
    if (shape.kind == PinShape::Kind::Disc && shape.text.empty() && shape.y < 132) {
      EXPECT_EQ((shape.x - 38) % 64, 0);
      EXPECT_EQ((shape.y - 7) % 16, 0);
    }
}

class PinViewerTest : public ViewerTest {};

TEST_F(PinViewerTest, OpensAt244By156AndReplacesTheAboutScreen) {
  s.shell.aboutShown = true;
  windows.Open(PinViewer);
  windows.SetTitle(PinViewer, "About VIRK...");
  s.debugger.mirror.cogImage[DiraAddress] = 1;
  s.debugger.mirror.cogImage[InaAddress] = 1;
  CommandPinViewer(s);
  EXPECT_FALSE(s.shell.aboutShown);
  const auto& w = windows.windows[PinViewer];
  EXPECT_EQ(w.title, "Pin Viewer");
  EXPECT_EQ(w.geometry.innerWidth, 244);
  EXPECT_EQ(w.geometry.innerHeight, 156);
  EXPECT_EQ(w.geometry.left, 635);
  EXPECT_EQ(w.geometry.top, 270);
  EXPECT_FALSE(w.topmost);
  const auto pins = Pins(s.viewers.pins.Picture());
  EXPECT_EQ(pins[0].strong, Blue);
  EXPECT_EQ(pins[0].light, -2);
}

TEST_F(PinViewerTest, PlaceFromTheSettingsAndTopmost) {
  struct Case {
    int pinLeft, pinTop, left, top;
  } cases[] = {
      {100, 50, 100, 50}, {0, 50, 0, 50}, {635, 270, 635, 270}, {-5, 50, 0, 50}, {2000, 900, 1036, 868}};
  // A 1280 x 994 screen under a 30-pixel panel: the window stays on it whole.
  windows.availableArea = ScreenArea{0, 30, 1280, 994};
  s.ui.SetChecked(CmdViewersOnTop, true);
  for (const Case& c : cases) {
    s.shell.pinLeft = c.pinLeft;
    s.shell.pinTop = c.pinTop;
    CommandPinViewer(s);
    EXPECT_EQ(windows.windows[PinViewer].geometry.left, c.left);
    EXPECT_EQ(windows.windows[PinViewer].geometry.top, c.top);
    EXPECT_TRUE(windows.windows[PinViewer].topmost);
  }
}

TEST_F(PinViewerTest, DrawsTheGivenInaAndIgnoresTheAboutFlag) {
  DrawPins(s, 0);
  EXPECT_EQ(s.viewers.pins.Picture().width, 0) << "closed: nothing drawn";
  CommandPinViewer(s);
  s.shell.aboutShown = true;
  DrawPins(s, 0xFFFFFFFF);
  EXPECT_EQ(s.viewers.pins.Picture().ina, 0xFFFFFFFFu);
  for (const PinLook& pin : Pins(s.viewers.pins.Picture())) EXPECT_EQ(pin.light, -2);
  windows.Resize(PinViewer, 400, 300);
  DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
  EXPECT_EQ(s.viewers.pins.Picture().width, 244) << "a larger window does not enlarge the picture";
  EXPECT_EQ(s.viewers.pins.Picture().shapes.front().width, 400);
}

}  // namespace
}  // namespace virk::test
