#include "platform/win32/ResidentLibrary.h"

#include <dlfcn.h>

namespace platform::win32
{
LibraryHandle residentLibrary(const char* library, std::string* error)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr)
    {
        const char* why = ::dlerror();
        *error = why != nullptr ? why : "unknown";
    }
    return handle;
}

void* residentLibraryFunction(const char* library, const char* function)
{
    return getProcAddress(residentLibrary(library), function);
}
} // namespace platform::win32
