#include "monitors/monitor_enum.h"

#include <utility>

namespace vantrel {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MonitorHandles().push_back(monitor);
  return TRUE;
}

// A zero-filled record from LocalAlloc, released when it goes out of scope.
template <typename T>
class LocalRecord {
 public:
  LocalRecord() : record_(static_cast<T*>(LocalAlloc(LPTR, sizeof(T)))) {}
  ~LocalRecord() {
    if (record_) LocalFree(record_);
  }
  LocalRecord(const LocalRecord&) = delete;
  LocalRecord& operator=(const LocalRecord&) = delete;
  T* get() const { return record_; }

 private:
  T* record_;
};

std::optional<std::vector<MonitorMode>>& TestMonitors() {
  static std::optional<std::vector<MonitorMode>> monitors;
  return monitors;
}

}  // namespace

void SetMonitorsForTesting(std::optional<std::vector<MonitorMode>> monitors) {
  TestMonitors() = std::move(monitors);
}

std::vector<HMONITOR>& MonitorHandles() {
  static std::vector<HMONITOR> handles;
  return handles;
}

int CountMonitors() {
  MonitorHandles().clear();
  if (const auto& test = TestMonitors()) {
    MonitorHandles().resize(test->size(), nullptr);
    return static_cast<int>(test->size());
  }
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, 0);
  return static_cast<int>(MonitorHandles().size());
}

MonitorMode QueryMonitorMode(int deviceOrdinal) {
  MonitorMode mode;
  if (deviceOrdinal < 0) return mode;
  if (const auto& test = TestMonitors()) {
    const auto ordinal = static_cast<size_t>(deviceOrdinal);
    return ordinal < test->size() ? (*test)[ordinal] : mode;
  }
  LocalRecord<DISPLAY_DEVICEW> device;
  if (!device.get()) return mode;
  device.get()->cb = sizeof(DISPLAY_DEVICEW);
  if (!EnumDisplayDevicesW(nullptr, static_cast<DWORD>(deviceOrdinal), device.get(),
                           EDD_GET_DEVICE_INTERFACE_NAME)) {
    return mode;
  }
  LocalRecord<DEVMODEW> devmode;
  if (!devmode.get()) return mode;
  devmode.get()->dmSize = sizeof(DEVMODEW);
  if (!EnumDisplaySettingsW(device.get()->DeviceName, ENUM_CURRENT_SETTINGS, devmode.get())) {
    return mode;
  }
  mode.bitsPerPixel = static_cast<std::int32_t>(devmode.get()->dmBitsPerPel);
  mode.width = static_cast<std::int32_t>(devmode.get()->dmPelsWidth);
  mode.height = static_cast<std::int32_t>(devmode.get()->dmPelsHeight);
  mode.refreshRate = static_cast<std::int32_t>(devmode.get()->dmDisplayFrequency);
  return mode;
}

}  // namespace vantrel
