// The check numbers of the configuration dialog (module ZuDisDlg), as hosts
// read them in trace text ("check N failed"): fixed numbers, not source lines.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kCfgSave = 1044;      // storing the configured display at close
constexpr uint32_t kCfgRead = 1109;      // monitor layout and installed types at start
constexpr uint32_t kCfgTypeInfo = 1122;  // an installed type's info while filling the list
constexpr uint32_t kCfgPaint = 1170;     // the schematic's control, rectangle and device context
// Native build: there is no window system to show the dialog with.
constexpr uint32_t kCfgNoWindows = 0;

}  // namespace zu
