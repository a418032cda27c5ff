#pragma once
// Where config.ini lies: beside the executable.

#include <string>

namespace vantrel {

std::wstring ConfigPath();

}  // namespace vantrel
