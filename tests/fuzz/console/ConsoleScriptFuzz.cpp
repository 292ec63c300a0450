// Fuzz target of the console script interpreter, which reads settings files, level scripts
// and control maps: the input is the text of a script, run in a console of its own with the
// test members (every argument type, properties, access levels). The text after the first
// zero byte is the file "a.con" and "a.inc" that the script may run or include.
#include "console/ConsoleTestSupport.h"
#include "fuzz/FuzzQuietLog.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// Files run per input: while loops around runs of files could otherwise make one input take
// minutes.
constexpr u32 MaxFilesPerInput = 256;
u32 filesThisInput = 0;

bool boundedRunner(Console& console, ScriptFileMode mode, const std::string& file,
                   const ScriptArguments& arguments, std::string& result)
{
    if (++filesThisInput > MaxFilesPerInput)
    {
        result = "Could not open file: " + file + "!";
        return false;
    }
    return consoletest::memoryScriptRunner(console, mode, file, arguments, result);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    consoletest::registerTestMembers();
    setScriptFileRunner(&boundedRunner);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    auto& files = consoletest::scriptFiles();
    files.clear();
    files["test.con"] = input.substr(0, zero);
    const std::string other = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    files["a.con"] = other;
    files["a.inc"] = other;

    filesThisInput = 0;
    Console console;
    std::string result;
    console.run("test.con", ScriptArguments{"1", "two"}, result);
    // The console stays usable after whatever the script left open.
    std::string out;
    console.execute("testObj.add 1 2\n", out, false, false, false, true, false);
    (void)console.getOutputLines().size();
    return 0;
}
