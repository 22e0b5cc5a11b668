// Compiled as C++: the public header must be valid C++ too.
#include "ZuSdk.h"

int zu_header_compiles_in_cxx() { return static_cast<int>(sizeof(ZuWChar)); }
