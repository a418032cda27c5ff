// Writes 节目单.csv in the folder it is started in, over and over, through the
// program's writer (ConfigWriter::WriteFile: a new file, flushed, one rename),
// each version a whole file that says which it is, until it is killed. The
// kill trial of the rundown's writes (tests/e2e/rundown_kill_test.sh) ends it
// at random moments and checks what is left.
//
// Each run goes on from the version the file holds. Version n holds 1 + n % 40 lines "H:MM:SS,0:01:00,版本n,", so that a file
// cut short, or one mixing two versions, is told from a whole one.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "config/config_writer.h"

namespace {

std::string Version(unsigned n) {
  std::string text = "开始,时长,节目名称,日期\r\n";
  const unsigned lines = 1 + n % 40;
  for (unsigned i = 0; i < lines; ++i) {
    const unsigned second = (n * 7 + i * 61) % 86400;
    text += std::to_string(second / 3600) + ":" + std::to_string(second / 60 % 60 / 10) +
            std::to_string(second / 60 % 10) + ":" + std::to_string(second % 60 / 10) +
            std::to_string(second % 10) + ",0:01:00,版本" + std::to_string(n) + ",\r\n";
  }
  return text;
}

// The version the file holds now; 0 for none.
unsigned CurrentVersion(const std::wstring& path) {
  std::string bytes;
  if (!vantrel::ReadConfigFile(path, bytes)) return 0;
  const std::string mark = "版本";
  const std::size_t at = bytes.find(mark);
  if (at == std::string::npos) return 0;
  return static_cast<unsigned>(std::strtoul(bytes.c_str() + at + mark.size(), nullptr, 10));
}

}  // namespace

int main() {
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"\\节目单.csv";
  vantrel::ConfigWriter writer(std::wstring(folder) + L"\\config.ini");
  unsigned next = CurrentVersion(path) + 1;
  bool waiting = false;
  unsigned failures = 0;
  for (;;) {
    if (!waiting) {
      waiting = true;
      writer.WriteFile(path, Version(next), [&](bool written) {
        waiting = false;
        if (written) {
          ++next;
        } else if (++failures > 100) {
          std::fputs("rundown_write_storm: writes keep failing\n", stderr);
          ExitProcess(2);
        }
      });
    }
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    DispatchMessageW(&msg);
  }
  return 0;
}
