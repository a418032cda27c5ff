// The global hotkey service on real windows: the table behind "HOTKEYLIST",
// subclassing while the table exists, WM_HOTKEY reaching the actions, and a
// held combination acting once.

#include "hotkeys/hotkey_service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Combinations nobody else on the test desktop uses.
constexpr UINT kMods = MOD_CONTROL | MOD_ALT | MOD_SHIFT;
constexpr UINT kKeyA = VK_F7;
constexpr UINT kKeyB = VK_F8;
constexpr UINT kKeyC = VK_F9;
constexpr UINT kKeyD = VK_F10;

// What the window's own procedure saw.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> ownProcSaw;

constexpr UINT kProbeMessage = WM_APP + 7;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HOTKEY || msg == kProbeMessage || (msg == WM_TIMER && wp == kHotkeyPollTimerId)) {
    ownProcSaw.push_back({msg, wp, lp});
    // A result the service must hand back unchanged.
    return static_cast<LRESULT>(wp + 1000);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

const wchar_t kClass[] = L"VantrelHotkeyTestWindow";

HWND MakeWindow() {
  return CreateWindowExW(0, kClass, L"hotkey test", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Actions write their tag into a shared log.
std::vector<int> ran;
void Record(void* tag) { ran.push_back(*static_cast<const int*>(tag)); }
const int kTags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
HotkeyAction Tagged(int tag) { return HotkeyAction{&Record, const_cast<int*>(&kTags[tag])}; }

// Allocation that fails once `allowed` allocations have been made.
int allowed = 0;
HLOCAL WINAPI RationedAlloc(UINT flags, SIZE_T bytes) {
  if (allowed <= 0) return nullptr;
  --allowed;
  return LocalAlloc(flags, bytes);
}

// Blocks handed out and not yet freed.
int liveBlocks = 0;
HLOCAL WINAPI CountedAlloc(UINT flags, SIZE_T bytes) {
  HLOCAL block = LocalAlloc(flags, bytes);
  if (block) ++liveBlocks;
  return block;
}
HLOCAL WINAPI CountedFree(HLOCAL block) {
  --liveBlocks;
  return LocalFree(block);
}

class HotkeyServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &OwnProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
  }

  void SetUp() override {
    ownProcSaw.clear();
    ran.clear();
    window = MakeWindow();
    ASSERT_NE(window, nullptr);
    originalProc = GetWindowLongPtrW(window, GWLP_WNDPROC);
  }

  void TearDown() override {
    ReleaseKeys();
    SetHotkeyAllocator(nullptr);
    for (int id = 1; id <= 9; ++id) UnregisterGlobalHotkey(window, id);
    for (HWND other : others) DestroyWindow(other);
    DestroyWindow(window);
  }

  HotkeyTable* Table() const {
    return static_cast<HotkeyTable*>(GetPropA(window, kHotkeyTableProperty));
  }

  std::vector<int> Ids() const {
    std::vector<int> ids;
    if (const HotkeyTable* table = Table()) {
      for (int i = 0; i < table->count; ++i) ids.push_back(table->entries[i].id);
    }
    return ids;
  }

  bool Subclassed() const {
    return GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&HotkeyWindowProc);
  }

  // Back to the state before any registration: own procedure, no table.
  void ExpectPristine() const {
    EXPECT_EQ(Table(), nullptr);
    EXPECT_EQ(GetPropA(window, kHotkeyTableProperty), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), originalProc);
    EXPECT_TRUE(IsWindowUnicode(window));
  }

  // Whether the system still holds the combination for someone: another
  // window can take it only when it is free.
  bool CombinationFree(UINT key) {
    HWND other = MakeWindow();
    others.push_back(other);
    const bool free = RegisterHotKey(other, 99, kMods, key) != FALSE;
    if (free) UnregisterHotKey(other, 99);
    return free;
  }

  HWND OtherOwning(UINT key) {
    HWND other = MakeWindow();
    others.push_back(other);
    EXPECT_TRUE(RegisterHotKey(other, 98, kMods, key));
    return other;
  }

  LRESULT Hotkey(int id) { return SendMessageW(window, WM_HOTKEY, static_cast<WPARAM>(id), 0); }

  // Keyboard input as the system gets it from a keyboard: the modifiers of
  // kMods and `key`, pressed or released. A key pressed again without a
  // release in between is what the keyboard's repeat sends.
  static void Keys(std::initializer_list<UINT> keys, bool down) {
    std::vector<INPUT> inputs;
    for (UINT key : keys) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = static_cast<WORD>(key);
      input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
      inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }
  static void PressCombination(UINT key) { Keys({VK_CONTROL, VK_MENU, VK_SHIFT, key}, true); }
  static void ReleaseKeys() { Keys({kKeyA, kKeyB, VK_SHIFT, VK_MENU, VK_CONTROL}, false); }

  // Runs the thread's messages until `done` holds (at most five seconds) and
  // counts the WM_HOTKEY messages among them.
  template <typename Done>
  bool PumpUntil(Done done) {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (!done()) {
      if (GetTickCount64() > deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_HOTKEY) ++hotkeyMessages;
        DispatchMessageW(&msg);
      }
    }
    return true;
  }
  // Runs the messages that have arrived, and those that follow within a few
  // poll periods of the service.
  void PumpPending() {
    const ULONGLONG until = GetTickCount64() + 5 * kHotkeyPollMs;
    PumpUntil([&] { return GetTickCount64() > until; });
  }

  bool EntryHeld(int id) const {
    if (const HotkeyTable* table = Table()) {
      for (int i = 0; i < table->count; ++i) {
        if (table->entries[i].id == id) return table->entries[i].press.Held();
      }
    }
    return false;
  }
  bool Polling() const { return Table() && Table()->polling; }

  int hotkeyMessages = 0;

  HWND window = nullptr;
  LONG_PTR originalProc = 0;
  std::vector<HWND> others;
};

