// A test probe: reads and drives Vantrel's windows from another process, the
// way an accessibility tool would. Output is UTF-8, one line per window.
//
//   probe dump TITLE              the top-level window titled TITLE and its controls
//   probe close TITLE             posts WM_CLOSE to it
//   probe click TITLE NAME        clicks the control whose form name is NAME
//   probe settext TITLE NAME TEXT sets a control's text as typing would
//   probe wait TITLE SECONDS      waits until such a window exists (exit 1 on time-out)
//   probe latency TITLE NAMES N   N changes of each control's text: delay after the second boundary
//                                 (NAMES: form names separated by ","; ~TEXT names the first
//                                 control whose text begins with TEXT; OTHER>NAME a control of
//                                 the window titled OTHER)
//   probe sample TITLE NAME S MS  a control's text every MS ms for S seconds, and every change
//                                 (NAME: form names separated by "," for several controls
//                                 read together, their texts on one line in that order)
//   probe answer TITLE ok|cancel  waits for a message box titled TITLE and answers it
//   probe hold KEY SECONDS        holds Alt+KEY as another program's hotkey for a while
//   probe active TITLE            the title of the active window of the thread owning TITLE
//   probe focus TITLE             the name of the control that has the keyboard focus in
//                                 the thread owning TITLE (empty when it has no name)
//   probe colours TITLE NAME S MS every MS ms for S seconds: the Unix time in ms, the control's
//                                 text and the most frequent colour other than black on the
//                                 screen in its box ("r,g,b", or "none")
//   probe face FACE               1 when a font of face FACE is installed for every program, else 0

#include <windows.h>
#include <commctrl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/text_win.h"

namespace {

using vantrel::Utf8;

std::wstring Text(HWND hwnd) {
  wchar_t buffer[4096] = {};
  const LRESULT got =
      SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::size(buffer)), reinterpret_cast<LPARAM>(buffer));
  return std::wstring(buffer, static_cast<size_t>(std::max<LRESULT>(got, 0)));
}

std::wstring NameOf(HWND hwnd) {
  const ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, L"VantrelName")));
  if (!atom) return L"";
  wchar_t buffer[256] = {};
  const UINT got = GlobalGetAtomNameW(atom, buffer, static_cast<int>(std::size(buffer)));
  return std::wstring(buffer, got);
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<Search*>(lp);
  if (Text(hwnd) == search->title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountTop(HWND hwnd, LPARAM lp) {
  auto* counted = reinterpret_cast<std::pair<std::wstring, int>*>(lp);
  if (IsWindowVisible(hwnd) && Text(hwnd) == counted->first) ++counted->second;
  return TRUE;
}

// Visible top-level windows titled `title`, of any program.
int CountTopLevel(const std::wstring& title) {
  std::pair<std::wstring, int> counted{title, 0};
  EnumWindows(&CountTop, reinterpret_cast<LPARAM>(&counted));
  return counted.second;
}

HWND FindTopLevel(const std::wstring& title) {
  Search search{title};
  EnumWindows(&FindTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  std::wstring name;
  HWND found = nullptr;
  std::vector<HWND> all;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
  auto* search = reinterpret_cast<ChildSearch*>(lp);
  search->all.push_back(hwnd);
  if (!search->found && !search->name.empty() && NameOf(hwnd) == search->name) search->found = hwnd;
  return TRUE;
}

HWND FindControl(HWND top, const std::wstring& name) {
  ChildSearch search{name};
  EnumChildWindows(top, &CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Line breaks inside a text are shown as \r and \n, so each control stays on one line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

void PrintRect(HWND hwnd, bool child) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  if (child) MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  std::printf("|%ld,%ld,%ld,%ld|%d", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
              IsWindowVisible(hwnd) ? 1 : 0);
}

int Dump(HWND top) {
  wchar_t cls[128] = {};
  GetClassNameW(top, cls, static_cast<int>(std::size(cls)));
  std::printf("window|%s|%s", Utf8(Text(top)).c_str(), Utf8(cls).c_str());
  PrintRect(top, false);
  POINT client{0, 0};
  ClientToScreen(top, &client);
  std::printf("|client=%ld,%ld", client.x, client.y);
  std::printf("|style=%08lx|exstyle=%08lx|enabled=%d\n",
              static_cast<unsigned long>(GetWindowLongW(top, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongW(top, GWL_EXSTYLE)), IsWindowEnabled(top) ? 1 : 0);
  ChildSearch search;
  EnumChildWindows(top, &CollectChild, reinterpret_cast<LPARAM>(&search));
  for (HWND child : search.all) {
    GetClassNameW(child, cls, static_cast<int>(std::size(cls)));
    std::printf("control|%s|%s|%s", Utf8(NameOf(child)).c_str(), Utf8(cls).c_str(),
                Escaped(Utf8(Text(child))).c_str());
    PrintRect(child, true);
    // Check boxes and radio buttons: checked; sliders: position.
    const std::wstring kind = cls;
    if (kind == L"Button") {
      std::printf("|checked=%d", SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else if (kind == L"msctls_trackbar32") {
      std::printf("|pos=%d", static_cast<int>(SendMessageW(child, TBM_GETPOS, 0, 0)));
    } else if (kind == L"ComboBox") {
      std::printf("|selected=%d|items=%d", static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0)),
                  static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0)));
    }
    std::printf("|enabled=%d\n", IsWindowEnabled(child) ? 1 : 0);
  }
  return 0;
}

// Milliseconds since 1601 on the precise system clock. Zone offsets are whole minutes, so the
// second boundaries of the local clock fall on multiples of 1000 here too.
double WallMs() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return static_cast<double>((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) |
                             now.dwLowDateTime) /
         10000.0;
}

// Sleep(1) sleeps about 1 ms only while the system timer runs at its finest period (Wine always
// does; Windows does after timeBeginPeriod(1)).
void FinestTimerPeriod(bool on) {
  HMODULE winmm = LoadLibraryW(L"winmm.dll");
  if (!winmm) return;
  using PeriodCall = UINT(WINAPI*)(UINT);
  const auto call = reinterpret_cast<PeriodCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(winmm, on ? "timeBeginPeriod" : "timeEndPeriod")));
  if (call) call(1);
}

