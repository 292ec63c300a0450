// kv_guic: compiles GUI description files into the menu folder.
//
//   kv_guic <menu folder> <source>...
//
// Each source's root and named reference objects become files below the menu folder,
// named by their object paths. References to objects of other files are looked up among the
// files already compiled there, so sources are given in the order they depend on each other.
#include "tools/guic/GuiCompiler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: kv_guic <menu folder> <source>...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::string errors;
        if (!kv::guic::compileGuiFile(argv[i], argv[1], errors))
        {
            std::fputs(errors.c_str(), stderr);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
