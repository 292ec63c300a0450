#include "platform/win32/ResidentLibrary.h"

#include <dlfcn.h>

namespace platform::win32
{
void* residentLibraryFunction(const char* library, const char* function)
{
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    return handle ? ::dlsym(handle, function) : nullptr;
}
} // namespace platform::win32
