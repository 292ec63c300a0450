/*
 * Joins the process-wide SoundScript to the owning lists its patches end up in. A read empties the
 * list, wraps it in a ContainerTarget and runs the shared reader, which asks that target for each
 * new patch. Variables and the template level live in the shared reader, so a setting made by one
 * caller holds for the later reads of all. A static object hooks the same path into the world
 * templates.
 */
#include "sound/SoundScriptReader.h"

#include "sound/OwningList.h"
#include "sound/PatchDefinition.h"
#include "sound/SoundScript.h"

#include <memory>

namespace vesk::tyr3::sound
{
namespace
{
// Each "newPatch" becomes a new patch of the container.
class ContainerTarget final : public SoundScriptTarget
{
public:
    explicit ContainerTarget(IOwningList& container) : container(container) {}
    PatchBuilder* newPatch() override
    {
        // The container gets the patch while it is still empty; the reader then fills it through
        // the returned pointer.
        auto* patch = new PatchDefinitionList;
        container.add(patch);
        return patch;
    }

private:
    IOwningList& container;
};

// What the world templates read their "loadSoundScript" files with.
class TemplateScriptReader final : public world::ISoundScriptReader
{
public:
    TemplateScriptReader() { world::setSoundScriptReader(this); }
    ~TemplateScriptReader() override
    {
        // Only its own registration is withdrawn, so a reader installed later stays in place.
        if (world::soundScriptReader() == this) world::setSoundScriptReader(nullptr);
    }
    std::unique_ptr<world::SoundScriptContainer> readSoundScript(const std::string& fileName) override
    {
        std::unique_ptr<OwningList> list = newOwningList();
        // The qualifier is needed: unqualified, the name finds this one-argument member, which
        // hides the free function.
        if (!sound::readSoundScript(fileName, list.get())) return nullptr;
        return list;
    }
    void setVariable(const std::string& name, const std::string& value) override
    {
        setSoundScriptVariable(name, value);
    }
};

const TemplateScriptReader templateScriptReader;
} // namespace

SoundScript& soundScriptReader()
{
    // Built on the first call, so it can be used during static initialisation too.
    static SoundScript reader;
    return reader;
}

bool readSoundScript(const std::string& fileName, IOwningList* container)
{
    if (!container) return false;
    container->clear();
    ContainerTarget target(*container);
    return soundScriptReader().readFile(fileName, target);
}

void setSoundScriptVariable(const std::string& name, const std::string& value)
{
    soundScriptReader().setVariable(name, value);
}

void setSoundScriptTemplateLevel(const std::string& level)
{
    soundScriptReader().setSelectedTemplateLevel(level);
}

void clearSoundScriptSettings()
{
    soundScriptReader().clearVariables();
    soundScriptReader().setSelectedTemplateLevel({});
}
} // namespace vesk::tyr3::sound
