/*
 * Checks who could replace a library file before handing it to the dynamic loader, then wraps
 * symbol look-up and closing. loadLibrary() runs isTrustedLibraryFile() first and reaches dlopen()
 * only when it passes. Failures go through fail(), which fills the optional error text and returns
 * false, so a check can report and return in one statement.
 */
#include "platform/win32/DynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::win32
{
namespace
{
bool ownedSafely(const struct stat& info)
{
    return (info.st_uid == 0 || info.st_uid == ::geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool fail(std::string* error, std::string text)
{
    if (error != nullptr) *error = std::move(text);
    return false;
}
} // namespace

bool isTrustedLibraryFile(const std::string& path, std::string* error)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) return fail(error, path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail(error, path + ": not a regular file");
    if (!ownedSafely(info)) return fail(error, path + ": writable by others or owned by another user");
    std::size_t slash = path.find_last_of('/');
    // The folder of "/a.so" is "/", of "/opt/x/a.so" it is "/opt/x", and a bare "a.so" gives ".".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat folderInfo
    {
    };
    if (::stat(folder.c_str(), &folderInfo) != 0) return fail(error, folder + ": " + std::strerror(errno));
    if (!ownedSafely(folderInfo))
        return fail(error, folder + ": folder writable by others or owned by another user");
    return true;
}

LibraryHandle loadLibrary(const std::string& path, std::string* error)
{
    // dlopen() searches the library path for a name without a slash, so the file checked and the
    // file loaded could differ.
    if (path.empty() || path.front() != '/')
    {
        fail(error, "\"" + path + "\" is not an absolute path");
        return nullptr;
    }
    if (!isTrustedLibraryFile(path, error)) return nullptr;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* text = ::dlerror();
        fail(error, text != nullptr ? text : path + ": cannot be loaded");
    }
    return handle;
}

void* getProcAddress(LibraryHandle library, const char* name)
{
    return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

bool freeLibrary(LibraryHandle library)
{
    return library != nullptr && ::dlclose(library) == 0;
}
} // namespace platform::win32
