// The plug-ins read their files by path: each input is written to one temporary file of the
// target, which the reader then opens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzzplugins
{
// The path of the target's file, now holding the input.
inline const std::string& writeInputFile(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = []
    {
        char name[] = "/tmp/kv-plugin-file-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}
} // namespace fuzzplugins
