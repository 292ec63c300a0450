// The effect templates made by script lines: their registration, their "ObjectTemplate"
// members (each offered only for its own class) and their script writers, whose text runs
// again to the same text.
#include "EffectsTestSupport.h"

#include "fx/Decals.h"

#include "foundation/ClassRegistry.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/SpriteParticle.h"
#include "support/LogCapture.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Tests run script lines through the fixture, then look either at the fields of the live template
// or at the text printed from it.
class TemplateScripts : public effectstest::EffectsFixture
{
protected:
    // The script text of the template of that name.
    std::string printedTemplate(const std::string& name)
    {
        // A missing template yields a marker text with its name instead of a null passed on to
        // printed(), so a failed comparison says which template was not there.
        IObjectTemplate* t = templates().findTemplate(name);
        return t ? printed(t) : std::string("(no template " + name + ")");
    }
    // The text that the settings lines of a template write after its header.
    std::string ownLines(const std::string& type, const std::string& name, const std::string& settings)
    {
        // The header must be spelt exactly as the writer prints it, since it is cut off the front
        // of the text below. The settings do not name the template: they act on the one that the
        // create line has just made active.
        const std::string header = "ObjectTemplate.create " + type + " " + name + "\n";
        run(header + settings);
        const std::string text = printedTemplate(name);
        // With position 0, rfind can match only at the very start, so this asks whether the text
        // begins with the header. If not, the whole text comes back behind a marker for the
        // failure message to show.
        if (text.rfind(header, 0) != 0) return "(header missing) " + text;
        return text.substr(header.size());
    }
    testsupport::LogCapture log; // textures are not found here
};

TEST_F(TemplateScripts, TheTypeNamesMakeTemplatesOfTheirClasses)
{
    // The type is the word after ObjectTemplate.create, the registry name the key in the class
    // registry. The two need not agree: SpriteParticle is registered with the ending
    // SpriteParticleNew.
    struct Case
    {
        const char* type;
        u32 classId;
        const char* registryName;
    };
    for (const Case c : {Case{"EffectBundle", 38004, "vesk.tyr3.world.ObjectTemplate.EffectBundle"},
                         Case{"Emitter", 38005, "vesk.tyr3.world.ObjectTemplate.Emitter"},
                         Case{"Particle", 38011, "vesk.tyr3.world.ObjectTemplate.Particle"},
                         Case{"SpriteParticle", 38048, "vesk.tyr3.world.ObjectTemplate.SpriteParticleNew"}})
    {
        SCOPED_TRACE(c.type);
        // The prefix and the type give each template a name of its own, such as fx_Emitter, by
        // which the checks after the loop find it again.
        run(std::string("ObjectTemplate.create ") + c.type + " fx_" + c.type);
        IObjectTemplate* t = templates().findTemplate(std::string("fx_") + c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getClassId(), c.classId);
        EXPECT_NE(t->castTo(ObjectTemplate::ClassId), nullptr);
        // The flag is there straight after the create line, before any settings line has run.
        EXPECT_TRUE(t->getFlags() & TemplateFlags::PreCacheObject);
        // Zero is none of the expected ids, so a lookup that leaves the variable alone cannot pass
        // the comparison below.
        u32 registered = 0;
        EXPECT_TRUE(classRegistry().getClassId(c.registryName, registered));
        EXPECT_EQ(registered, c.classId);
    }
    // The casts tell the families apart: an emitter template is also a simple object template, a
    // particle template is not. That is why an emitter's printed text has base lines ahead of its
    // own.
    EXPECT_NE(templates().findTemplate("fx_Emitter")->castTo(SimpleObjectTemplate::ClassId), nullptr);
    EXPECT_NE(templates().findTemplate("fx_EffectBundle")->castTo(BundleTemplate::ClassId), nullptr);
    EXPECT_EQ(templates().findTemplate("fx_Particle")->castTo(SimpleObjectTemplate::ClassId), nullptr);
}

TEST_F(TemplateScripts, TheClassListMakesTheDecalManager)
{
    u32 registered = 0;
    ASSERT_TRUE(classRegistry().getClassId("vesk.tyr3.world.DecalManager", registered));
    EXPECT_EQ(registered, DecalManager::ClassId);
    IBase* made = classRegistry().createInstance(DecalManager::ClassId, DecalManager::IID);
    ASSERT_NE(made, nullptr);
    // Creating the instance is enough to make decalManager() return it. The cast brings both sides
    // to IBase, so the same object compares equal as an address.
    EXPECT_EQ(static_cast<IBase*>(decalManager()), made) << "the new manager serves the decal sets";
    // This gives up the last reference. The accessor then returns null, so it does not keep the
    // manager alive by itself, and this one is not left behind for later tests.
    made->release();
    EXPECT_EQ(decalManager(), nullptr);
}

