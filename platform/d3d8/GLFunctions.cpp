/*
 * Fills the one program-wide table of OpenGL function pointers by name through SDL and stops at
 * the first name that does not resolve, which leaves the entries after it as they were.
 */
#include "platform/d3d8/GLFunctions.h"

#include <SDL2/SDL.h>

namespace platform::d3d8
{

bool GLFunctions::load(const char** missing)
{
#define KV_D3D8_GL_LOAD(type, name)                                                                          \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    if (!name)                                                                                               \
    {                                                                                                        \
        if (missing) *missing = "gl" #name;                                                                  \
        return false;                                                                                        \
    }
    KV_D3D8_GL_FUNCTIONS(KV_D3D8_GL_LOAD)
#undef KV_D3D8_GL_LOAD
    return true;
}

GLFunctions& gl()
{
    // Built on the first call with every pointer null, so load() has to succeed before an entry is
    // called.
    static GLFunctions functions;
    return functions;
}

} // namespace platform::d3d8
