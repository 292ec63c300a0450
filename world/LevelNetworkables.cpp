/*
 * Keeps one global registry pointer that is never null, so callers get a reference without testing
 * it.
 */
#include "world/LevelNetworkables.h"

namespace vesk::tyr3::world
{
namespace
{
class NullLevelNetworkables final : public ILevelNetworkables
{
public:
    void reset() override {}
};
NullLevelNetworkables gNullLevelNetworkables;
ILevelNetworkables* gLevelNetworkables = &gNullLevelNetworkables;
} // namespace

ILevelNetworkables& levelNetworkables()
{
    return *gLevelNetworkables;
}

void setLevelNetworkables(ILevelNetworkables* networkables)
{
    // The pointer is only borrowed: nothing here deletes the old or the new registry.
    gLevelNetworkables = networkables ? networkables : &gNullLevelNetworkables;
}
} // namespace vesk::tyr3::world
