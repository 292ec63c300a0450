#include "platform/win32/ResidentLibrary.h"

#include <gtest/gtest.h>

using namespace platform::win32;

namespace
{
TEST(ResidentLibrary, OpensByNameFindsFunctionsAndSaysWhyALibraryIsMissing)
{
    struct Case
    {
        const char* library;
        const char* function;
        bool opens;
        bool found;
    };
    const Case cases[] = {
        {"libm.so.6", "cos", true, true},
        {"libm.so.6", "kv_no_such_function", true, false},
        {"libkv-no-such-library.so.1", "cos", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.library) + " " + c.function);
        std::string error;
        const LibraryHandle library = residentLibrary(c.library, &error);
        EXPECT_EQ(library != nullptr, c.opens);
        // The loader's own reason, naming the file.
        EXPECT_EQ(error.find(c.library) != std::string::npos, !c.opens) << error;
        EXPECT_EQ(getProcAddress(library, c.function) != nullptr, c.found);
        void* function = residentLibraryFunction(c.library, c.function);
        EXPECT_EQ(function != nullptr, c.found);
        if (c.found)
        {
            EXPECT_EQ(reinterpret_cast<double (*)(double)>(function)(0.0), 1.0);
        }
    }
    EXPECT_EQ(residentLibrary("libm.so.6"), residentLibrary("libm.so.6"));
}
} // namespace