TEST_F(TemplateScripts, OneMemberNameReachesTheActiveTemplatesClass)
{
    // Each create line makes its template the active one, so the same member name reaches an
    // emitter, a particle and a sprite in turn. The three values differ, so one landing in the
    // wrong template would show.
    run("ObjectTemplate.create Emitter sparks\nObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n"
        "ObjectTemplate.create Particle spark\nObjectTemplate.timeToLive CRD_NONE/3/0/1\n"
        "ObjectTemplate.create SpriteParticle smoke\nObjectTemplate.timeToLive CRD_NORMAL/4/1/0");
    auto* emitter = static_cast<EmitterTemplate*>(templates().findTemplate("sparks"));
    auto* particle = static_cast<ParticleTemplate*>(templates().findTemplate("spark"));
    auto* sprite = static_cast<SpriteParticleTemplate*>(templates().findTemplate("smoke"));
    ASSERT_TRUE(emitter && particle && sprite);
    EXPECT_EQ(randomDistributionText(emitter->timeToLive), "CRD_UNIFORM/1/2/0");
    EXPECT_EQ(randomDistributionText(particle->timeToLive), "CRD_NONE/3/0/1");
    // The sprite template holds this value in its particle system, while the other two hold it as
    // a field of the template itself.
    EXPECT_EQ(randomDistributionText(sprite->getParticleSystem()->timeToLive), "CRD_NORMAL/4/1/0");
    // A member without an argument reads its value back. The template created last, smoke, is
    // still active, so its value is the one returned.
    EXPECT_EQ(run("ObjectTemplate.timeToLive"), "CRD_NORMAL/4/1/0");
    // Members of the other classes do not reach a sprite template.
    run("ObjectTemplate.looping 1\nObjectTemplate.sizeModifier 1/1/1");
    // The looping member belongs to emitters and sizeModifier to particles. With smoke active
    // neither line applies, and the templates made earlier keep false and 0.
    EXPECT_FALSE(emitter->looping);
    EXPECT_FLOAT_EQ(particle->sizeModifier.x, 0.0f);
}

TEST_F(TemplateScripts, ParticleMembers)
{
    // The mesh member is a shorter way to set the geometry: Debris is stored as MRMMesh:Debris,
    // reads back in that full form, and is printed under the name geometry.
    run("ObjectTemplate.create Particle spark\nObjectTemplate.mesh Debris");
    auto* t = static_cast<ParticleTemplate*>(templates().findTemplate("spark"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->geometry, "MRMMesh:Debris");
    EXPECT_EQ(run("ObjectTemplate.mesh"), "MRMMesh:Debris");
    run("ObjectTemplate.hasResponsePhysics 0");
    // A line with 0 does not clear this flag: the read after it still gives 1, and the text
    // printed at the end of the test has no line for it.
    EXPECT_EQ(run("ObjectTemplate.hasResponsePhysics"), "1");
    // Each axis member changes only its own component. Starting from 0/0/0, Z set to 2 and X set
    // to -1 give -1/0/2, which the writer puts out as a single sizeModifier line.
    run("ObjectTemplate.sizeModifierZ 2\nObjectTemplate.sizeModifierX -1");
    EXPECT_FLOAT_EQ(t->sizeModifier.z, 2.0f);
    EXPECT_FLOAT_EQ(t->sizeModifier.x, -1.0f);
    EXPECT_EQ(run("ObjectTemplate.sizeModifierZ"), "2");
    // A curve is a list of points parted by bars, each a position and a value: this one falls from
    // 1 at 0 to 0 at 100.
    run("ObjectTemplate.alphaOverTime 0/1|100/0");
    EXPECT_EQ(run("ObjectTemplate.alphaOverTime"), "0/1|100/0");
    // The whole text is compared, so this also shows that members nobody set, such as timeToLive
    // and drag, write no line.
    EXPECT_EQ(printedTemplate("spark"), "ObjectTemplate.create Particle spark\n"
                                        "ObjectTemplate.geometry MRMMesh:Debris\n"
                                        "ObjectTemplate.sizeModifier -1/0/2\n"
                                        "ObjectTemplate.alphaOverTime 0/1|100/0\n");
}

TEST_F(TemplateScripts, EmitterMembers)
{
    run("ObjectTemplate.create Emitter sparks\nObjectTemplate.startProbability 0.25");
    auto* t = static_cast<EmitterTemplate*>(templates().findTemplate("sparks"));
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getStartProbability(), 0.25f);
    // A refused value must leave the earlier 0.25 in place, neither clamped to a limit nor reset.
    // NaN is its own case because it compares false with both limits, so a test for below 0 or
    // above 1 alone would let it through.
    for (const char* refused : {"1.5", "-0.1", "nan"})
    {
        run(std::string("ObjectTemplate.startProbability ") + refused);
        EXPECT_FLOAT_EQ(t->getStartProbability(), 0.25f) << refused;
    }
    // The name is kept as plain text. This test makes no template called spark, so the setting
    // does not need its target to exist.
    run("ObjectTemplate.template spark\nObjectTemplate.IntensityAtSpeed 20");
    EXPECT_EQ(t->templateName, "spark");
    EXPECT_FLOAT_EQ(t->intensityAtSpeed, 20.0f);
    // Its objects are emitters, inactive until started.
    IObject* e = t->createObject();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flags & ObjectFlags::IsDisabled);
    // Just above the default is written (to six digits); the default itself is not.
    run("ObjectTemplate.lodDistance 300.0001");
    // The writer compares the stored float with the default, not the printed digits. Floats near
    // 300 lie about 0.00003 apart, so 300.0001 is a different value and gets its line, yet six
    // digits show it as 300.
    EXPECT_NE(printedTemplate("sparks").find("ObjectTemplate.lodDistance 300\n"), std::string::npos);
    // Going back to the default removes the line again: what counts is the present value, not
    // whether the member was ever set.
    run("ObjectTemplate.lodDistance 300");
    EXPECT_EQ(printedTemplate("sparks").find("lodDistance"), std::string::npos);
}