// The text the window manager holds for a window. It is read without a message to the window,
// so reading it neither waits for the program nor holds it up.
std::wstring StoredText(HWND hwnd) {
  wchar_t buffer[256] = {};
  const int got = InternalGetWindowText(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return std::wstring(buffer, static_cast<size_t>(std::max(got, 0)));
}

// How long after each second boundary of the PC clock the texts of read-outs that change once a
// second change, all watched at once, in milliseconds. The probe sleeps through most of each
// second and reads the texts from 3 ms before the boundary until each has changed, giving way
// to other threads between rounds: a change counts within a read or two (some tens of
// microseconds) of happening, and the probe does not hold up a program on the same CPU. A
// boundary a text skipped (two seconds passed between changes) counts with its full delay, up
// to the next change. One line per control, in the order given.
struct Watched {
  std::wstring name;
  HWND control;
  std::wstring last;
  LONGLONG lastSecond = 0;  // the second of the previous change, 0 before the first
  int changes = 0;
  std::vector<double> delays;
};

int Latency(std::vector<Watched>& watched, int samples) {
  FinestTimerPeriod(true);
  for (Watched& w : watched) w.last = StoredText(w.control);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(samples + 5) * 1000;
  const auto done = [&] {
    return std::all_of(watched.begin(), watched.end(),
                       [&](const Watched& w) { return w.changes >= samples; });
  };
  while (!done() && GetTickCount64() < deadline) {
    const double start = WallMs();
    const double boundary = std::floor(start / 1000.0 + 1.0) * 1000.0;
    // Asleep until shortly before the boundary.
    if (boundary - start > 4.0) Sleep(static_cast<DWORD>(boundary - start - 3.0));
    // Then awake, reading, until every text has turned or the second is well under way.
    for (;;) {
      bool waiting = false;
      for (Watched& w : watched) {
        if (w.changes >= samples || w.lastSecond * 1000.0 >= boundary) continue;
        const std::wstring now = StoredText(w.control);
        const double seen = WallMs();
        if (now == w.last) {
          waiting = true;
          continue;
        }
        const auto second = static_cast<LONGLONG>(std::floor(seen / 1000.0));
        if (w.lastSecond != 0) {
          for (LONGLONG missed = w.lastSecond + 1; missed < second; ++missed) {
            w.delays.push_back(seen - static_cast<double>(missed) * 1000.0);
          }
        }
        w.delays.push_back(seen - static_cast<double>(second) * 1000.0);
        w.lastSecond = second;
        w.last = now;
        ++w.changes;
      }
      if (!waiting || WallMs() > boundary + 500.0) break;
      // Between rounds, give way to the program where it shares this CPU with the probe.
      SwitchToThread();
    }
  }
  FinestTimerPeriod(false);
  int result = 0;
  for (Watched& w : watched) {
    if (w.delays.empty()) {
      std::fprintf(stderr, "%s never changed\n", Utf8(w.name).c_str());
      result = 1;
      continue;
    }
    std::sort(w.delays.begin(), w.delays.end());
    // Nearest rank: the smallest delay that at least the fraction q of all delays do not exceed.
    const auto at = [&](double q) {
      const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(w.delays.size())));
      return w.delays[std::clamp<size_t>(rank, 1, w.delays.size()) - 1];
    };
    const auto over5 = std::count_if(w.delays.begin(), w.delays.end(), [](double d) { return d > 5.0; });
    std::printf("control=%s samples=%zu median_ms=%.1f p99_ms=%.1f max_ms=%.1f over_5ms=%d\n",
                Utf8(w.name).c_str(), w.delays.size(), at(0.5), at(0.99), w.delays.back(),
                static_cast<int>(over5));
  }
  return result;
}

