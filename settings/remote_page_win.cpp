#include "settings/remote_page_win.h"

// Winsock's headers come before windows.h, and bcrypt.h after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <array>
#include <cstdint>
#include <vector>

#include "settings/remote_page.h"
#include "ui/debug_report.h"
#include "ui/text_win.h"

namespace vantrel {

std::optional<std::string> NewRandomToken() {
  std::array<std::uint8_t, kTokenBytes> bytes{};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    ui::ReportFailedCall(L"BCryptGenRandom");
    return std::nullopt;
  }
  std::string token = HexText(bytes);
  SecureZeroMemory(bytes.data(), bytes.size());
  return token;
}

MachineAddresses LocalMachineAddresses() {
  MachineAddresses found;
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  // The list's size is known only by asking; it may grow between two asks.
  ULONG size = 16 * 1024;
  std::vector<std::uint8_t> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result == NO_ERROR) {
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
      if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
        continue;
      }
      for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
        const SOCKADDR* address = unicast->Address.lpSockaddr;
        if (!address || address->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        std::uint8_t octets[4];
        memcpy(octets, &in->sin_addr, sizeof octets);
        found.ipv4.push_back(Ipv4Text(octets));
      }
    }
  } else if (result != ERROR_NO_DATA) {
    SetLastError(result);
    ui::ReportFailedCall(L"GetAdaptersAddresses");
  }
  wchar_t name[256] = {};
  DWORD length = static_cast<DWORD>(std::size(name));
  if (GetComputerNameExW(ComputerNameDnsHostname, name, &length) && length > 0) {
    found.computerName = Gbk(std::wstring_view(name, length));
  }
  return found;
}

}  // namespace vantrel
