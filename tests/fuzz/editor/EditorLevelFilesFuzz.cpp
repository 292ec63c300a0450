// Fuzz target of the editor's saved-file loading: the input's first byte chooses which
// template names exist (and which objects the saved objects file holds), the rest is the text
// of a saved templates file and of a level's object script. What either pass gives back keeps
// the input's lines, each as it was or emptied; nothing existing, nothing is emptied.
#include "fuzz/FuzzQuietLog.h"
#include "tools/editor/SavedLevelText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vesk::tyr3::tool;

namespace
{
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();)
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The lines of the result are the input's, each kept or emptied; emptied only where allowed.
void expectKeptOrEmptied(const std::string& input, const std::string& result, bool mayEmpty)
{
    const std::vector<std::string> before = lines(input), after = lines(result);
    if (after.size() != before.size()) std::abort();
    for (std::size_t i = 0; i < before.size(); ++i)
        if (after[i] != before[i] && !(mayEmpty && after[i].empty())) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A name exists when its length and the choice agree in their low bits.
    const TemplateQuestion some = [choice](const std::string& name)
    { return !name.empty() && ((name.size() ^ choice) & 3) == 0; };
    const TemplateQuestion none = [](const std::string&) { return false; };

    const std::string kept = newTemplateLines(text, some);
    if (!kept.empty()) expectKeptOrEmptied(text, kept, true);
    const std::string all = newTemplateLines(text, none);
    if (!all.empty()) expectKeptOrEmptied(text, all, false);
    expectKeptOrEmptied(text, withoutHeldObjects(text, some), true);
    expectKeptOrEmptied(text, withoutHeldObjects(text, none), false);
    return 0;
}
