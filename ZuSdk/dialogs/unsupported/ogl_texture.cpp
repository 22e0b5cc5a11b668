// Native build: the library has no OpenGL of its own here, so no mask texture
// can be made; the upload leaves a trace entry a host can read.
#include "dialogs/ogl_mask.h"
#include "diag/trace.h"
#include "dialogs/calibration_checks.h"

namespace zu {

bool OglTextureUpload(uint32_t, uint32_t, uint32_t, const void *, uint32_t *name)
{
    *name = 0;
    TraceFail(ZU_ERR_FAILED, kSrcZuDisDlg, kCalNoOpenGl, "OpenGL textures are not supported here");
    return false;
}

void OglTextureDelete(uint32_t) {}

}  // namespace zu
