#include "app/single_instance.h"

#include <tlhelp32.h>

#include <string>

#include "ui/message_box_win.h"
#include "ui/owned.h"
#include "ui/toolkit.h"

// The process walk uses the ANSI record and functions, whatever UNICODE says.
#undef PROCESSENTRY32
#undef Process32First
#undef Process32Next

namespace vantrel {
namespace {

static_assert(sizeof(PROCESSENTRY32) == (sizeof(void*) == 4 ? 296 : 304));

constexpr DWORD kWindowSearchMs = 100;

// The file name of this process's executable, without the folder.
std::wstring OwnExeName() {
  const std::wstring path = ui::ExecutablePath();
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// szExeFile is in the ANSI code page.
bool SameFileName(const char* ansi, std::wstring_view name) {
  wchar_t wide[MAX_PATH] = {};
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, MAX_PATH);
  if (length <= 0) return false;
  return CompareStringOrdinal(wide, length - 1, name.data(), static_cast<int>(name.size()), TRUE) ==
         CSTR_EQUAL;
}

// The id of the first process in the snapshot running `exeName`, other than `skippedProcessId`,
// or 0.
DWORD FindProcess(std::wstring_view exeName, DWORD skippedProcessId) {
  const ui::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.Get(), &entry); more;
       more = Process32Next(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID != skippedProcessId && SameFileName(entry.szExeFile, exeName)) {
      return entry.th32ProcessID;
    }
  }
  return 0;
}

struct OwnedSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK MatchOwned(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<OwnedSearch*>(context);
  if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

bool ClaimInstanceMarker(std::string_view markerName) {
  const std::string name(markerName);
  // Creating the event and learning whether it already existed is one call,
  // so two copies starting together cannot both miss each other.
  ui::UniqueHandle marker(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  if (!marker) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
  // The handle stays open until the process ends: it is what marks this copy.
  marker.Release();
  return true;
}

void SingleInstanceGuard(std::string_view markerName, std::string_view noticeText,
                         UINT noticeStyle) {
  if (ClaimInstanceMarker(markerName)) return;
  // The running copy's clock may be on air: where there is another monitor,
  // the notice goes to the one its settings window is on, else off the clock's.
  HWND running = FindRunningInstanceWindow();
  ui::ShowMessageOffAir(nullptr, running, running ? FindOwnedWindow(running) : nullptr, noticeText,
                        "友情提醒:", noticeStyle);
  if (running) BringWindowForward(running);
  ExitProcess(0);
}

HWND FindOwnedWindow(HWND owner) {
  OwnedSearch search{owner, nullptr};
  EnumWindows(&MatchOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindRunningInstanceWindow(std::wstring_view exeName, DWORD skippedProcessId) {
  const DWORD processId = FindProcess(exeName, skippedProcessId);
  if (processId == 0) return nullptr;

  const DWORD start = GetTickCount();
  HWND window = nullptr;
  for (;;) {
    if (GetTickCount() - start >= kWindowSearchMs) return nullptr;
    window = FindWindowExA(nullptr, window, nullptr, nullptr);
    if (!window) return nullptr;
    if (!IsWindowVisible(window)) continue;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId && !GetParent(window)) return window;
    ui::ProcessPendingEvents();
  }
}

// The snapshot may list this copy before the running one: it is skipped, or the search would look
// among this copy's own windows and bring nothing forward.
HWND FindRunningInstanceWindow() {
  return FindRunningInstanceWindow(OwnExeName(), GetCurrentProcessId());
}

void BringWindowForward(HWND window) {
  if (!IsWindowVisible(window)) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  }
  if (IsIconic(window)) OpenIcon(window);
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  AttachThreadInput(thread, GetCurrentThreadId(), TRUE);
  SetActiveWindow(window);
  AttachThreadInput(thread, GetCurrentThreadId(), FALSE);
}

}  // namespace vantrel
