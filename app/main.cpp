// Vantrel: a countdown clock for broadcast studios.

#include <windows.h>

#include <cfloat>

#include "app/application.h"
#include "ui/toolkit.h"

namespace {

// Round to nearest, every floating-point exception masked, and on x87 double
// precision, so that layout and time arithmetic rounds to double at each step.
void ResetFloatingPoint() {
  _fpreset();
  unsigned int ignored = 0;
  _controlfp_s(&ignored, _RC_NEAR, _MCW_RC);
  _controlfp_s(&ignored, _MCW_EM, _MCW_EM);
#if defined(__i386__) || defined(_M_IX86)
  _controlfp_s(&ignored, _PC_53, _MCW_PC);
#endif
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ResetFloatingPoint();
  vantrel::ui::InitializeToolkit();
  vantrel::Application application;
  application.Run();
  // The program has no failure exit: every path ends with 0.
  return 0;
}
