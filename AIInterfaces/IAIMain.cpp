/*
 * Publishes the main object's two bases separately, each from its own constructor to its
 * destructor, and reads the clock through the first.
 */
#include "AIInterfaces/IAIMain.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
IAIMainCore::IAIMainCore()
{
    PublishedInterface<IAIMainCore>::publish(this);
}

IAIMainCore::~IAIMainCore()
{
    PublishedInterface<IAIMainCore>::withdraw(this);
}

IAIMain::IAIMain()
{
    PublishedInterface<IAIMain>::publish(this);
}

IAIMain::~IAIMain()
{
    PublishedInterface<IAIMain>::withdraw(this);
}

IAIMainCore* aiMainCore()
{
    return PublishedInterface<IAIMainCore>::get();
}

f32 aiClockTime()
{
    IAIMainCore* core = aiMainCore();
    // A caller can't tell 0 for no core from a clock that stands at 0.
    return core ? core->getTime() : 0.0f;
}

IAIMain* aiMainInterface()
{
    return PublishedInterface<IAIMain>::get();
}
} // namespace vesk::tyr3::ai