TEST_F(HotkeyServiceTest, IdZeroIsRefusedByBothOperations) {
  EXPECT_FALSE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 0));
  EXPECT_FALSE(UnregisterGlobalHotkey(window, 0));
  ExpectPristine();
  EXPECT_TRUE(CombinationFree(kKeyA));
}

TEST_F(HotkeyServiceTest, FirstRegistrationSubclassesAndRecordsTheEntry) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(4), 4));
  const HotkeyTable* table = Table();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 1);
  EXPECT_EQ(table->entries[0].window, window);
  EXPECT_EQ(table->entries[0].id, 4);
  EXPECT_EQ(table->entries[0].action.run, &Record);
  EXPECT_EQ(table->entries[0].action.context, &kTags[4]);
  EXPECT_NE(table->previousProc, nullptr);
  EXPECT_TRUE(Subclassed());
  EXPECT_FALSE(CombinationFree(kKeyA));
}

TEST_F(HotkeyServiceTest, RegisteringAnIdAgainReplacesKeysAndAction) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 2));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(5), 2));
  EXPECT_EQ(Ids(), std::vector<int>{2});
  EXPECT_TRUE(CombinationFree(kKeyA));
  EXPECT_FALSE(CombinationFree(kKeyB));
  EXPECT_EQ(Hotkey(2), 0);
  EXPECT_EQ(ran, std::vector<int>{5});
  EXPECT_TRUE(Subclassed());
}

TEST_F(HotkeyServiceTest, RemovingTheMiddleOfThreeKeepsOrderAndSubclassing) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(2), 2));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyC, Tagged(3), 3));
  EXPECT_TRUE(UnregisterGlobalHotkey(window, 2));

  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
  const HotkeyTable* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->entries[1].action.context, &kTags[3]);
  // The array keeps its length; the freed slot is cleared.
  EXPECT_EQ(table->entries[2].window, nullptr);
  EXPECT_EQ(table->entries[2].id, 0);
  EXPECT_EQ(table->entries[2].action.run, nullptr);
  EXPECT_TRUE(Subclassed());
  EXPECT_TRUE(CombinationFree(kKeyB));
  EXPECT_FALSE(CombinationFree(kKeyA));
  EXPECT_FALSE(CombinationFree(kKeyC));

  Hotkey(1);
  Hotkey(2);
  Hotkey(3);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  ASSERT_EQ(ownProcSaw.size(), 1u);
  EXPECT_EQ(ownProcSaw[0].wParam, 2u);
}

