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
