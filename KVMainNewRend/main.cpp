// KV2031: the command line goes to WinMain as one line, as the program has always read it.
#include "KVMainNewRend/CommandLineOptions.h"
#include "KVMainNewRend/Setup.h"

int main(int argc, char** argv)
{
    const std::string line = kv::joinArguments(argc, argv);
    return kv::WinMain(nullptr, nullptr, line.c_str(), 1);
}
