// A stand-in for the HTML Help control: a DLL named hhctrl.ocx whose HtmlHelpW
// records each call instead of opening a viewer. Wine loads it instead of its
// own control when WINEDLLOVERRIDES says "hhctrl.ocx=n" and it lies beside the
// test executable.
#include <windows.h>

#include <cwchar>

#include "settings/hhctrl_stand_in.h"

namespace {

HelpCallRecord gRecord;

}  // namespace

extern "C" HWND WINAPI HtmlHelpW(HWND owner, LPCWSTR path, UINT command,
                                 DWORD_PTR data)
{
    ++gRecord.calls;
    gRecord.owner = owner;
    gRecord.command = command;
    gRecord.data = data;
    gRecord.pathWasNull = path == nullptr;
    if (path != nullptr) {
        std::wcsncpy(gRecord.path, path, kHelpRecordPathUnits - 1);
        gRecord.path[kHelpRecordPathUnits - 1] = L'\0';
    }
    return nullptr;
}

extern "C" HelpCallRecord *WINAPI HelpStandInRecord() { return &gRecord; }
