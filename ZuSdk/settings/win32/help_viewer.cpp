// ShowHelpW on Windows: the page is shown by the HTML Help control, whose
// HtmlHelpW is looked up on the first call and kept for the process.
#include <windows.h>

#include <atomic>

#include "ZuSdk.h"
#include "settings/help_path.h"

using namespace zu;

namespace {

typedef HWND(WINAPI *HtmlHelpWRoutine)(HWND owner, LPCWSTR path, UINT command, DWORD_PTR data);

constexpr UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC

// States of the binding: not tried yet, bound, or known to be unavailable.
// Two threads that bind at the same moment both get the same answer.
enum BindState : int { kUnbound, kBound, kUnavailable };
std::atomic<int> gBindState{kUnbound};
std::atomic<HtmlHelpWRoutine> gHtmlHelpW{nullptr};

HtmlHelpWRoutine HtmlHelpBinding()
{
    int state = gBindState.load();
    if (state == kUnbound) {
        // The control stays loaded for the life of the process.
        HMODULE control = LoadLibraryA("hhctrl.ocx");
        HtmlHelpWRoutine routine = nullptr;
        if (control != nullptr)
            routine = reinterpret_cast<HtmlHelpWRoutine>(
                reinterpret_cast<void *>(GetProcAddress(control, "HtmlHelpW")));
        gHtmlHelpW.store(routine);
        state = routine != nullptr ? kBound : kUnavailable;
        gBindState.store(state);
    }
    return state == kBound ? gHtmlHelpW.load() : nullptr;
}

}  // namespace

extern "C" void ZUCALL ShowHelpW(void *owner, const ZuWChar *file, const ZuWChar *topic)
{
    // The executable's path, not this library's; a path that does not fit
    // is as unusable as a missing one.
    ZuWChar exePath[kHelpPathUnits];
    DWORD length = GetModuleFileNameW(GetModuleHandleA(nullptr), exePath, kHelpPathUnits);
    const bool haveExe = length > 0 && length < kHelpPathUnits;

    ZuWChar path[kHelpPathUnits];
    if (!HelpPathBuild(path, file, topic, haveExe ? exePath : nullptr))
        return;
    HtmlHelpWRoutine htmlHelp = HtmlHelpBinding();
    if (htmlHelp == nullptr)
        return;
    HWND window = owner != nullptr ? static_cast<HWND>(owner) : GetDesktopWindow();
    htmlHelp(window, path, kDisplayTopic, 0);
}
