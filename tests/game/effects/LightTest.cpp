// Light templates: made by their type name, their ambient colour set only while a light is
// the active template, always saved, and read back to the same text.
#include "EffectsTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/effects/Light.h"
#include "support/LogCapture.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Looks templates up through the session's manager; light() answers null both for an unknown name
// and for a template that castTo does not accept as a light, so one null check covers both.
class LightTest : public effectstest::EffectsFixture
{
protected:
    LightTemplate* light(const std::string& name)
    {
        IObjectTemplate* t = templates().findTemplate(name);
        return t ? static_cast<LightTemplate*>(t->castTo(LightTemplate::ClassId)) : nullptr;
    }
};

TEST_F(LightTest, ALightSavesItsAmbientColourAndReadsBackTheSame)
{
    run("ObjectTemplate.create Light lamp");
    LightTemplate* t = light("lamp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 38010u);
    // Starts at 0, so a lookup that fails cannot leave the expected id behind by chance.
    u32 registered = 0;
    EXPECT_TRUE(classRegistry().getClassId("vesk.tyr3.world.ObjectTemplate.Light", registered));
    EXPECT_EQ(registered, 38010u);
    for (u32 id : {38010u, 38014u, 37999u})
        EXPECT_EQ(t->castTo(id), t) << id;
    EXPECT_EQ(t->castTo(38001u), nullptr) << "no bundle";
    const std::string fresh = printed(t);
    // A match at position 0 means the text opens with its create line; run again, it makes the
    // template before the settings that apply to it.
    EXPECT_EQ(fresh.rfind("ObjectTemplate.create Light lamp\n", 0), 0u) << fresh;
    EXPECT_NE(fresh.find("ObjectTemplate.setAmbient 0.25/0.25/0.25\n"), std::string::npos) << fresh;

    run("ObjectTemplate.setAmbient 0.5/0.4/0.3");
    const std::string text = printed(t);
    EXPECT_NE(text.find("ObjectTemplate.setAmbient 0.5/0.4/0.3\n"), std::string::npos) << text;
    // The old template goes first, so the text alone has to rebuild it. From here on the template
    // is looked up anew and t is no longer used.
    templates().removeTemplateByName("lamp");
    run(text);
    ASSERT_NE(light("lamp"), nullptr);
    EXPECT_EQ(printed(light("lamp")), text);

    IObject* o = light("lamp")->createObject();
    ASSERT_NE(o, nullptr);
    EXPECT_NE(dynamic_cast<Light*>(o), nullptr);
    EXPECT_EQ(o->getTemplate(), light("lamp"));
}

TEST_F(LightTest, OnlyALightTakesTheAmbientColour)
{
    run("ObjectTemplate.create Light lamp\nObjectTemplate.create Particle spark");
    testsupport::LogCapture quiet;
    // The particle template was created last and is the active one, so the line must change
    // neither it nor the lamp, which keeps 0.25 in each channel.
    run("ObjectTemplate.setAmbient 1/1/1");
    EXPECT_EQ(light("lamp")->getAmbient(), Vec3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(printed(templates().findTemplate("spark")).find("setAmbient"), std::string::npos);
}
} // namespace
