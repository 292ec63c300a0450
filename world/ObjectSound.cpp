#include "world/ObjectSound.h"

#include "world/TemplateSoundScript.h"

namespace vesk::tyr3::world
{
namespace
{
IObjectSoundFactory* gObjectSoundFactory = nullptr;
}

void setObjectSoundFactory(IObjectSoundFactory* factory)
{
    gObjectSoundFactory = factory;
}

IObjectSoundFactory* objectSoundFactory()
{
    return gObjectSoundFactory;
}

std::unique_ptr<IObjectSound> makeObjectSound(const TemplateSoundScript& scripts, IObject* owner)
{
    if (!gObjectSoundFactory || getDisableSoundScript() || scripts.getLoadedScripts().empty()) return nullptr;
    return gObjectSoundFactory->create(scripts, owner);
}
} // namespace vesk::tyr3::world
