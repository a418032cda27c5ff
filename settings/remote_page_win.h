#pragma once
// What the "远程控制" page asks of the system: a new random token, and the
// addresses a browser elsewhere reaches this machine at.

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// kTokenBytes from the system's preferred random number generator, as hex;
// nothing when the system gives none.
std::optional<std::string> NewRandomToken();

struct MachineAddresses {
  std::vector<std::string> ipv4;  // of the network adapters that are up, dotted
  std::string computerName;       // the DNS host name, GBK; empty when unknown
};

// Asks the network adapters; takes no time worth speaking of (no network).
MachineAddresses LocalMachineAddresses();

}  // namespace vantrel
