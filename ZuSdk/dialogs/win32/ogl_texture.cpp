// The texture calls of the OpenGL mask record and of the calibration window's
// stripe texture, on the current rendering context.
#include <windows.h>
#include <GL/gl.h>

#include "dialogs/ogl_mask.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace zu {

bool OglTextureUpload(uint32_t internalFormat, uint32_t width, uint32_t height,
                      const void *texels, uint32_t *texture)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Texel rows are 4-byte aligned; the caller's setting comes back after.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat),
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA_EXT,
                 GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    *texture = name;
    return true;
}

void OglTextureDelete(uint32_t name)
{
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
}

}  // namespace zu
