// The library's file version, shared by the Windows version resource and the
// version record that the POSIX build publishes for itself.
#pragma once

#define ZUSDK_VERSION_MAJOR 1
#define ZUSDK_VERSION_MINOR 4
#define ZUSDK_VERSION_BUILD 9
#define ZUSDK_VERSION_REVISION 3
#define ZUSDK_VERSION_TEXT "1.4.9.3"
