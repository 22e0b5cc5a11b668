// Looking up the interlacer's GL entry points in the current context.
#include "gpu/gl_api.h"

namespace zu {

bool GlApiLoad(GlApi *api)
{
    bool complete = true;
#define ZU_GL_LOAD(result, name, args)                                                       \
    api->name = reinterpret_cast<result(ZU_GL_CALL *) args>(PlatGlProc("gl" #name));         \
    complete = complete && api->name != nullptr;
    ZU_GL_FUNCTIONS(ZU_GL_LOAD)
#undef ZU_GL_LOAD
    return complete;
}

}  // namespace zu