// The first control whose text begins with `prefix`.
HWND FindControlByText(HWND top, const std::wstring& prefix) {
  ChildSearch search;
  EnumChildWindows(top, &CollectChild, reinterpret_cast<LPARAM>(&search));
  for (HWND child : search.all) {
    if (Text(child).rfind(prefix, 0) == 0) return child;
  }
  return nullptr;
}

// The texts of the controls, separated by blanks. Several controls are read as one state of the
// program: each read waits for the program to finish the message it is handling, so all of them
// are read again until two rounds agree, and nothing changed between the first read and the last.
std::wstring Texts(const std::vector<HWND>& controls) {
  const auto round = [&] {
    std::wstring texts;
    for (HWND control : controls) texts += (texts.empty() ? L"" : L" ") + Text(control);
    return texts;
  };
  std::wstring texts = round();
  if (controls.size() < 2) return texts;
  for (std::wstring again = round(); again != texts; again = round()) texts = again;
  return texts;
}

// Reads the controls' texts for `seconds`: a line every `intervalMs`, the local time to the
// millisecond and the texts, and in between, read back as fast as the program answers, a line
// for every other text seen. A text shown only between two timer ticks of the same tenth shows
// too.
int Sample(const std::vector<HWND>& controls, double seconds, int intervalMs) {
  FinestTimerPeriod(true);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  ULONGLONG next = GetTickCount64();
  std::wstring last;
  bool first = true;
  for (ULONGLONG now = next; now < deadline; now = GetTickCount64()) {
    const std::wstring text = Texts(controls);
    if (now >= next || first || text != last) {
      SYSTEMTIME at;
      GetLocalTime(&at);
      std::printf("%02u:%02u:%02u.%03u %s\n", at.wHour, at.wMinute, at.wSecond, at.wMilliseconds,
                  Utf8(text).c_str());
      if (now >= next) next = now + static_cast<ULONGLONG>(std::max(intervalMs, 1));
      last = text;
      first = false;
    }
  }
  std::fflush(stdout);
  FinestTimerPeriod(false);
  return 0;
}

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The most frequent colour other than black among the screen's pixels in `box`.
std::string MainColour(RECT box) {
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return "none";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::string result = "none";
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> pixels(
        static_cast<const DWORD*>(bits),
        static_cast<const DWORD*>(bits) + static_cast<size_t>(width) * height);
    std::sort(pixels.begin(), pixels.end());
    DWORD best = 0;
    size_t bestCount = 0;
    for (size_t i = 0; i < pixels.size();) {
      size_t j = i;
      while (j < pixels.size() && pixels[j] == pixels[i]) ++j;
      if ((pixels[i] & 0xFFFFFF) != 0 && j - i > bestCount) {
        best = pixels[i] & 0xFFFFFF;
        bestCount = j - i;
      }
      i = j;
    }
    if (bestCount > 0) {
      result = std::to_string((best >> 16) & 0xFF) + "," + std::to_string((best >> 8) & 0xFF) +
               "," + std::to_string(best & 0xFF);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return result;
}

int Colours(HWND control, double seconds, int intervalMs) {
  FinestTimerPeriod(true);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  for (ULONGLONG next = GetTickCount64(); next < deadline;
       next += static_cast<ULONGLONG>(std::max(intervalMs, 1))) {
    while (GetTickCount64() < next) Sleep(1);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    const ULONGLONG unixMs = (ticks - 116444736000000000ULL) / 10000;
    RECT box{};
    GetWindowRect(control, &box);
    const std::string colour = MainColour(box);
    std::printf("%llu %s %s\n", unixMs, Utf8(Text(control)).c_str(), colour.c_str());
  }
  std::fflush(stdout);
  FinestTimerPeriod(false);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // plain \n line ends
  if (argc < 3) {
    std::fprintf(stderr, "usage: probe dump|close|click|settext|wait|count|latency TITLE ...\n");
    return 2;
  }
  const std::wstring command = argv[1];
  const std::wstring title = argv[2];
  if (command == L"hold") {
    // probe hold KEY SECONDS: takes Alt+KEY system-wide for a while, as
    // another program could. Prints "held" once it has it.
    const UINT key = static_cast<UINT>(towupper(argv[2][0]));
    if (!RegisterHotKey(nullptr, 1, MOD_ALT, key)) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(argc > 3 ? _wtof(argv[3]) * 1000 : 30000));
    return 0;
  }
  if (command == L"wait") {
    const double seconds = argc > 3 ? _wtof(argv[3]) : 10.0;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (!FindTopLevel(title)) {
      if (GetTickCount64() > deadline) return 1;
      Sleep(50);
    }
    return 0;
  }
  if (command == L"face") {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, title.c_str(), LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    std::printf("%d\n", found ? 1 : 0);
    return 0;
  }
  if (command == L"count") {
    std::printf("%d\n", CountTopLevel(title));
    return 0;
  }
  if (command == L"answer" && argc > 3) {
    const ULONGLONG deadline = GetTickCount64() + 10000;
    HWND box = nullptr;
    while (!(box = FindTopLevel(title))) {
      if (GetTickCount64() > deadline) {
        std::fprintf(stderr, "no message box titled %s\n", Utf8(title).c_str());
        return 1;
      }
      Sleep(50);
    }
    const WPARAM button = std::wstring(argv[3]) == L"ok" ? IDOK : IDCANCEL;
    return PostMessageW(box, WM_COMMAND, button, 0) ? 0 : 1;
  }
  HWND top = FindTopLevel(title);
  if (!top) {
    std::fprintf(stderr, "no window titled %s\n", Utf8(title).c_str());
    return 1;
  }
  if (command == L"dump") return Dump(top);
  if (command == L"close") return PostMessageW(top, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == L"active") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return 1;
    std::printf("%s\n", info.hwndActive ? Utf8(Text(info.hwndActive)).c_str() : "");
    return 0;
  }
  if (command == L"focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return 1;
    std::printf("%s\n", info.hwndFocus ? Utf8(NameOf(info.hwndFocus)).c_str() : "");
    return 0;
  }
  if (argc < 4) return 2;
  if (command == L"latency") {
    std::vector<Watched> watched;
    const std::wstring names = argv[3];
    for (size_t from = 0; from <= names.size();) {
      size_t to = names.find(L',', from);
      if (to == std::wstring::npos) to = names.size();
      std::wstring name = names.substr(from, to - from);
      from = to + 1;
      HWND window = top;
      if (const size_t mark = name.find(L'>'); mark != std::wstring::npos) {
        window = FindTopLevel(name.substr(0, mark));
        name = name.substr(mark + 1);
      }
      if (!window) {
        std::fprintf(stderr, "no window for %s\n", Utf8(names).c_str());
        return 1;
      }
      if (name.empty()) continue;
      HWND control = name[0] == L'~' ? FindControlByText(window, name.substr(1))
                                     : FindControl(window, name);
      if (!control) {
        std::fprintf(stderr, "no control named %s\n", Utf8(name).c_str());
        return 1;
      }
      watched.push_back(Watched{name, control, L""});
    }
    return Latency(watched, argc > 4 ? _wtoi(argv[4]) : 30);
  }
  if (command == L"sample" && argc > 4) {
    std::vector<HWND> controls;
    const std::wstring names = argv[3];
    for (size_t from = 0; from <= names.size();) {
      size_t to = names.find(L',', from);
      if (to == std::wstring::npos) to = names.size();
      const std::wstring name = names.substr(from, to - from);
      from = to + 1;
      HWND control = FindControl(top, name);
      if (!control) {
        std::fprintf(stderr, "no control named %s\n", Utf8(name).c_str());
        return 1;
      }
      controls.push_back(control);
    }
    return Sample(controls, _wtof(argv[4]), argc > 5 ? _wtoi(argv[5]) : 20);
  }
  HWND control = FindControl(top, argv[3]);
  if (!control) {
    std::fprintf(stderr, "no control named %s\n", Utf8(argv[3]).c_str());
    return 1;
  }
  if (command == L"click") {
    // Posted, so that a message box the click opens does not block the probe.
    PostMessageW(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == L"settext" && argc > 4) {
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]));
    // An edit box tells its window about the change as typing would.
    SendMessageW(GetParent(control), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(control), EN_CHANGE), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (command == L"colours" && argc > 4) {
    return Colours(control, _wtof(argv[4]), argc > 5 ? _wtoi(argv[5]) : 50);
  }
  return 2;
}
