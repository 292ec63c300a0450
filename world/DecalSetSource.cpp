/*
 * Holds one process-wide pointer to the decal set source, null until one is installed.
 */
#include "world/DecalSetSource.h"

namespace vesk::tyr3::world
{
namespace
{
IDecalSetSource* gDecalSetSource = nullptr;
}

void setDecalSetSource(IDecalSetSource* source)
{
    gDecalSetSource = source;
}

IDecalSetSource* decalSetSource()
{
    return gDecalSetSource;
}
} // namespace vesk::tyr3::world