TEST_F(TemplateScripts, DefaultsWriteOnlyTheirFixedLines)
{
    EXPECT_EQ(ownLines("Particle", "p", ""), "");
    // These two lines come out although nothing was set. The colour line has no points, so it ends
    // with the space after its name.
    EXPECT_EQ(ownLines("SpriteParticle", "s", ""),
              "ObjectTemplate.initRotation CRD_NONE/1/0/0\nObjectTemplate.colorRGBAOverTime \n");
    const std::string emitter = ownLines("Emitter", "e", "");
    const std::string tail = "ObjectTemplate.template \nObjectTemplate.startRotation CRD_NONE/1/0/0\n";
    // The sizes are unsigned, so a text shorter than the tail would make the subtraction below
    // wrap round to a huge offset. Stopping here prevents that.
    ASSERT_GE(emitter.size(), tail.size());
    EXPECT_EQ(emitter.substr(emitter.size() - tail.size()), tail) << emitter;
    // What the base SimpleObject writes comes before the emitter's lines.
    const std::string base = emitter.substr(0, emitter.size() - tail.size());
    // The template line belongs to the emitter's part alone, so finding it in the base part would
    // mean it was written twice.
    EXPECT_EQ(base.find("ObjectTemplate.template"), std::string::npos);
}

TEST_F(TemplateScripts, ValuesThatDifferOnlyInSignOrSecondParameterAreKept)
{
    struct Case
    {
        const char* type;
        const char* line;
    };
    // These values catch a writer that looks only at the first parameter when it decides whether
    // to leave a line out. In CRD_NONE/0/0/1, for example, both parameters are 0 and only the last
    // field, the sign, is set.
    const Case cases[] = {
        {"Particle", "ObjectTemplate.timeToLive CRD_NONE/10/5/0"},
        {"Particle", "ObjectTemplate.drag CRD_NONE/0/0/1"},
        {"SpriteParticle", "ObjectTemplate.size CRD_NONE/1/0/1"},
        {"SpriteParticle", "ObjectTemplate.alphaTestRef CRD_NONE/0/3/0"},
        {"Emitter", "ObjectTemplate.delay CRD_NONE/0/0/1"},
        {"Emitter", "ObjectTemplate.rotationalSpeedInUp CRD_NONE/1/0/1"},
        // The scale is kept while addEmitterSpeed is off.
        {"Emitter", "ObjectTemplate.emitterSpeedScale 2"},
    };
    // The counter gives the templates the names t0 to t6, needed because the same type comes up
    // several times within one test.
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "t" + std::to_string(n++);
        // The line is searched for rather than compared, since sprites and emitters write fixed
        // lines besides. The newline at the end makes sure that the value stops where the case
        // says.
        EXPECT_NE(ownLines(c.type, name, c.line).find(std::string(c.line) + "\n"), std::string::npos)
            << c.line;
    }
}

