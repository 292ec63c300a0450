// A fresh directory under the system's temporary folder, removed with its contents, with
// helpers to write, read and test files inside it by relative path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport
{
class TempDir
{
public:
    explicit TempDir(const std::string& prefix = "kvtest")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
        dir = buffer.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string operator/(const std::string& rel) const { return dir + "/" + rel; }

    // Writes the file, making its folders first.
    void write(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::path p = std::filesystem::path(dir) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The whole file, or empty when it cannot be read.
    std::string read(const std::string& rel) const
    {
        std::ifstream in(std::filesystem::path(dir) / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) const
    {
        return std::filesystem::exists(std::filesystem::path(dir) / rel);
    }

private:
    std::string dir;
};
} // namespace testsupport
