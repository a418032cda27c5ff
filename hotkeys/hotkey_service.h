#pragma once
// System-wide hotkeys owned by a window. Registering a hotkey registers the key
// combination with the system and records its id and action in a table attached
// to the window as the property "HOTKEYLIST". While the window has a table, its
// window procedure is subclassed by HotkeyWindowProc, which turns each WM_HOTKEY
// into a call of the matching action and hands every other message on. When
// the window is destroyed its hotkeys are unregistered and the table freed.

#include <windows.h>

namespace vantrel {

// What a hotkey does: a plain function and the context it is called with. The
// table lives in zero-filled LocalAlloc memory, so the action must be trivially
// copyable.
struct HotkeyAction {
  void (*run)(void* context);
  void* context;
};

struct HotkeyEntry {
  HWND window;  // the window the hotkey was registered for
  int id;       // the id given to RegisterHotKey, never 0
  HotkeyAction action;
};

struct HotkeyTable {
  int count;             // entries in use
  WNDPROC previousProc;  // the window's procedure from before subclassing
  HotkeyEntry* entries;  // registration order, contiguous
};

// The window property that holds a window's HotkeyTable.
inline constexpr char kHotkeyTableProperty[] = "HOTKEYLIST";

// Registers modifiers + virtualKey system-wide for `window` under `id`,
// replacing an earlier registration of the same id on that window. False for
// id 0, when the system refuses the combination, or when memory runs out; in
// each case the id ends up unregistered.
bool RegisterGlobalHotkey(HWND window, UINT modifiers, UINT virtualKey, HotkeyAction action,
                          int id);

// Unregisters `id` on `window`; false for id 0, an id without an entry, or when
// UnregisterHotKey fails. Removing the last entry gives the window its own
// procedure back and removes the table.
bool UnregisterGlobalHotkey(HWND window, int id);

// The procedure put in front of a window's own while it has hotkeys.
LRESULT CALLBACK HotkeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The allocator for the table and its entries and the function that frees
// them; tests swap them to run out of memory on purpose or to count blocks.
// nullptr restores LocalAlloc and LocalFree.
using HotkeyAllocator = HLOCAL(WINAPI*)(UINT flags, SIZE_T bytes);
using HotkeyFreer = HLOCAL(WINAPI*)(HLOCAL block);
void SetHotkeyAllocator(HotkeyAllocator allocator, HotkeyFreer freer = nullptr);

}  // namespace vantrel