TEST_F(TemplateScripts, SpriteWriterEdges)
{
    // One animation frame writes no animation lines; two write all three.
    std::string lines = ownLines("SpriteParticle", "a",
                                 "ObjectTemplate.numAnimationFrames 1\n"
                                 "ObjectTemplate.animationSpeed CRD_NONE/5/0/0");
    // The speed of 5 was set, but with a single frame it does not reach the text.
    EXPECT_EQ(lines.find("animation"), std::string::npos) << lines;
    lines = ownLines("SpriteParticle", "b", "ObjectTemplate.numAnimationFrames 2");
    // The frame count alone brings out the other two lines with their default values. One search
    // for the joined text checks their order and that nothing stands between them.
    EXPECT_NE(lines.find("ObjectTemplate.numAnimationFrames 2\n"
                         "ObjectTemplate.initAnimationFrame CRD_NONE/1/0/0\n"
                         "ObjectTemplate.animationSpeed CRD_NONE/1/0/0\n"),
              std::string::npos)
        << lines;
    // useMipMaps is written only after a texture line.
    EXPECT_EQ(ownLines("SpriteParticle", "c", "ObjectTemplate.useMipMaps 0").find("useMipMaps"),
              std::string::npos);
    // Only the changed blend mode is written.
    lines = ownLines("SpriteParticle", "d", "ObjectTemplate.destBlendMode bmone");
    // Blend mode names are read without regard to case but written in one spelling: bmone comes
    // back as BMOne.
    EXPECT_NE(lines.find("ObjectTemplate.destBlendMode BMOne\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("srcBlendMode"), std::string::npos) << lines;
    // A colour point of the alpha curve alone carries the other curves' values there.
    lines = ownLines("SpriteParticle", "e", "ObjectTemplate.colorRGBAOverTime 50/255/255/255/0");
    EXPECT_NE(lines.find("ObjectTemplate.colorRGBAOverTime 50/255/255/255/0\n"), std::string::npos) << lines;
}

TEST_F(TemplateScripts, ScriptsRunAgainToTheSameText)
{
    // Keep the lines of each script in the writer's order and off their default values. The
    // particle and sprite texts must match in full, and the emitter's lines must be found as one
    // unbroken block.
    const std::string scripts[] = {
        "ObjectTemplate.create Particle spark\n"
        "ObjectTemplate.geometry MRMMesh:Debris\n"
        "ObjectTemplate.hasCollisionPhysics 1\n"
        "ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n"
        "ObjectTemplate.size CRD_NORMAL/1/0.25/1\n"
        "ObjectTemplate.gravityModifier CRD_NONE/0.5/0/0\n"
        "ObjectTemplate.drag CRD_EXPONENTIAL/0.1/0/0\n"
        "ObjectTemplate.sizeModifier 1/0/2\n"
        "ObjectTemplate.sizeOverTime 0/1|100/3\n"
        "ObjectTemplate.gravityModifierOverTime 0/1|50/0\n"
        "ObjectTemplate.dragOverTime 100/2\n"
        "ObjectTemplate.alphaOverTime 0/1|100/0\n",

        "ObjectTemplate.create SpriteParticle smoke\n"
        "ObjectTemplate.hasCollisionPhysics 1\n"
        "ObjectTemplate.hasResponsePhysics 1\n"
        "ObjectTemplate.timeToLive CRD_UNIFORM/2/2/0\n"
        "ObjectTemplate.size CRD_NONE/4/0/0\n"
        "ObjectTemplate.gravityModifier CRD_NONE/-0.1/0/0\n"
        "ObjectTemplate.drag CRD_NONE/0.5/0/0\n"
        "ObjectTemplate.sizeOverTime 0/1|100/4\n"
        "ObjectTemplate.gravityModifierOverTime 0/1|100/0\n"
        "ObjectTemplate.dragOverTime 0/2\n"
        "ObjectTemplate.texture smoke_puff\n"
        "ObjectTemplate.useMipMaps 0\n"
        "ObjectTemplate.turnsInMovingDirection 1\n"
        "ObjectTemplate.initRotation CRD_UNIFORM/0/360/0\n"
        "ObjectTemplate.useUVRotation 1\n"
        "ObjectTemplate.XYSizeRatio CRD_NONE/2/0/0\n"
        "ObjectTemplate.srcBlendMode BMSourceColor\n"
        "ObjectTemplate.destBlendMode BMOne\n"
        "ObjectTemplate.rotationSpeed CRD_NORMAL/0/30/1\n"
        "ObjectTemplate.XYSizeRatioOverTime 0/1|100/0.5\n"
        "ObjectTemplate.rotationSpeedOverTime 100/0\n"
        "ObjectTemplate.colorRGBAOverTime 0/255/200/100/255|100/50/50/50/0\n"
        "ObjectTemplate.alphaTestRef CRD_NONE/0.2/0/0\n"
        "ObjectTemplate.alphaTestRefOverTime 0/1|100/0.5\n"
        "ObjectTemplate.hasStaticColor 1\n"
        "ObjectTemplate.numAnimationFrames 4\n"
        "ObjectTemplate.initAnimationFrame CRD_UNIFORM/0/3/0\n"
        "ObjectTemplate.animationSpeed CRD_NONE/8/0/0\n"
        "ObjectTemplate.animationSpeedOverTime 0/1|100/2\n",

        "ObjectTemplate.create Emitter sparks\n"
        "ObjectTemplate.template spark\n"
        "ObjectTemplate.looping 1\n"
        "ObjectTemplate.startAtCreation 1\n"
        "ObjectTemplate.addEmitterSpeed 1\n"
        "ObjectTemplate.emitterSpeedScale 0.5\n"
        "ObjectTemplate.startProbability 0.75\n"
        "ObjectTemplate.lodDistance 250.5\n"
        "ObjectTemplate.delay CRD_UNIFORM/0/0.5/0\n"
        "ObjectTemplate.timeToLive CRD_NONE/2/0/0\n"
        "ObjectTemplate.intensity CRD_NONE/10/0/0\n"
        "ObjectTemplate.intensityOverTime 0/0|10/1|100/0\n"
        "ObjectTemplate.IntensityAtSpeed 20\n"
        "ObjectTemplate.useCameraOrientation 1\n"
        "ObjectTemplate.relativePositionInDof CRD_UNIFORM/-1/1/0\n"
        "ObjectTemplate.relativePositionInUp CRD_NONE/0.5/0/0\n"
        "ObjectTemplate.relativePositionInRight CRD_NORMAL/0/0.2/0\n"
        "ObjectTemplate.positionalSpeedInDof CRD_NONE/5/0/0\n"
        "ObjectTemplate.positionalSpeedInUp CRD_UNIFORM/1/3/0\n"
        "ObjectTemplate.positionalSpeedInRight CRD_NONE/1/0/1\n"
        "ObjectTemplate.rotationalSpeedInDof CRD_NONE/0/0/0\n"
        "ObjectTemplate.rotationalSpeedInUp CRD_UNIFORM/-90/90/0\n"
        "ObjectTemplate.rotationalSpeedInRight CRD_NONE/2/0/0\n"
        "ObjectTemplate.startRotation CRD_UNIFORM/0/360/0\n"
        "ObjectTemplate.hasOverDamage 1\n"
        "ObjectTemplate.noPhysics 1\n"
        "ObjectTemplate.addChild 1\n"
        "ObjectTemplate.showInFirstPerson 1\n"
        "ObjectTemplate.showInThirdPerson 1\n"
        "ObjectTemplate.moveToWaterSurface 1\n",
    };
    for (const std::string& script : scripts)
    {
        // The text "ObjectTemplate.create " is 22 characters long, so the search starts at the
        // type and finds the space behind it. For Particle that space is at 30, and the name spark
        // starts at 31 and runs to the end of the first line.
        const std::string name = script.substr(0, script.find('\n')).substr(script.find(' ', 22) + 1);
        SCOPED_TRACE(name);
        run(script);
        const std::string first = printedTemplate(name);
        // The particle and sprite scripts are written in the writer's order: they come back as
        // they are. The emitter's carries the SimpleObject lines besides.
        if (name != "sparks")
            EXPECT_EQ(first, script);
        else
            EXPECT_NE(first.find(script.substr(script.find('\n') + 1)), std::string::npos) << first;
        // Run again under another name: the same text.
        std::string again = first;
        // The first match is in the create line. The space and the newline are part of the search,
        // so only a whole word at a line's end fits, and they account for the 2 added to the
        // length: 7 characters for spark.
        again.replace(again.find(" " + name + "\n"), name.size() + 2, " " + name + "_again\n");
        run(again);
        // The renamed text is both the input and the expected output. For the emitter this also
        // covers the base lines, which the check above leaves open.
        EXPECT_EQ(printedTemplate(name + "_again"), again);
    }
}
} // namespace