TEST_F(HotkeyServiceTest, RemovingTheLastEntryRestoresTheProcedureAndDropsTheProperty) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(2), 2));
  EXPECT_TRUE(UnregisterGlobalHotkey(window, 1));
  EXPECT_TRUE(Subclassed());
  EXPECT_TRUE(UnregisterGlobalHotkey(window, 2));
  ExpectPristine();
  EXPECT_TRUE(CombinationFree(kKeyA));
  EXPECT_TRUE(CombinationFree(kKeyB));

  // Nothing of the service is left in the way.
  EXPECT_EQ(Hotkey(2), 1002);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(UnregisterGlobalHotkey(window, 2));

  // A new first registration subclasses again.
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyC, Tagged(3), 3));
  EXPECT_TRUE(Subclassed());
  Hotkey(3);
  EXPECT_EQ(ran, std::vector<int>{3});
}

TEST_F(HotkeyServiceTest, UnregisteringAnUnknownIdChangesNothing) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  EXPECT_FALSE(UnregisterGlobalHotkey(window, 5));
  EXPECT_FALSE(UnregisterGlobalHotkey(window, -1));
  EXPECT_EQ(Ids(), std::vector<int>{1});
  EXPECT_TRUE(Subclassed());
  EXPECT_FALSE(CombinationFree(kKeyA));
}

TEST_F(HotkeyServiceTest, MessagesWithoutAnEntryReachTheWindowsOwnProcedure) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  EXPECT_EQ(Hotkey(7), 1007);
  EXPECT_EQ(SendMessageW(window, kProbeMessage, 40, 41), 1040);
  EXPECT_TRUE(ran.empty());
  ASSERT_EQ(ownProcSaw.size(), 2u);
  EXPECT_EQ(ownProcSaw[0].message, static_cast<UINT>(WM_HOTKEY));
  EXPECT_EQ(ownProcSaw[0].wParam, 7u);
  EXPECT_EQ(ownProcSaw[1].message, kProbeMessage);
  EXPECT_EQ(ownProcSaw[1].wParam, 40u);
  EXPECT_EQ(ownProcSaw[1].lParam, 41);
}

TEST_F(HotkeyServiceTest, HotkeyMessagesRunTheMatchingActionOnly) {
  for (int id = 1; id <= 4; ++id) {
    const UINT keys[] = {kKeyA, kKeyB, kKeyC, kKeyD};
    ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, keys[id - 1], Tagged(id + 4), id));
  }
  EXPECT_EQ(Hotkey(3), 0);
  EXPECT_EQ(Hotkey(1), 0);
  EXPECT_EQ(ran, (std::vector<int>{7, 5}));
  EXPECT_TRUE(ownProcSaw.empty());

  // Posted, as the system delivers them.
  PostMessageW(window, WM_HOTKEY, 4, MAKELPARAM(kMods, kKeyD));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(ran, (std::vector<int>{7, 5, 8}));
}

HWND unregisterFrom = nullptr;
void UnregisterItself(void* id) {
  UnregisterGlobalHotkey(unregisterFrom, *static_cast<const int*>(id));
  ran.push_back(-1);
}

TEST_F(HotkeyServiceTest, AnActionMayRemoveItsOwnHotkey) {
  unregisterFrom = window;
  ASSERT_TRUE(RegisterGlobalHotkey(
      window, kMods, kKeyA, HotkeyAction{&UnregisterItself, const_cast<int*>(&kTags[1])}, 1));
  EXPECT_EQ(Hotkey(1), 0);
  EXPECT_EQ(ran, std::vector<int>{-1});
  ExpectPristine();
  EXPECT_EQ(Hotkey(1), 1001);
}

