// The DLL's entry point: hands every loader notification to LibraryEntry.
// Compiled, like the handler, for a processor without MMX or CMOV.
#include <windows.h>

#include "frame/process.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return zu::LibraryEntry(instance, reason, reserved) != 0;
}
