// Fuzz target of the sound-script language: the input is a script read into patch
// definitions (includes find no files), whose controllers are then built and evaluated.
// The seeds are the scripts kept in tests/fuzz/seeds/sound_script.
#include "foundation/Log.h"
#include "fuzz/FuzzQuietLog.h"
#include "sound/PatchDefinition.h"
#include "sound/SoundControllers.h"
#include "sound/SoundScript.h"

#include <memory>
#include <string_view>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::sound;

namespace
{
struct Patches final : SoundScriptTarget
{
    PatchBuilder* newPatch() override
    {
        lists.push_back(std::make_unique<PatchDefinitionList>());
        return lists.back().get();
    }
    std::vector<std::unique_ptr<PatchDefinitionList>> lists;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 16)) return 0;
    SoundScript script;
    script.setVariable("ROOT/", "");
    script.setVariable("Language", "English");
    script.setVariable("Loop", "@Loop@Loop"); // holds its own key
    script.setSelectedTemplateLevel("HIGH");
    Patches patches;
    script.readText(std::string_view(reinterpret_cast<const char*>(data), size), "Sound/fuzz.ssc", patches);
    ControllerInputs in;
    in.speed = 12.5f;
    in.distance = 30.0f;
    in.externs = {0.5f, 2.0f};
    volatile float sink = 0.0f;
    for (const auto& list : patches.lists)
        for (u32 i = 0; PatchDefinition* d = list->definitionAt(i); ++i)
        {
            if (!d->controllers) continue;
            for (u32 destination = 0; destination < DestinationCount; ++destination)
                if (auto set = d->controllers->buildControllerSet(destination, &in))
                {
                    float v = 1.0f;
                    set->apply(v);
                    sink = sink + v + (set->allOpen() ? 1.0f : 0.0f);
                }
        }
    return 0;
}