TEST_F(HotkeyServiceTest, RefusedCombinationLeavesTheEarlierRegistrationOfTheIdRemoved) {
  struct Case {
    const char* name;
    bool otherEntry;  // a second hotkey keeps the table alive
  };
  const Case cases[] = {{"only entry", false}, {"beside another entry", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherEntry) {
      ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyC, Tagged(1), 1));
    }
    ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(3), 3));
    HWND other = OtherOwning(kKeyB);

    EXPECT_FALSE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(4), 3));
    EXPECT_TRUE(CombinationFree(kKeyA));
    Hotkey(3);
    EXPECT_TRUE(ran.empty());
    if (c.otherEntry) {
      EXPECT_EQ(Ids(), std::vector<int>{1});
      EXPECT_TRUE(Subclassed());
      EXPECT_TRUE(UnregisterGlobalHotkey(window, 1));
    }
    ExpectPristine();
    UnregisterHotKey(other, 98);
    ownProcSaw.clear();
  }
}

TEST_F(HotkeyServiceTest, RunningOutOfMemoryKeepsTheTableConsistent) {
  struct Case {
    const char* name;
    int registeredBefore;  // ids 1.. registered with memory to spare
    int allocationsLeft;
    int id;  // registered once memory is rationed
  };
  const Case cases[] = {
      {"no memory for the table", 0, 0, 1},
      {"no memory for the first entry", 0, 1, 1},
      {"no memory for a third entry", 2, 0, 3},
      {"no memory when replacing an id", 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> expected;
    for (int id = 1; id <= c.registeredBefore; ++id) {
      ASSERT_TRUE(
          RegisterGlobalHotkey(window, kMods, kKeyA + static_cast<UINT>(id), Tagged(id), id));
      if (id != c.id) expected.push_back(id);
    }
    allowed = c.allocationsLeft;
    SetHotkeyAllocator(&RationedAlloc);
    EXPECT_FALSE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(9), c.id));
    SetHotkeyAllocator(nullptr);

    EXPECT_EQ(Ids(), expected);
    EXPECT_TRUE(CombinationFree(kKeyA));
    if (expected.empty()) {
      ExpectPristine();
    } else {
      EXPECT_TRUE(Subclassed());
      Hotkey(c.id);
      for (int id : expected) Hotkey(id);
      EXPECT_EQ(ran, expected);
      for (int id : expected) {
        EXPECT_TRUE(UnregisterGlobalHotkey(window, id));
      }
      ExpectPristine();
    }
    ran.clear();
  }
}

TEST_F(HotkeyServiceTest, SubclassingKeepsAUnicodeWindowUnicode) {
  ASSERT_TRUE(IsWindowUnicode(window));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  EXPECT_TRUE(Subclassed());
  EXPECT_TRUE(IsWindowUnicode(window));
  // Text set through the subclass arrives whole.
  const wchar_t kTitle[] = L"\u5317\u4eac";
  SetWindowTextW(window, kTitle);
  wchar_t back[16] = {};
  GetWindowTextW(window, back, 16);
  EXPECT_EQ(std::wstring(back), kTitle);
}

TEST_F(HotkeyServiceTest, DestroyingTheWindowFreesItsTableAndKeys) {
  liveBlocks = 0;
  SetHotkeyAllocator(&CountedAlloc, &CountedFree);
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(2), 2));
  EXPECT_GT(liveBlocks, 0);
  DestroyWindow(window);
  window = nullptr;
  SetHotkeyAllocator(nullptr);
  EXPECT_EQ(liveBlocks, 0);
  EXPECT_TRUE(CombinationFree(kKeyA));
  EXPECT_TRUE(CombinationFree(kKeyB));
}

