/*
 * Checks where the object grid keeps its objects and whether sphere queries find them. Adding,
 * moving or enabling an object only marks it; updateGrid does the placing. Until the static
 * cullers are built, still objects go to the bin trees, and after that first updateGrid newcomers
 * go to the quad trees, with separate trees for objects with and without collision.
 * removeAllObjects returns the grid to the first state. Tests that want the quad trees from the
 * start therefore call updateGrid once before making an object.
 */
#include "GridTestSupport.h"

#include "support/LogCapture.h"
#include "world/BinTreeCuller.h"
#include "world/ObjectGrid.h"
#include "world/QuadTreeCuller.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;

namespace
{
class ObjectGridTest : public worldtest::GridFixture
{
protected:
    ObjectGrid& grid() { return manager().getGrid(); }
    bool isQuad(ICuller* c)
    {
        return c == grid().getDynamicCuller() || c == grid().getDynamicNoCollisionCuller();
    }
    std::vector<IObject*> near(const Vec3& c, float r)
    {
        std::vector<IObject*> out;
        manager().getObjectsInSphere(&c, r, &out, nullptr);
        return out;
    }
    // A moving object (isDynamic before it enters the grid).
    GridBall* mover(const Vec3& p, float r, bool visible)
    {
        auto* b = new (std::nothrow) GridBall(r);
        b->attachGeometry();
        b->setFlags(
            ObjectFlags::IsDynamic | ObjectFlags::HasCollision | (visible ? ObjectFlags::IsVisible : 0u), 0);
        // This flag enters the object in the grid, so it is set in a second call, once the others
        // hold.
        b->setFlags(ObjectFlags::IsInGrid, 0);
        b->setAbsolutePosition(p);
        return b;
    }
};

// The expected radius is half the longer side plus half the diagonal plus 2: for 2000 by 1000 that
// is 1000 + 1118.034 + 2. Unequal sides are logged but still laid out.
TEST_F(ObjectGridTest, InitGridLaysTheQuadTreesOverTheLevel)
{
    struct Case
    {
        Vec2 min, max;
        float rootRadius;
        bool notSquare;
    } cases[] = {
        {{0, 0}, {2000, 2000}, 1000.0f + 1414.2136f + 2.0f, false},
        {{0, 0}, {2000, 1000}, 1000.0f + 1118.034f + 2.0f, true},
        {{0, 0}, {400, 400}, 200.0f + 282.8427f + 2.0f, false},
    };
    for (const Case& c : cases)
    {
        testsupport::LogCapture log;
        manager().initGrid(c.min, c.max, 0, Vec3());
        for (ICuller* culler : {grid().getDynamicCuller(), grid().getDynamicNoCollisionCuller()})
            EXPECT_NEAR(static_cast<QuadTreeCuller*>(culler)->getRootRadius(), c.rootRadius, 0.01f);
        EXPECT_EQ(log.contains("grid not sqr"), c.notSquare);
    }
}

TEST_F(ObjectGridTest, InitGridRefusesCornersThatLayNoTreeOut)
{
    manager().initGrid(Vec2(0, 0), Vec2(400, 400), 0, Vec3());
    const float before = static_cast<QuadTreeCuller*>(grid().getDynamicCuller())->getRootRadius();
    const float nan = std::nanf("");
    // The corners are reversed, not a number, and a box of zero width. A root radius equal to the
    // one before shows that the old layout stays in use.
    for (auto [min, max] : {std::pair{Vec2(10, 10), Vec2(0, 0)}, std::pair{Vec2(0, 0), Vec2(nan, 5)},
                            std::pair{Vec2(0, 0), Vec2(0, 100)}})
    {
        testsupport::LogCapture log;
        manager().initGrid(min, max, 0, Vec3());
        EXPECT_TRUE(log.contains("initGrid: refused corners"));
        EXPECT_FLOAT_EQ(static_cast<QuadTreeCuller*>(grid().getDynamicCuller())->getRootRadius(), before);
    }
}

TEST_F(ObjectGridTest, StillObjectsOfTheLoadGoToTheBinTreesLaterOnesToTheQuadTrees)
{
    GridBall* solid = ball({10, 5, 10}, 1.0f, true);
    GridBall* soft = ball({20, 5, 10}, 1.0f, false);
    EXPECT_EQ(grid().cullerOf(solid), nullptr) << "placed at the next updateGrid only";
    manager().updateGrid();
    EXPECT_TRUE(grid().isStaticCullerBuilt());
    EXPECT_EQ(grid().cullerOf(solid), grid().getStaticCuller());
    EXPECT_EQ(grid().cullerOf(soft), grid().getNoCollisionCuller());
    EXPECT_FALSE(solid->flags & ObjectFlags::InQuadTreeCuller);
    EXPECT_FALSE(solid->flags & ObjectFlags::Moved) << "cleared once placed";

    GridBall* late = ball({30, 5, 10}, 1.0f, true);
    GridBall* lateSoft = ball({40, 5, 10}, 1.0f, false);
    manager().updateGrid();
    EXPECT_EQ(grid().cullerOf(late), grid().getDynamicCuller());
    EXPECT_EQ(grid().cullerOf(lateSoft), grid().getDynamicNoCollisionCuller());
    EXPECT_TRUE(late->flags & ObjectFlags::InQuadTreeCuller);
    // One query finds an object in a quad tree, the other one in a bin tree: a search has to cover
    // both.
    EXPECT_EQ(near({30, 5, 10}, 0.5f), (std::vector<IObject*>{late}));
    EXPECT_EQ(near({10, 5, 10}, 0.5f), (std::vector<IObject*>{solid}));
}

// Placed at the origin, where a position of all zeros must still count as a real place.
TEST_F(ObjectGridTest, ObjectsAtHeightZeroArePlacedAndFound)
{
    manager().updateGrid(); // the static tree is built: the next one goes to a quad tree
    GridBall* b = ball({0, 0, 0}, 1.0f);
    manager().updateGrid();
    EXPECT_NE(grid().entryOf(b), nullptr);
    EXPECT_EQ(near({0, 0, 0}, 0.5f), (std::vector<IObject*>{b}));
}

TEST_F(ObjectGridTest, AStillObjectWithScaledGeometryGetsItsRadiusRecomputed)
{
    GridBall* plain = ball({10, 5, 10}, 1.0f);
    GridBall* scaled = ball({20, 5, 10}, 1.0f);
    scaled->geometry()->scalable = true;
    scaled->geometry()->scale = Vec3(2, 1, 1);
    plain->geometry()->scalable = true;
    // The flag is cleared on both first, so finding it set afterwards is the work of updateGrid,
    // which reacts to the scale of 2 on one axis and not to the unchanged scale of the plain ball.
    for (GridBall* b : {plain, scaled})
        b->setFlags(0, ObjectFlags::RadiusDirty);
    manager().updateGrid();
    EXPECT_TRUE(scaled->flags & ObjectFlags::RadiusDirty);
    EXPECT_FALSE(plain->flags & ObjectFlags::RadiusDirty);
}

TEST_F(ObjectGridTest, ADisabledObjectLeavesItsCullerButNotTheMaps)
{
    GridBall* b = ball({10, 5, 10}, 1.0f);
    manager().updateGrid();
    b->setFlags(ObjectFlags::IsDisabled, 0);
    manager().updateGrid();
    // Disabling takes the object out of spatial queries only; a lookup by id still finds it.
    EXPECT_EQ(grid().cullerOf(b), nullptr);
    EXPECT_EQ(manager().findCollisionGridObject(b->getObjectId()), b);
    EXPECT_TRUE(near({10, 5, 10}, 0.5f).empty());
    b->setFlags(0, ObjectFlags::IsDisabled); // marks it moved again
    manager().updateGrid();
    // It began in a bin tree but comes back to a quad tree, since the static trees are already
    // built.
    EXPECT_EQ(grid().cullerOf(b), grid().getDynamicCuller());
    EXPECT_EQ(near({10, 5, 10}, 0.5f), (std::vector<IObject*>{b}));
}

TEST_F(ObjectGridTest, MovingObjectsAreRefreshedWhileVisible)
{
    manager().updateGrid();
    GridBall* seen = mover({100, 5, 100}, 1.0f, true);
    manager().updateGrid();
    EXPECT_EQ(grid().cullerOf(seen), grid().getDynamicCuller());
    seen->setAbsolutePosition({130, 5, 100});
    manager().updateGrid();
    // The new place is found and the old one is empty, so the entry was moved and not doubled.
    EXPECT_EQ(near({130, 5, 100}, 0.5f), (std::vector<IObject*>{seen}));
    EXPECT_TRUE(near({100, 5, 100}, 0.5f).empty());
}

TEST_F(ObjectGridTest, CollisionChangesMoveTheObjectBetweenMaps)
{
    GridBall* b = ball({10, 5, 10}, 1.0f, true);
    manager().updateGrid();
    const u32 id = b->getObjectId();
    // The maps change inside this call. The culler gets the object back only at an updateGrid, and
    // none follows, so the query finds nothing.
    b->setFlags(0, ObjectFlags::HasCollision);
    EXPECT_EQ(manager().findCollisionGridObject(id), nullptr);
    EXPECT_EQ(manager().findNoCollisionGridObject(id), b);
    EXPECT_EQ(grid().cullerOf(b), nullptr) << "taken out with the old maps";
    EXPECT_TRUE(near({10, 5, 10}, 0.5f).empty());
}

TEST_F(ObjectGridTest, NonRootObjectsAreLoggedAndEntered)
{
    auto* b = new (std::nothrow) GridBall(1.0f);
    b->setFlags(ObjectFlags::HasCollision, ObjectFlags::IsRoot);
    testsupport::LogCapture log;
    manager().addGridObject(b);
    // The log line is a warning only: the object enters the collision map all the same.
    EXPECT_TRUE(log.contains("Tried to add a non root parent object to the grid: "));
    EXPECT_EQ(manager().findCollisionGridObject(b->getObjectId()), b);
    manager().removeGridObject(b);
    b->setFlags(ObjectFlags::IsRoot, 0);
}

TEST_F(ObjectGridTest, ADestroyedObjectIsForgottenBeforeTheNextUpdate)
{
    GridBall* b = ball({10, 5, 10}, 1.0f);
    GridBall* other = ball({20, 5, 10}, 1.0f);
    // Kept because b may not be used once processRemovals has run.
    const u32 id = b->getObjectId();
    b->remove();
    manager().processRemovals();
    EXPECT_EQ(manager().findCollisionGridObject(id), nullptr);
    // b was still waiting to be placed when it was destroyed, so this update must no longer reach
    // it, while other is placed as usual.
    manager().updateGrid();
    EXPECT_EQ(near({10, 5, 10}, 3.0f), (std::vector<IObject*>{}));
    EXPECT_EQ(near({20, 5, 10}, 0.5f), (std::vector<IObject*>{other}));
}

TEST_F(ObjectGridTest, AnObjectOutsideTheQuadTreeIsRefusedUntilItComesBack)
{
    manager().updateGrid();
    GridBall* b = ball({9000, 5, 0}, 1.0f);
    manager().updateGrid();
    EXPECT_EQ(grid().entryOf(b), nullptr);
    EXPECT_TRUE(near({9000, 5, 0}, 2.0f).empty());
    // Moving the object marks it again, which gives the refused object a new try at the next
    // updateGrid.
    b->setAbsolutePosition({50, 5, 0});
    manager().updateGrid();
    EXPECT_EQ(near({50, 5, 0}, 0.5f), (std::vector<IObject*>{b}));
}

TEST_F(ObjectGridTest, RemoveAllObjectsEmptiesTheGridAndTheNextLevelUsesTheBinTreesAgain)
{
    ball({10, 5, 10}, 1.0f);
    manager().updateGrid();
    manager().removeAllObjects();
    EXPECT_TRUE(manager().getCollisionGridObjects()->empty());
    // With this false, the next updateGrid builds the static trees anew, and next lands in one of
    // them.
    EXPECT_FALSE(grid().isStaticCullerBuilt());
    std::vector<IObject*> all;
    grid().getStaticCuller()->getAllObjects(&all);
    EXPECT_TRUE(all.empty());
    GridBall* next = ball({10, 5, 10}, 1.0f);
    manager().updateGrid();
    EXPECT_EQ(grid().cullerOf(next), grid().getStaticCuller());
}
} // namespace
