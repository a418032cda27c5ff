#include "hotkeys/hotkey_service.h"

#include <cstdint>
#include <cstring>

#include "ui/debug_report.h"

namespace vantrel {
namespace {

HotkeyAllocator allocator = &LocalAlloc;
HotkeyFreer freer = &LocalFree;

HotkeyTable* TableOf(HWND window) {
  return static_cast<HotkeyTable*>(GetPropA(window, kHotkeyTableProperty));
}

// The W call keeps a Unicode window Unicode (the A call would make it ANSI).
void InstallProc(HWND window, WNDPROC proc) {
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

// Gives the window its own procedure back and drops the table and its entries.
void RemoveTable(HWND window, HotkeyTable* table) {
  if (table->polling) KillTimer(window, kHotkeyPollTimerId);
  if (table->previousProc) InstallProc(window, table->previousProc);
  if (table->entries) freer(table->entries);
  freer(table);
  RemovePropA(window, kHotkeyTableProperty);
}

bool KeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// Whether the key and every modifier of the combination are down now.
bool CombinationDown(const HotkeyEntry& entry) {
  if (!KeyDown(static_cast<int>(entry.virtualKey))) return false;
  if ((entry.modifiers & MOD_ALT) && !KeyDown(VK_MENU)) return false;
  if ((entry.modifiers & MOD_CONTROL) && !KeyDown(VK_CONTROL)) return false;
  if ((entry.modifiers & MOD_SHIFT) && !KeyDown(VK_SHIFT)) return false;
  if ((entry.modifiers & MOD_WIN) && !KeyDown(VK_LWIN) && !KeyDown(VK_RWIN)) return false;
  return true;
}

// Starts the poll of held combinations, unless it runs. Without it a held
// combination is re-armed by its next message that finds the keys released.
void WatchHeldKeys(HWND window, HotkeyTable* table) {
  if (table->polling) return;
  if (SetTimer(window, kHotkeyPollTimerId, kHotkeyPollMs, nullptr)) {
    table->polling = true;
  } else {
    ui::ReportFailedCall(L"SetTimer");
  }
}

// One poll: released combinations are re-armed; the timer stops when none is
// held any more.
void PollHeldKeys(HWND window, HotkeyTable* table) {
  bool anyHeld = false;
  for (int i = 0; i < table->count; ++i) {
    HotkeyPress& press = table->entries[i].press;
    if (!press.Held()) continue;
    press.OnPoll(CombinationDown(table->entries[i]));
    anyHeld = anyHeld || press.Held();
  }
  if (!anyHeld) {
    KillTimer(window, kHotkeyPollTimerId);
    table->polling = false;
  }
}

}  // namespace

void SetHotkeyAllocator(HotkeyAllocator replacement, HotkeyFreer freeing) {
  allocator = replacement ? replacement : &LocalAlloc;
  freer = freeing ? freeing : &LocalFree;
}

bool RegisterGlobalHotkey(HWND window, UINT modifiers, UINT virtualKey, HotkeyAction action,
                          int id) {
  if (id == 0) return false;
  UnregisterGlobalHotkey(window, id);
  // MOD_NOREPEAT: no message for the keyboard's repeats, where the system
  // honours it (Windows 7 and later). A system that does not know the flag
  // may refuse it; the repeat guard works without it.
  modifiers &= ~static_cast<UINT>(MOD_NOREPEAT);
  bool registered = RegisterHotKey(window, id, modifiers | MOD_NOREPEAT, virtualKey) != FALSE;
  if (!registered && GetLastError() != ERROR_HOTKEY_ALREADY_REGISTERED) {
    registered = RegisterHotKey(window, id, modifiers, virtualKey) != FALSE;
  }
  if (!registered) {
    ui::ReportFailedCall(L"RegisterHotKey");  // most often: another program holds it
    return false;
  }

  // From here on every failure takes the new system registration back, so
  // that the system and the table agree.
  HotkeyTable* table = TableOf(window);
  if (!table) {
    table = static_cast<HotkeyTable*>(allocator(LPTR, sizeof(HotkeyTable)));
    if (!table) {
      UnregisterHotKey(window, id);
      return false;
    }
    if (!SetPropA(window, kHotkeyTableProperty, table)) {
      freer(table);
      UnregisterHotKey(window, id);
      return false;
    }
  }

  if (!table->previousProc) {
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotkeyWindowProc));
    if (previous == 0 && GetLastError() != 0) {
      if (table->count == 0) RemoveTable(window, table);
      UnregisterHotKey(window, id);
      return false;
    }
    table->previousProc = reinterpret_cast<WNDPROC>(previous);
  }

  const size_t count = static_cast<size_t>(table->count);
  auto* entries = static_cast<HotkeyEntry*>(allocator(LPTR, (count + 1) * sizeof(HotkeyEntry)));
  if (!entries) {
    // A table without entries would keep the window subclassed for good.
    if (table->count == 0) RemoveTable(window, table);
    UnregisterHotKey(window, id);
    return false;
  }
  if (table->entries) {
    std::memcpy(entries, table->entries, count * sizeof(HotkeyEntry));
    freer(table->entries);
  }
  entries[count] = HotkeyEntry{window, id, action, modifiers, virtualKey, HotkeyPress{}};
  table->entries = entries;
  table->count += 1;
  return true;
}

bool UnregisterGlobalHotkey(HWND window, int id) {
  if (id == 0) return false;
  HotkeyTable* table = TableOf(window);
  if (!table || !table->entries) return false;

  int found = -1;
  for (int i = 0; i < table->count; ++i) {
    if (table->entries[i].id == id) {
      found = i;
      break;
    }
  }
  if (found < 0) return false;

  const bool result = UnregisterHotKey(window, id) != FALSE;
  if (table->count == 1) {
    RemoveTable(window, table);
    return result;
  }
  const size_t later = static_cast<size_t>(table->count - found - 1);
  std::memmove(&table->entries[found], &table->entries[found + 1], later * sizeof(HotkeyEntry));
  table->entries[table->count - 1] = HotkeyEntry{};
  table->count -= 1;
  return result;
}

LRESULT CALLBACK HotkeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HotkeyTable* table = TableOf(window);
  // Only reachable through a procedure chain that outlived the table.
  if (!table) return DefWindowProcW(window, message, wParam, lParam);

  if (message == WM_HOTKEY) {
    const int id = static_cast<int>(wParam);
    for (int i = 0; i < table->count; ++i) {
      HotkeyEntry& entry = table->entries[i];
      if (entry.id != id) continue;
      // A repeat of a held combination does nothing.
      const bool press = entry.press.OnMessage(static_cast<std::uint32_t>(GetMessageTime()),
                                               CombinationDown(entry));
      WatchHeldKeys(window, table);
      if (!press) return 0;
      // The action may register or unregister hotkeys, or destroy the window:
      // take a copy and touch the table no more.
      const HotkeyAction action = entry.action;
      if (action.run) action.run(action.context);
      return 0;
    }
  }
  if (message == WM_TIMER && wParam == kHotkeyPollTimerId) {
    PollHeldKeys(window, table);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    // The window's last message: its hotkeys and their table go with it.
    const WNDPROC previous = table->previousProc;
    for (int i = 0; i < table->count; ++i) UnregisterHotKey(window, table->entries[i].id);
    RemoveTable(window, table);
    return CallWindowProcW(previous, window, message, wParam, lParam);
  }
  return CallWindowProcW(table->previousProc, window, message, wParam, lParam);
}

}  // namespace vantrel