TEST_F(HotkeyServiceTest, AHeldCombinationActsOnceAndAgainAfterItsRelease) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  PressCombination(kKeyA);
  ASSERT_TRUE(PumpUntil([] { return !ran.empty(); })) << "the first press did not act";
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(EntryHeld(1));
  EXPECT_TRUE(Polling());

  // The keyboard repeats the key: every repeat is a hotkey message (where the
  // system ignores MOD_NOREPEAT), none acts.
  const int before = hotkeyMessages;
  for (int repeat = 0; repeat < 5; ++repeat) {
    Keys({kKeyA}, true);
    PumpPending();
  }
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(EntryHeld(1));
  if (hotkeyMessages == before) {
    std::printf("note: this system sends no hotkey message for a repeated key\n");
  }

  // Released: the poll re-arms the combination and stops.
  Keys({kKeyA}, false);
  ASSERT_TRUE(PumpUntil([&] { return !EntryHeld(1) && !Polling(); })) << "the release was not seen";
  EXPECT_EQ(ran, std::vector<int>{1});

  // The same key again with the modifiers still held: a new press.
  Keys({kKeyA}, true);
  ASSERT_TRUE(PumpUntil([] { return ran.size() == 2; })) << "the second press did not act";
  Keys({kKeyA}, true);
  PumpPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 1}));

  // The poll timer is the service's own: the window's procedure never sees it.
  for (const Seen& seen : ownProcSaw) EXPECT_NE(seen.message, static_cast<UINT>(WM_TIMER));
}

TEST_F(HotkeyServiceTest, ReleasingAModifierReleasesTheCombination) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  PressCombination(kKeyA);
  ASSERT_TRUE(PumpUntil([] { return !ran.empty(); }));
  Keys({VK_SHIFT}, false);
  ASSERT_TRUE(PumpUntil([&] { return !EntryHeld(1); })) << "the released modifier was not seen";
  Keys({VK_SHIFT, kKeyA}, true);
  ASSERT_TRUE(PumpUntil([] { return ran.size() == 2; })) << "pressing it again did not act";
}

TEST_F(HotkeyServiceTest, CombinationsAreHeldEachOnItsOwn) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(2), 2));
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  PressCombination(kKeyA);
  ASSERT_TRUE(PumpUntil([] { return ran.size() == 1; }));
  // Another key while the first is held acts, and its own repeats do not.
  Keys({kKeyB}, true);
  ASSERT_TRUE(PumpUntil([] { return ran.size() == 2; }));
  Keys({kKeyB}, true);
  Keys({kKeyA}, true);
  PumpPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  Keys({kKeyB}, false);
  ASSERT_TRUE(PumpUntil([&] { return !EntryHeld(2); }));
  EXPECT_TRUE(EntryHeld(1));
  EXPECT_TRUE(Polling());
  Keys({kKeyA}, false);
  ASSERT_TRUE(PumpUntil([&] { return !EntryHeld(1) && !Polling(); }));
}

TEST_F(HotkeyServiceTest, MessagesWithTheKeysUpAreNewPressesWhenNoPollSawTheRelease) {
  // A release the poll missed (no timer ran in between) never locks the
  // combination: a message that finds its keys up acts.
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  for (int press = 1; press <= 3; ++press) {
    PostMessageW(window, WM_HOTKEY, 1, MAKELPARAM(kMods, kKeyA));
    MSG msg;
    while (PeekMessageW(&msg, window, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(ran.size(), static_cast<size_t>(press));
  }
  EXPECT_TRUE(EntryHeld(1));
  EXPECT_TRUE(Polling());
  ASSERT_TRUE(PumpUntil([&] { return !EntryHeld(1) && !Polling(); }));
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(HotkeyServiceTest, UnregisteringWhileHeldStopsThePoll) {
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyA, Tagged(1), 1));
  ASSERT_TRUE(RegisterGlobalHotkey(window, kMods, kKeyB, Tagged(2), 2));
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  PressCombination(kKeyA);
  ASSERT_TRUE(PumpUntil([] { return !ran.empty(); }));
  ASSERT_TRUE(Polling());
  EXPECT_TRUE(UnregisterGlobalHotkey(window, 1));
  // Nothing held is left: the next poll ends the timer, with the keys still down.
  ASSERT_TRUE(PumpUntil([&] { return !Polling(); }));
  EXPECT_TRUE(UnregisterGlobalHotkey(window, 2));
  ExpectPristine();
  // With the table gone no poll timer is left on the window.
  ReleaseKeys();
  PumpPending();
  for (const Seen& seen : ownProcSaw) EXPECT_NE(seen.message, static_cast<UINT>(WM_TIMER));
}

}  // namespace
}  // namespace vantrel
