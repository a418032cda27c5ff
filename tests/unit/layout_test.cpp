#include "clock/layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel {
namespace {

struct Figures {
  int monitor_width, monitor_height, text_margin, digit_margin, font_size;
  int points, tops[3], caption_lefts[3], readout_left, width, height;
};

TEST(ComputeClockLayoutTest, Figures) {
  const Figures cases[] = {
      // The defaults on a full-HD monitor.
      {1920, 1080, 10, 30, 300, 64, {216, 432, 648}, {384, 384, 384}, 960, 960, 216},
      {1920, 1080, 10, 30, 200, 96, {216, 432, 648}, {384, 384, 384}, 960, 960, 216},
      {1920, 1080, 10, 30, 400, 48, {216, 432, 648}, {384, 384, 384}, 960, 960, 216},
      {1920, 1080, 0, 30, 300, 64, {216, 432, 648}, {0, 0, 0}, 960, 960, 216},
      {1920, 1080, 20, 40, 300, 64, {216, 432, 648}, {768, 768, 768}, 1280, 960, 216},
      {1920, 1080, 10, 20, 300, 64, {216, 432, 648}, {384, 384, 384}, 640, 960, 216},
      {1366, 768, 10, 30, 300, 45, {153, 307, 460}, {273, 273, 273}, 683, 683, 153},
      {1280, 1024, 5, 25, 350, 36, {204, 409, 614}, {128, 128, 128}, 533, 640, 204},
      {1024, 768, 13, 33, 210, 48, {153, 307, 460}, {266, 266, 266}, 563, 512, 153},
      // Row 1 and rows 2-3 evaluate the caption left in different orders; these pairs are where
      // the two orders part by a pixel.
      {1800, 1200, 14, 30, 300, 60, {240, 480, 720}, {503, 504, 504}, 900, 900, 240},
      {1800, 1200, 7, 30, 300, 60, {240, 480, 720}, {251, 252, 252}, 900, 900, 240},
      {1650, 1050, 7, 30, 300, 55, {210, 420, 630}, {230, 231, 231}, 825, 825, 210},
      {225, 100, 14, 30, 300, 7, {20, 40, 60}, {62, 63, 63}, 112, 112, 20},
      // No monitor.
      {0, 0, 10, 30, 300, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
      // A missing font size, and a negative one.
      {1920, 1080, 10, 30, 0, 0, {216, 432, 648}, {384, 384, 384}, 960, 960, 216},
      {0, 0, 10, 30, 0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
      {1920, 1080, 10, 30, -300, -64, {216, 432, 648}, {384, 384, 384}, 960, 960, 216},
      // Margins outside the slider ranges are applied as computed.
      {1920, 1080, -5, -10, 300, 64, {216, 432, 648}, {-192, -192, -192}, -320, 960, 216},
      {1920, 1080, 100, 100, 300, 64, {216, 432, 648}, {3840, 3840, 3840}, 3200, 960, 216},
  };
  for (const Figures& f : cases) {
    SCOPED_TRACE(testing::Message()
                 << f.monitor_width << "x" << f.monitor_height << " text " << f.text_margin
                 << " digit " << f.digit_margin << " font " << f.font_size);
    const ClockLayout layout = ComputeClockLayout(f.monitor_width, f.monitor_height, -1920, 37,
                                                  f.text_margin, f.digit_margin, f.font_size);
    EXPECT_EQ(layout.windowLeft, -1920);
    EXPECT_EQ(layout.windowTop, 37);
    EXPECT_EQ(layout.windowWidth, f.monitor_width);
    EXPECT_EQ(layout.windowHeight, f.monitor_height);
    EXPECT_EQ(layout.fontPoints, f.points);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(layout.Label(InRow(ClockControl::BeijingCaption, row)),
                (LabelPlacement{f.caption_lefts[row], f.tops[row], f.width, f.height}))
          << "caption of row " << row + 1;
      EXPECT_EQ(layout.Label(InRow(ClockControl::BeijingReadout, row)),
                (LabelPlacement{f.readout_left, f.tops[row], f.width, f.height}))
          << "read-out of row " << row + 1;
    }
  }
}

TEST(ComputeClockLayoutTest, FiguresBeyondIntSaturate) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const ClockLayout big = ComputeClockLayout(kMax, kMax, kMin, kMax, kMax, kMin, 1);
  EXPECT_EQ(big.windowLeft, kMin);
  EXPECT_EQ(big.windowTop, kMax);
  EXPECT_EQ(big.fontPoints, kMax);
  EXPECT_EQ(big.Label(ClockControl::BeijingCaption).left, kMax);
  EXPECT_EQ(big.Label(ClockControl::EndCaption).left, kMax);
  EXPECT_EQ(big.Label(ClockControl::StartReadout).left, kMin);
  EXPECT_EQ(big.Label(ClockControl::EndReadout).top, 1288490188);
  EXPECT_EQ(big.Label(ClockControl::BeijingReadout).top, 429496729);
  EXPECT_EQ(big.Label(ClockControl::BeijingReadout).width, 1073741823);

  const ClockLayout negative = ComputeClockLayout(kMax, 1080, 0, 0, kMin, kMax, -1);
  EXPECT_EQ(negative.fontPoints, kMin);
  EXPECT_EQ(negative.Label(ClockControl::StartCaption).left, kMin);
  EXPECT_EQ(negative.Label(ClockControl::StartReadout).left, kMax);

  // Mid-range margins stay exact rather than saturating.
  const ClockLayout wide = ComputeClockLayout(1920, 1080, 0, 0, 50000000, 0, 300);
  EXPECT_EQ(wide.Label(ClockControl::BeijingCaption).left, 1920000000);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

bool Overlap(const LabelPlacement& a, const LabelPlacement& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(SyncLampPlacementTest, BottomRightCornerAThirdOfTheTextHeight) {
  const ClockLayout layout = ComputeClockLayout(1920, 1080, 0, 0, 10, 30, 300);
  // 64 points are 85 pixels; the lamp a third of that, half of it from the edges.
  EXPECT_EQ(layout.Label(ClockControl::SyncLamp), (LabelPlacement{1878, 1038, 28, 28}));
  EXPECT_EQ(ComputeClockLayout(1920, 1080, 0, 0, 10, 30, 200).Label(ClockControl::SyncLamp),
            (LabelPlacement{1857, 1017, 42, 42}));
  // No monitor, no text: no lamp.
  EXPECT_EQ(ComputeClockLayout(0, 0, 0, 0, 10, 30, 300).Label(ClockControl::SyncLamp),
            (LabelPlacement{0, 0, 0, 0}));
  EXPECT_EQ(ComputeClockLayout(1920, 1080, 0, 0, 10, 30, 0).Label(ClockControl::SyncLamp),
            (LabelPlacement{0, 0, 0, 0}));
  EXPECT_EQ(ComputeClockLayout(1920, 1080, 0, 0, 10, 30, -300).Label(ClockControl::SyncLamp),
            (LabelPlacement{0, 0, 0, 0}));
}

TEST(SyncLampPlacementTest, ClearOfTheRowsInsideTheWindowOnEverySupportedSize) {
  const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
                          {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080},
                          {1920, 1200}, {2560, 1080}, {2560, 1440}, {3440, 1440}, {3840, 1080},
                          {3840, 2160}, {5120, 1440}, {7680, 4320}, {1080, 1920}, {768, 1366},
                          {225, 100}};
  for (const auto& size : sizes) {
    for (int fontSize = 200; fontSize <= 400; fontSize += 25) {
      for (int textMargin : {0, 10, 20}) {
        for (int digitMargin : {20, 30, 40}) {
          const ClockLayout layout =
              ComputeClockLayout(size[0], size[1], 0, 0, textMargin, digitMargin, fontSize);
          const LabelPlacement lamp = layout.Label(ClockControl::SyncLamp);
          SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " font " << fontSize
                                          << " margins " << textMargin << "/" << digitMargin);
          ASSERT_GT(lamp.width, 0);
          EXPECT_EQ(lamp.width, lamp.height);
          EXPECT_LE(lamp.width, layout.fontPoints * 4 / 9);
          EXPECT_GE(lamp.left, 0);
          EXPECT_GE(lamp.top, 0);
          EXPECT_LE(lamp.left + lamp.width, size[0]);
          EXPECT_LE(lamp.top + lamp.height, size[1]);
          for (int label = 0; label < static_cast<int>(ClockControl::SyncLamp); ++label) {
            EXPECT_FALSE(Overlap(lamp, layout.labels[label])) << "label " << label;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

const int kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
                         {1366, 768},  {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080},
                         {1920, 1200}, {2560, 1080}, {2560, 1440}, {3440, 1440}, {3840, 1080},
                         {3840, 2160}, {5120, 1440}, {5760, 1080}, {7680, 1080}, {7680, 4320},
                         {10240, 1080}, {1080, 1920}, {768, 1366},  {225, 100},   {0, 0}};

bool Overlaps(const LabelPlacement& a, const LabelPlacement& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Without the name line the layout is the rows' alone, whatever the window: the same as a
// layout that never heard of the line, with no room and no size for the name.
TEST(NameLineLayoutTest, OffLeavesTheLayoutUnchanged) {
  for (const auto& size : kSizes) {
    for (int fontSize : {-300, 0, 200, 300, 400}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " font " << fontSize);
      const ClockLayout off = ComputeClockLayout(size[0], size[1], 5, 7, 10, 30, fontSize, false);
      EXPECT_EQ(off, ComputeClockLayout(size[0], size[1], 5, 7, 10, 30, fontSize));
      EXPECT_EQ(off.Label(ClockControl::ProgrammeName), (LabelPlacement{0, 0, 0, 0}));
      EXPECT_EQ(off.namePoints, 0);
    }
  }
  // The figures of the full-HD defaults, the lamp's included.
  const ClockLayout hd = ComputeClockLayout(1920, 1080, 0, 0, 10, 30, 300, false);
  EXPECT_EQ(hd.fontPoints, 64);
  EXPECT_EQ(hd.Label(ClockControl::EndReadout), (LabelPlacement{960, 648, 960, 216}));
  EXPECT_EQ(hd.Label(ClockControl::SyncLamp), (LabelPlacement{1878, 1038, 28, 28}));
}

struct NameFigures {
  int width, height, font_size;
  // With the line: the rows' text, tops and box height; the line's box and text.
  int points, tops[3], row_height;
  LabelPlacement name;
  int name_points;
};

TEST(NameLineLayoutTest, Figures) {
  const NameFigures cases[] = {
      // Room under the rows: they stay where they are, the line right under them, as high as
      // the rows have points, up to half a lamp before the lamp.
      {1920, 1080, 300, 64, {216, 432, 648}, 216, {384, 864, 1480, 64}, 32},
      {1920, 1080, 200, 96, {216, 432, 648}, 216, {384, 864, 1452, 96}, 48},
      {1366, 768, 300, 45, {153, 307, 460}, 153, {273, 613, 1053, 45}, 22},
      {3840, 1080, 200, 192, {216, 432, 648}, 216, {768, 864, 2903, 192}, 96},
      // Too little room under the rows: the line takes the bottom, the rows shrink above it.
      // 288 pixels for the line; (1080 - 288 - 216) / 3 = 192 for each row, text 288 * 192 / 216.
      {5760, 1080, 200, 256, {216, 408, 600}, 192, {1152, 792, 4383, 288}, 144},
      {7680, 1080, 200, 284, {216, 376, 536}, 160, {1536, 696, 5892, 384}, 192},
      // The line is held to two fifths of the height: 432 of 1080 pixels, not 512.
      {10240, 1080, 200, 341, {216, 360, 504}, 144, {2048, 648, 7891, 432}, 216},
      // No text to size the line: no line, the rows as without it.
      {1920, 1080, 0, 0, {216, 432, 648}, 216, {0, 0, 0, 0}, 0},
      {1920, 1080, -300, -64, {216, 432, 648}, 216, {0, 0, 0, 0}, 0},
      {0, 0, 300, 0, {0, 0, 0}, 0, {0, 0, 0, 0}, 0},
  };
  for (const NameFigures& f : cases) {
    SCOPED_TRACE(testing::Message() << f.width << "x" << f.height << " font " << f.font_size);
    const ClockLayout on = ComputeClockLayout(f.width, f.height, 0, 0, 10, 30, f.font_size, true);
    EXPECT_EQ(on.fontPoints, f.points);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(on.Label(InRow(ClockControl::BeijingCaption, row)).top, f.tops[row]);
      EXPECT_EQ(on.Label(InRow(ClockControl::BeijingReadout, row)).top, f.tops[row]);
      EXPECT_EQ(on.Label(InRow(ClockControl::BeijingCaption, row)).height, f.row_height);
      EXPECT_EQ(on.Label(InRow(ClockControl::BeijingReadout, row)).height, f.row_height);
    }
    EXPECT_EQ(on.Label(ClockControl::ProgrammeName), f.name);
    EXPECT_EQ(on.namePoints, f.name_points);
  }
}

// On every supported size and setting: the line lies inside the window, under the rows and
// clear of every other label, its text fits its box, and the rows only ever shrink.
TEST(NameLineLayoutTest, UnderTheRowsInsideTheWindowOnEverySupportedSize) {
  for (const auto& size : kSizes) {
    if (size[0] == 0) continue;
    for (int fontSize = 200; fontSize <= 400; fontSize += 25) {
      for (int textMargin : {0, 10, 20}) {
        for (int digitMargin : {20, 30, 40}) {
          SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " font " << fontSize
                                          << " margins " << textMargin << "/" << digitMargin);
          const ClockLayout off = ComputeClockLayout(size[0], size[1], 0, 0, textMargin,
                                                     digitMargin, fontSize, false);
          const ClockLayout on = ComputeClockLayout(size[0], size[1], 0, 0, textMargin,
                                                    digitMargin, fontSize, true);
          const LabelPlacement name = on.Label(ClockControl::ProgrammeName);
          ASSERT_GT(name.height, 0);
          ASSERT_GT(name.width, 0);
          ASSERT_GT(on.namePoints, 0);
          // Text of namePoints is namePoints * 4 / 3 pixels high at 96 dots per inch.
          EXPECT_LE(on.namePoints * 4 / 3, name.height);
          EXPECT_EQ(name.left, off.Label(ClockControl::EndCaption).left);
          EXPECT_GE(name.top, 0);
          EXPECT_LE(name.left + name.width, size[0]);
          EXPECT_LE(name.top + name.height, size[1]);
          const LabelPlacement lowest = on.Label(ClockControl::EndReadout);
          EXPECT_GE(name.top, lowest.top + lowest.height);
          EXPECT_LE(on.fontPoints, off.fontPoints);
          EXPECT_GE(on.fontPoints, off.fontPoints / 2);
          for (int label = 0; label < static_cast<int>(ClockControl::ProgrammeName); ++label) {
            EXPECT_FALSE(Overlaps(name, on.labels[label])) << "label " << label;
          }
          // The rows keep their lefts and widths and only lose height.
          for (int label = 0; label < static_cast<int>(ClockControl::SyncLamp); ++label) {
            EXPECT_LE(on.labels[label].height, off.labels[label].height) << "label " << label;
            EXPECT_EQ(on.labels[label].left, off.labels[label].left) << "label " << label;
            EXPECT_EQ(on.labels[label].width, off.labels[label].width) << "label " << label;
          }
          // The first row keeps its place; the others keep theirs while the line fits below.
          EXPECT_EQ(on.Label(ClockControl::BeijingCaption).top,
                    off.Label(ClockControl::BeijingCaption).top);
          if (on.fontPoints == off.fontPoints) {
            for (int label = 0; label < static_cast<int>(ClockControl::ProgrammeName); ++label) {
              EXPECT_EQ(on.labels[label], off.labels[label]) << "label " << label;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
