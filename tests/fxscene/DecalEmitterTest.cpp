// Objects of decal-emitter templates take a decal set from the decal manager as their
// component, and the world scene's after-objects pass draws (and expires) the decals.
#include "EffectsTestSupport.h"

#include "fx/Decals.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ClassRegistry.h"
#include "world/DecalSetSource.h"
#include "world/IObjectManager.h"
#include "world/SceneEffects.h"

namespace fxscenetest
{
namespace
{
float decalEmitterNow = 0.0f;

class DecalEmitterTest : public EffectsFixture
{
protected:
    DecalEmitterTest()
    {
        world::setDecalClock([] { return decalEmitterNow; });
        decalEmitterNow = 0.0f;
    }
    ~DecalEmitterTest() override
    {
        world::objectManager()->removeAllObjects();
        world::setDecalClock(nullptr);
    }
    // A new object of the template; the active object.
    world::IObject* create(const std::string& templateName)
    {
        line("Object.create " + templateName);
        return world::objectManager()->getActiveObject();
    }
    static world::DecalSet* setOf(world::IObject* o)
    {
        return o ? static_cast<world::DecalSet*>(
                       o->getComponent(world::ComponentId::DecalEmitter, world::DecalSet::IID))
                 : nullptr;
    }
};

TEST_F(DecalEmitterTest, EmitterObjectsTakeASetOwnedByThemselves)
{
    RefPtr<world::DecalManager> manager(new world::DecalManager);
    EXPECT_EQ(world::decalSetSource(), manager.get());
    runText("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.hasDecalEmitter 1\n"
            "ObjectTemplate.create SimpleObject crate\n");
    world::IObject* wheel = create("wheel");
    world::IObject* crate = create("crate");
    ASSERT_TRUE(wheel && crate);
    world::DecalSet* set = setOf(wheel);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getOwner(), wheel);
    EXPECT_EQ(setOf(crate), nullptr); // not an emitter
    EXPECT_EQ(manager->getSetCount(), 1u);

    // Two wheels, two sets.
    world::IObject* second = create("wheel");
    ASSERT_NE(setOf(second), nullptr);
    EXPECT_NE(setOf(second), set);
    EXPECT_EQ(manager->getSetCount(), 2u);

    // The objects go; the manager's next draw lets go of their sets instead of drawing at
    // them.
    set->addDecal(Vec3(), Vec3(0, 0, 1), 1);
    world::objectManager()->removeAllObjects();
    EXPECT_EQ(manager->getSetCount(), 2u);
    manager->draw(0);
    EXPECT_EQ(manager->getSetCount(), 0u);

    manager.reset();
    EXPECT_EQ(world::decalSetSource(), nullptr);
}

TEST_F(DecalEmitterTest, WithoutADecalManagerEmittersHaveNoSet)
{
    ASSERT_EQ(world::decalSetSource(), nullptr);
    runText("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.hasDecalEmitter 1\n");
    world::IObject* wheel = create("wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(setOf(wheel), nullptr);
}

TEST_F(DecalEmitterTest, TheSceneDrawsTheDecalsAfterTheObjects)
{
    RefPtr<world::DecalManager> manager(new world::DecalManager);
    runText("ObjectTemplate.create SimpleObject wheel\nObjectTemplate.hasDecalEmitter 1\n");
    world::DecalSet* set = setOf(create("wheel"));
    ASSERT_NE(set, nullptr);
    set->addDecal(Vec3(), Vec3(0, 0, 1), 1);
    world::ISceneEffects* effects = world::sceneEffects();
    ASSERT_NE(effects, nullptr);
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);

    // Drawing is what expires decals: one older than ten seconds is gone after the pass.
    decalEmitterNow = 5.0f;
    effects->drawAfterWorld(view.get(), 0.0f);
    EXPECT_EQ(set->getDecals().size(), 1u);
    decalEmitterNow = 10.5f;
    effects->drawAfterWorld(view.get(), 0.0f);
    EXPECT_TRUE(set->getDecals().empty());
}
} // namespace
} // namespace fxscenetest
