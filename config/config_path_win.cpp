#include "config/config_path.h"

#include "ui/toolkit.h"

namespace vantrel {

std::wstring ConfigPath() { return ui::ProgramDirectory() + L"\\config.ini"; }

}  // namespace vantrel
