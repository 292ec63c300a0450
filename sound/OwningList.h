// The container a sound script is read into: an owning list of the script's patches (one
// PatchDefinitionList per "newPatch") with a read cursor, which a SoundPlayerGroup walks to
// make one player per patch. It is also the parsed script the world templates keep.
//
//   std::unique_ptr<OwningList> patches = newOwningList();
//   readSoundScript("Sound/tank.ssc", patches.get());
//   patches->rewind();
//   while (PatchBuilder* p = patches->next()) ...
#pragma once

#include "foundation/Types.h"
#include "world/TemplateSoundScript.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::sound
{
class PatchBuilder;

class IOwningList : public world::SoundScriptContainer
{
public:
    // Takes ownership; answers the new count.
    virtual u32 add(PatchBuilder* object) = 0;
    // Destroys every element.
    virtual void clear() = 0;
    virtual void rewind() = 0;
    // The element under the cursor, then advances; null at the end.
    virtual PatchBuilder* next() = 0;
};

class OwningList final : public IOwningList
{
public:
    OwningList();
    ~OwningList() override;

    u32 add(PatchBuilder* object) override;
    void clear() override;
    void rewind() override { cursor = 0; }
    PatchBuilder* next() override;

    u32 size() const { return u32(objects.size()); }
    PatchBuilder* at(u32 i) const { return i < objects.size() ? objects[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<PatchBuilder>> objects;
    std::size_t cursor = 0;
};

std::unique_ptr<OwningList> newOwningList();
} // namespace vesk::tyr3::sound
