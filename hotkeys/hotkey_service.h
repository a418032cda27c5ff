#pragma once
// System-wide hotkeys owned by a window. Registering a hotkey registers the key
// combination with the system and records its id and action in a table attached
// to the window as the property "HOTKEYLIST". While the window has a table, its
// window procedure is subclassed by HotkeyWindowProc, which turns each WM_HOTKEY
// into a call of the matching action and hands every other message on. When
// the window is destroyed its hotkeys are unregistered and the table freed.
//
// A held combination acts once. The combinations are registered with
// MOD_NOREPEAT, and since some systems (Wine among them) send the message
// again for every keyboard repeat all the same, a message of a combination
// that has not been released since its last one does nothing. While a
// combination is held, a short timer of the window polls its keys and re-arms
// it once they are released.

#include <windows.h>

#include "hotkeys/hotkey_press.h"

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
  UINT modifiers;     // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN as registered
  UINT virtualKey;    // the key pressed with them
  HotkeyPress press;  // whether the combination is held since its last press
};

struct HotkeyTable {
  int count;             // entries in use
  WNDPROC previousProc;  // the window's procedure from before subclassing
  HotkeyEntry* entries;  // registration order, contiguous
  bool polling;          // the poll timer of held combinations runs
};

// The window property that holds a window's HotkeyTable.
inline constexpr char kHotkeyTableProperty[] = "HOTKEYLIST";

// The window timer that polls held combinations, and its period. The id lies
// apart from the ids of the window's own timers.
inline constexpr UINT_PTR kHotkeyPollTimerId = 0x484B;
inline constexpr UINT kHotkeyPollMs = 20;

// Registers modifiers + virtualKey system-wide for `window` under `id` (with
// MOD_NOREPEAT added), replacing an earlier registration of the same id on
// that window. False for id 0, when the system refuses the combination, or
// when memory runs out; in each case the id ends up unregistered.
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
