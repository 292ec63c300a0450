#include "geom/templates/NullTerrain.h"

namespace vesk::tyr3::geom
{
namespace
{
RefPtr<IBase>& terrainSlot()
{
    static RefPtr<IBase> slot;
    return slot;
}
} // namespace

IBase* NullTerrain::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == ITerrain::IID) return static_cast<ITerrain*>(this);
    if (iid == ICollisionMesh::IID) return &ground;
    return nullptr;
}

bool NullTerrain::GroundPart::intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction,
                                               Vec3& outNormal, Vec3& outPoint, float& outExtra,
                                               float& outDepth, u32*)
{
    // Written on a miss too: a start at height 12 gives 2 and false; one at 7 gives -3 and,
    // pointing down, a hit at height 10.
    outDepth = start.y - GroundHeight;
    if (start.y > GroundHeight) return false;
    outNormal = Vec3(0.0f, 1.0f, 0.0f);
    outPoint = Vec3(start.x, GroundHeight, start.z);
    outExtra = direction.y;
    return direction.y < -0.00001f;
}

IBase* currentTerrain()
{
    RefPtr<IBase>& slot = terrainSlot();
    if (!slot) slot.reset(static_cast<ITerrain*>(new NullTerrain));
    return slot.get();
}

void setCurrentTerrain(IBase* terrain)
{
    // The slot takes over this reference; a null terrain just empties it, and the next
    // currentTerrain() call makes a new NullTerrain.
    if (terrain) terrain->addRef();
    terrainSlot().reset(terrain);
}
} // namespace vesk::tyr3::geom
