#pragma once
// Monitors as a studio may arrange them, for the tests of where windows and
// message boxes go; the primary one at 0,0. Also prints a rectangle in a
// failed expectation.

#include <ostream>

#include "ui/message_placement.h"

namespace vantrel::ui {

inline void PrintTo(const DesktopRect& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace test_monitors {

inline constexpr DesktopRect kPrimary{0, 0, 1920, 1080};
inline constexpr DesktopRect kRight{1920, 0, 3200, 1024};
inline constexpr DesktopRect kLeft{-1280, 56, 0, 1080};
inline constexpr DesktopRect kAbove{0, -1440, 2560, 0};

}  // namespace test_monitors
}  // namespace vantrel::ui
