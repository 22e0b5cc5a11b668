// What the stand-in hhctrl.ocx records of the calls of its HtmlHelpW.
#pragma once

#include <windows.h>

constexpr size_t kHelpRecordPathUnits = 4096;

struct HelpCallRecord {
    int calls;
    HWND owner;
    UINT command;
    DWORD_PTR data;
    bool pathWasNull;
    wchar_t path[kHelpRecordPathUnits];  // the path of the last call
};

// Exported by the stand-in as HelpStandInRecord: its one record.
typedef HelpCallRecord *(WINAPI *HelpStandInRecordRoutine)();
