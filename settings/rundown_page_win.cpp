#include "settings/rundown_page_win.h"

#include <commdlg.h>
#include <objbase.h>

#include <memory>
#include <mutex>
#include <thread>

#include "ui/debug_report.h"
#include "ui/owned.h"

namespace vantrel {

namespace {

constexpr UINT kGbk = 936;
// A rundown file is a few hundred kilobytes at most; more is not one.
constexpr LONGLONG kLargestRundown = 16 << 20;

std::wstring ToWide(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int chars = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (chars <= 0) return {};
  std::wstring out(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, out.data(), chars);
  return out;
}

std::string FromWide(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int bytes =
      WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, fallback, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), bytes, fallback, nullptr);
  return out;
}

std::mutex choiceLock;
RundownFileChoice choiceForTesting;

// The operator's choice in the system's file dialog, owned by `owner`.
std::optional<std::wstring> ChooseFile(HWND owner, bool forWriting) {
  {
    const std::lock_guard<std::mutex> hold(choiceLock);
    if (choiceForTesting) return choiceForTesting(forWriting);
  }
  wchar_t path[MAX_PATH] = L"";
  if (forWriting) wcscpy_s(path, L"\u8282\u76ee\u5355.csv");  // 节目单.csv
  // "CSV 文件 (*.csv)" and "所有文件 (*.*)", each followed by its pattern.
  static constexpr wchar_t kFilter[] =
      L"CSV \u6587\u4ef6 (*.csv)\0*.csv\0\u6240\u6709\u6587\u4ef6 (*.*)\0*.*\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"csv";
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
              (forWriting ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  const BOOL chosen = forWriting ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!chosen) return std::nullopt;
  return std::wstring(path);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  ui::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestRundown) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD done = 0;
  while (done < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                  nullptr) ||
        read == 0) {
      return std::nullopt;
    }
    done += read;
  }
  return bytes;
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  ui::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

// Posts `answer` to `window`; when the window is gone the answer goes too.
template <class Answer>
void PostAnswer(HWND window, UINT message, std::unique_ptr<Answer> answer) {
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(answer.get()))) {
    answer.release();
  } else {
    ui::ReportFailedCall(L"PostMessageW (rundown file)");
  }
}

}  // namespace

std::string SystemGbkCodec::GbkToUtf8(std::string_view gbk) const {
  return FromWide(ToWide(gbk, kGbk), CP_UTF8);
}

std::string SystemGbkCodec::Utf8ToGbk(std::string_view utf8) const {
  return FromWide(ToWide(utf8, CP_UTF8), kGbk);
}

std::wstring WideFromUtf8(std::string_view utf8) { return ToWide(utf8, CP_UTF8); }

void SetRundownFileChoiceForTesting(RundownFileChoice choice) {
  const std::lock_guard<std::mutex> hold(choiceLock);
  choiceForTesting = std::move(choice);
}

void StartRundownImport(HWND window, UINT message) {
  // The dialog lists folders and the file may lie on a slow share: neither
  // may hold up the clock, which shares the window's thread.
  std::thread([window, message] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto answer = std::make_unique<RundownImport>();
    if (const std::optional<std::wstring> path = ChooseFile(window, false)) {
      answer->chosen = true;
      answer->path = *path;
      if (const std::optional<std::string> bytes = ReadWholeFile(*path)) {
        answer->read = true;
        answer->csv = rundown::ReadRundownCsv(*bytes, SystemGbkCodec());
      }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    PostAnswer(window, message, std::move(answer));
  }).detach();
}

void StartRundownExport(HWND window, UINT message, rundown::Rundown rundown) {
  std::thread([window, message, rundown = std::move(rundown)] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto answer = std::make_unique<RundownExport>();
    if (const std::optional<std::wstring> path = ChooseFile(window, true)) {
      answer->chosen = true;
      answer->path = *path;
      // A new file: GBK with a header and CRLF, as a spreadsheet on a Chinese
      // Windows saves one.
      const std::string bytes =
          rundown::WriteRundownCsv(rundown, rundown::CsvLayout{}, SystemGbkCodec());
      answer->written = WriteWholeFile(*path, bytes);
      if (!answer->written) ui::ReportFailedCall(L"WriteFile (rundown export)");
    }
    if (SUCCEEDED(com)) CoUninitialize();
    PostAnswer(window, message, std::move(answer));
  }).detach();
}

}  // namespace vantrel
