// ShowHelpW where there is no HTML Help viewer: the call shows nothing and,
// like on every other failure of the viewer, stays silent.
#include "ZuSdk.h"

extern "C" void ZUCALL ShowHelpW(void *, const ZuWChar *, const ZuWChar *) {}
