#include "world/NullTerrain.h"

namespace vesk::tyr3::geom
{
namespace
{
RefPtr<IBase>& currentTerrainSlot()
{
    static RefPtr<IBase> slot;
    return slot;
}

u32 terrainChanges = 0;

// Answers ITerrain when the current terrain has none of its own.
ITerrain& fallbackTerrain()
{
    static RefPtr<NullTerrain> fallback(new NullTerrain);
    return *fallback;
}
} // namespace

IBase* NullTerrain::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == ITerrain::IID) return static_cast<ITerrain*>(this);
    if (iid == ITerrainIntersect::IID) return &ground;
    return nullptr;
}

bool NullTerrain::GroundPart::intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction,
                                               Vec3& outNormal, Vec3& outPoint, float& outFacing,
                                               float& outDepth, u32*)
{
    outDepth = start.y - GroundHeight;
    if (start.y > GroundHeight) return false;
    outNormal = Vec3(0.0f, 1.0f, 0.0f);
    outPoint = Vec3(start.x, GroundHeight, start.z);
    outFacing = direction.y;
    return direction.y < -0.00001f;
}

IBase* getCurrentTerrain()
{
    RefPtr<IBase>& slot = currentTerrainSlot();
    if (!slot) slot.reset(static_cast<ITerrain*>(new NullTerrain));
    return slot.get();
}

void setCurrentTerrain(IBase* terrain)
{
    if (!terrain)
        terrain = static_cast<ITerrain*>(new NullTerrain);
    else
        terrain->addRef();
    // The slot holds the new terrain before the old one goes: a terrain that looks at the
    // slot while it is destroyed finds its successor there.
    RefPtr<IBase> previous(currentTerrainSlot().detach());
    currentTerrainSlot().reset(terrain);
    ++terrainChanges;
}

u32 currentTerrainChanges()
{
    return terrainChanges;
}

ITerrain& currentTerrainInterface()
{
    ITerrain* t = queryInterfaceAs<ITerrain>(getCurrentTerrain());
    return t ? *t : fallbackTerrain();
}

ScopedCurrentTerrain::ScopedCurrentTerrain(IBase* terrain)
{
    previous.reset(getCurrentTerrain());
    previous->addRef();
    setCurrentTerrain(terrain);
}

ScopedCurrentTerrain::~ScopedCurrentTerrain()
{
    setCurrentTerrain(previous.get());
}
} // namespace vesk::tyr3::geom
