/*
 * Starts the AI module and checks the class it registers for dummy objects, both through a script
 * line that creates a template and through the class registry directly.
 */
#include "AiTestSupport.h"

#include "ai/DummyObject.h"
#include "foundation/ClassRegistry.h"
#include "world/SimpleObject.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiModuleTest = aitest::AiFixture;

TEST_F(AiModuleTest, DummyObjectTemplatesMakePlainSimpleObjects)
{
    // The class has to be registered before the script line can create a template of it.
    aitest::startAiModule();
    line("ObjectTemplate.create DummyObject marker");
    world::IObjectTemplate* t = templates().findTemplate("marker");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), DummyObjectTemplate::ClassId);
    EXPECT_EQ(t->castTo(9990003), t);
    EXPECT_EQ(t->castTo(world::SimpleObjectTemplate::ClassId), nullptr) << "not its base classes' ids";

    world::IObject* o = t->createObject();
    ASSERT_NE(o, nullptr);
    EXPECT_NE(dynamic_cast<world::SimpleObject*>(o), nullptr);
    EXPECT_EQ(o->getTemplate(), t);
    o->release();
}

TEST_F(AiModuleTest, ClassRegistryRefusesAnOuterObject)
{
    aitest::startAiModule();
    IBase* made = classRegistry().createInstance(DummyObjectTemplate::ClassId, world::IObjectTemplate::IID);
    ASSERT_NE(made, nullptr);
    // Any object that is not null will do as the outer one. The refused call makes nothing, so a
    // single release is enough.
    IBase* outer = made;
    EXPECT_EQ(
        classRegistry().createInstance(DummyObjectTemplate::ClassId, world::IObjectTemplate::IID, outer),
        nullptr);
    made->release();
}
} // namespace
