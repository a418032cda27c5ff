#include "app/application.h"

namespace vantrel {

Application::Application() {
  clock_.onCreated = [this] { OnClockCreated(); };
  clock_.onTick = [this](clock_form::Timer timer) { OnClockTick(timer); };
}

void Application::Run() {
  if (!clock_.Create(nullptr)) return;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Application::OnClockCreated() {}

void Application::OnClockTick(clock_form::Timer) {}

}  // namespace vantrel
