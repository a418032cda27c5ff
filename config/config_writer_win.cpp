#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "config/config_writer.h"
#include "ui/debug_report.h"

namespace vantrel {
namespace {

constexpr wchar_t kWindowClass[] = L"VantrelConfigWriter";
constexpr UINT kWriteFailedMessage = WM_APP + 40;

// Between notes of several lost writes reported in one message.
constexpr char kNoteSeparator[] = "，";

// How often a wait for the queue looks whether it is written, between the
// messages it runs.
constexpr ULONGLONG kFinishPollMs = 20;

}  // namespace

ConfigWriter::ConfigWriter(std::wstring path, WriteStep step, FileStep fileStep) {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ConfigWriter::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) ui::ReportFailedCall(L"RegisterClassExW");
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  } else {
    ui::ReportFailedCall(L"CreateWindowExW");
  }
  if (!step) {
    step = [path = std::move(path)](std::span<const ProfileWrite> writes) {
      return WriteConfigValues(path, writes);
    };
  }
  if (!fileStep) {
    fileStep = [](const std::wstring& file, std::string_view bytes) {
      return ReplaceWholeFile(file, bytes);
    };
  }
  // The queue's thread only posts; the window thread takes the notes.
  HWND notify = window_;
  queue_ = std::make_unique<ConfigWriteQueue>(
      std::move(step),
      [notify] {
        if (notify) PostMessageW(notify, kWriteFailedMessage, 0, 0);
      },
      std::move(fileStep));
}

ConfigWriter::~ConfigWriter() {
  queue_.reset();
  // Outcomes left are not delivered: their windows may be gone.
  fileDone_.clear();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void ConfigWriter::Write(std::span<const ProfileWrite> writes, std::string failureNote) {
  queue_->Write(writes, std::move(failureNote));
}

void ConfigWriter::WriteFile(std::wstring path, std::string bytes,
                             std::function<void(bool written)> done) {
  const std::uint64_t id = queue_->WriteFile(std::move(path), std::move(bytes));
  if (done) fileDone_[id] = std::move(done);
}

bool ConfigWriter::Finish(std::chrono::milliseconds limit) {
  // The window thread waits here: its messages run meanwhile, so that the
  // clock keeps turning while the disk is slow.
  const ULONGLONG end =
      GetTickCount64() + static_cast<ULONGLONG>(std::max<long long>(limit.count(), 0));
  bool finished = queue_->Finish(std::chrono::milliseconds(0));
  std::optional<WPARAM> quit;
  while (!finished) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min(end - now, kFinishPollMs)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    finished = queue_->Finish(std::chrono::milliseconds(0));
  }
  // The message loop that runs on after the wait still ends.
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  ReportFailures();
  return finished;
}

std::size_t ConfigWriter::Abandon() { return queue_->Abandon(); }

void ConfigWriter::ReportFailures() {
  for (const ConfigWriteQueue::FileResult& result : queue_->TakeFileResults()) {
    const auto found = fileDone_.find(result.id);
    if (found == fileDone_.end()) continue;
    std::function<void(bool)> done = std::move(found->second);
    fileDone_.erase(found);
    done(result.written);
  }
  const std::vector<std::string> notes = queue_->TakeFailureNotes();
  if (notes.empty() || !onWriteFailed) return;
  std::string what;
  for (const std::string& note : notes) {
    if (!what.empty()) what += kNoteSeparator;
    what += note;
  }
  onWriteFailed(what);
}

LRESULT CALLBACK ConfigWriter::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kWriteFailedMessage) {
    auto* writer = reinterpret_cast<ConfigWriter*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No exception may leave a window procedure.
    try {
      if (writer) writer->ReportFailures();
    } catch (...) {
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vantrel
