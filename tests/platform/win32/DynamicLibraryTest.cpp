#include "platform/win32/DynamicLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace platform::win32;

namespace
{
class TempFolder : public testsupport::TempDir
{
public:
    TempFolder() : TempDir("kvlibs"), path(TempDir::path()) {}
    std::string file(const std::string& name, mode_t mode) const
    {
        write(name, "not a library");
        ::chmod((*this / name).c_str(), mode);
        return *this / name;
    }
    const std::string& path;
};

TEST(DynamicLibrary, OnlyFilesNoOneElseCanReplaceAreTrusted)
{
    struct Case
    {
        const char* what;
        mode_t fileMode;
        mode_t folderMode;
        bool trusted;
        const char* reason;
    };
    const Case cases[] = {
        {"owner only", 0755, 0755, true, ""},
        {"read-only", 0444, 0700, true, ""},
        {"group writable", 0775, 0755, false, "writable by others"},
        {"world writable", 0646, 0755, false, "writable by others"},
        {"folder group writable", 0755, 0775, false, "folder writable"},
        {"folder world writable", 0755, 0757, false, "folder writable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string path = folder.file("lib.so", c.fileMode);
        ::chmod(folder.path.c_str(), c.folderMode);
        std::string error;
        EXPECT_EQ(isTrustedLibraryFile(path, &error), c.trusted);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        ::chmod(folder.path.c_str(), 0755);
    }
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(isTrustedLibraryFile(folder.path, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
    EXPECT_FALSE(isTrustedLibraryFile(folder.path + "/missing.so", &error));
}

TEST(DynamicLibrary, LoadRefusesRelativeUntrustedAndBrokenFiles)
{
    TempFolder folder;
    std::string error;
    EXPECT_EQ(loadLibrary("lib.so", &error), nullptr);
    EXPECT_NE(error.find("not an absolute path"), std::string::npos);
    EXPECT_EQ(loadLibrary(folder.file("open.so", 0777), &error), nullptr);
    EXPECT_NE(error.find("writable"), std::string::npos);
    error.clear();
    EXPECT_EQ(loadLibrary(folder.file("text.so", 0755), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(getProcAddress(nullptr, "cos"), nullptr);
    EXPECT_FALSE(freeLibrary(nullptr));
}

TEST(DynamicLibrary, LoadsAndLooksUpATrustedLibrary)
{
    // The maths library this program already uses, by its full path.
    Dl_info info{};
    double (*cosine)(double) = &std::cos;
    if (::dladdr(reinterpret_cast<void*>(cosine), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] != '/' || !isTrustedLibraryFile(info.dli_fname))
        GTEST_SKIP() << "no trusted maths library found";
    std::string error;
    LibraryHandle library = loadLibrary(info.dli_fname, &error);
    ASSERT_NE(library, nullptr) << error;
    auto found = reinterpret_cast<double (*)(double)>(getProcAddress(library, "cos"));
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found(0.0), 1.0);
    EXPECT_EQ(getProcAddress(library, "no_such_function_here"), nullptr);
    EXPECT_TRUE(freeLibrary(library));
}
} // namespace
