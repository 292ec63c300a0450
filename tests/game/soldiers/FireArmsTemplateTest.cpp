// Firearm templates: the console members (also on hand firearm templates, not on other
// classes) and the script text, which recreates a template with every field set.
#include "GameObjectTestSupport.h"

#include "game/weapons/KVFireArmsTemplate.h"
#include "support/LogCapture.h"

using namespace vesk::tyr3;
using namespace gameobjecttest;
using kv::game::KVFireArmsTemplate;

namespace
{
class FireArmsTemplateTest : public GameObjectFixture
{
protected:
    KVFireArmsTemplate* fireArms(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<KVFireArmsTemplate*>(t->castTo(KVFireArmsTemplate::ClassId)) : nullptr;
    }
    // The firearm lines: what follows the animated bundle's lines.
    std::string fireArmLines(const std::string& name)
    {
        const std::string text = scriptOf(findTemplate(name));
        const std::size_t at = text.find("ObjectTemplate.magSize ");
        std::size_t begin = text.rfind("ObjectTemplate.projectileTemplate ", at);
        return text.substr(begin == std::string::npos ? at : begin);
    }
};

TEST_F(FireArmsTemplateTest, FreshTemplateWritesMagazinesVelocityAndChangeLock)
{
    lines({"ObjectTemplate.create FireArms gun"});
    EXPECT_EQ(fireArmLines("gun"), "ObjectTemplate.magSize 30\n"
                                   "ObjectTemplate.numOfMag 3\n"
                                   "ObjectTemplate.velocity 200\n"
                                   "ObjectTemplate.timeToNotAllowChange -1\n");
}

TEST_F(FireArmsTemplateTest, EveryFieldSetRerunsToTheSameText)
{
    lines({"ObjectTemplate.create FireArms gun",
           "ObjectTemplate.projectileTemplate bullet",
           "ObjectTemplate.projectilePosition 0/0.1/1.5",
           "ObjectTemplate.projectile2Template grenade",
           "ObjectTemplate.setTracerTemplate tracer CRD_UNIFORM/3/5/0",
           "ObjectTemplate.visibleBarrelTemplate barrel",
           "ObjectTemplate.visibleDummyProjectileTemplate dummy",
           "ObjectTemplate.magSize 5",
           "ObjectTemplate.numOfMag 2",
           "ObjectTemplate.velocity 350",
           "ObjectTemplate.GUIIndex 4",
           "ObjectTemplate.hideDuringFireTime 0.25",
           "ObjectTemplate.autoReload 1",
           "ObjectTemplate.type 2",
           "ObjectTemplate.ammoType 3",
           "ObjectTemplate.reloadTime 2.5",
           "ObjectTemplate.recoilSpeed 4",
           "ObjectTemplate.recoilSize 0.5",
           "ObjectTemplate.roundOfFire 12",
           "ObjectTemplate.fireingForce 100",
           "ObjectTemplate.setInputFire c_PIAltFire",
           "ObjectTemplate.setInputReload c_PIFire",
           "ObjectTemplate.autoFire 1",
           "ObjectTemplate.zoomFov 0.4",
           "ObjectTemplate.soldierZoomFov 0.3",
           "ObjectTemplate.soldierZoomPosition 0/0.2/0.1",
           "ObjectTemplate.soldierCameraPosition 0.1/0/0",
           "ObjectTemplate.useScope 1",
           "ObjectTemplate.unZoomBetweenFireTime 0.7",
           "ObjectTemplate.fireInCameraDof 1",
           "ObjectTemplate.rotationalSpeed 1/2/3",
           "ObjectTemplate.selfDestroy 1",
           "ObjectTemplate.fireDelay 0.1",
           "ObjectTemplate.heatAddWhenFire 0.05",
           "ObjectTemplate.coolDownPerSec 3",
           "ObjectTemplate.fireOnce 1",
           "ObjectTemplate.altFireOnce 1",
           "ObjectTemplate.delayToUse 0.5",
           "ObjectTemplate.addRootSpeed 0",
           "ObjectTemplate.setMinDev 0.2",
           "ObjectTemplate.setFireDev 4 0.5 0.1",
           "ObjectTemplate.setHasRecoilForce 1",
           "ObjectTemplate.setGoBackOnRecoil 0",
           "ObjectTemplate.setRecoilForceUp CRD_NORMAL/2/0.5/0",
           "ObjectTemplate.setRecoilForceLeftRight CRD_UNIFORM/-1/1/1",
           "ObjectTemplate.changeWeaponWhenNoAmmo 1",
           "ObjectTemplate.velocityDependentOnHeat 1",
           "ObjectTemplate.timeToNotAllowChange 0.3",
           "ObjectTemplate.asynchronyFire 1",
           "ObjectTemplate.timeDelayOnOverHeat 2",
           "ObjectTemplate.addFireArmsPosition 0.5/0/1 0/0/0",
           "ObjectTemplate.addFireArmsPosition -0.5/0/1 10/5/0"});
    const std::string written = scriptOf(findTemplate("gun"));
    for (const char* field :
         {"projectile2Template grenade", "visibleDummyProjectileTemplate dummy", "asynchronyFire 1",
          "timeDelayOnOverHeat 2",
          "addFireArmsPosition 0.5/0/1 0/0/0\nObjectTemplate.addFireArmsPosition -0.5/0/1 10/5/0"})
        EXPECT_NE(written.find(std::string("ObjectTemplate.") + field), std::string::npos) << field;

    std::string again = written;
    again.replace(again.find("FireArms gun"), 12, "FireArms copy");
    runText(again);
    std::string rewritten = scriptOf(findTemplate("copy"));
    rewritten.replace(rewritten.find("FireArms copy"), 13, "FireArms gun");
    EXPECT_EQ(rewritten, written);
    EXPECT_EQ(fireArms("copy")->getFirePositions().size(), 2u);
}

TEST_F(FireArmsTemplateTest, ConsoleMembersAndTheirLines)
{
    struct Case
    {
        std::vector<std::string> script;
        std::string getter;
        std::string answer;
        std::string line;
        bool written;
    } cases[] = {
        {{"ObjectTemplate.coolDownPerSec 3"},
         "ObjectTemplate.coolDownPerSec",
         "3",
         "coolDownPerSec 3\n",
         true},
        {{"ObjectTemplate.type 2"}, "ObjectTemplate.magType", "2", "magType 2\n", true},
        {{"ObjectTemplate.magType 2"}, "ObjectTemplate.type", "2", "magType 2\n", true},
        {{"ObjectTemplate.setFireDev 4 0.5 0.1"}, "", "", "setFireDev 4 0.5 0.1\n", true},
        {{"ObjectTemplate.setFireDev 0 0 0"}, "", "", "setFireDev", false},
        {{"ObjectTemplate.inputFire 23"},
         "ObjectTemplate.inputFire",
         "23",
         "setInputFire c_PIAltFire\n",
         true},
        {{"ObjectTemplate.recoilSpeed 4"}, "ObjectTemplate.recoilSpeed", "4", "recoilSpeed", false},
        {{"ObjectTemplate.recoilSpeed 4", "ObjectTemplate.setHasRecoilForce 1"},
         "",
         "",
         "recoilSpeed 4\n",
         true},
        {{"ObjectTemplate.projectilePosition 1/2/3"}, "", "", "projectilePosition", false},
        {{"ObjectTemplate.reloadTime 3"}, "", "", "reloadtime 3\n", true},
        {{"ObjectTemplate.soldierZoomFov 0.5"}, "", "", "SoldierZoomFov 0.5\n", true},
        // Fixed argument counts: one argument too few changes nothing.
        {{"ObjectTemplate.setFireDev 4 0.5"}, "", "", "setFireDev", false},
        {{"ObjectTemplate.addFireArmsPosition 1/1/1"}, "", "", "addFireArmsPosition", false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        testsupport::LogCapture quiet;
        const std::string name = "gun" + std::to_string(++n);
        std::vector<std::string> script{"ObjectTemplate.create FireArms " + name};
        script.insert(script.end(), c.script.begin(), c.script.end());
        lines(script);
        if (!c.getter.empty())
        {
            EXPECT_EQ(line(c.getter), c.answer) << c.script.front();
        }
        const std::string text = scriptOf(findTemplate(name));
        EXPECT_EQ(text.find("ObjectTemplate." + c.line) != std::string::npos, c.written) << c.script.front();
    }
    lines({"ObjectTemplate.create FireArms gun", "ObjectTemplate.coolDownPerSec 3",
           "ObjectTemplate.setFireDev 4 0.5 0.1"});
    KVFireArmsTemplate* t = fireArms("gun");
    EXPECT_FLOAT_EQ(t->getCoolDownPerSec(), 3.0f);
    EXPECT_FLOAT_EQ(t->fireDev.max, 4.0f);
    EXPECT_FLOAT_EQ(t->fireDev.add, 0.5f);
    EXPECT_FLOAT_EQ(t->fireDev.decrease, 0.1f);
}

TEST_F(FireArmsTemplateTest, HandFireArmsTakeTheMembersOtherClassesDoNot)
{
    lines({"ObjectTemplate.create HandFireArms pistol", "ObjectTemplate.magSize 8",
           "ObjectTemplate.addFireArmsPosition 0/0/1 0/0/0"});
    ASSERT_NE(fireArms("pistol"), nullptr);
    EXPECT_EQ(fireArms("pistol")->magSize, 8);
    EXPECT_EQ(fireArms("pistol")->getFirePositions().size(), 1u);

    testsupport::LogCapture quiet;
    for (const char* type : {"KVSoldier", "FireArmsBundle", "Item"})
    {
        lines({std::string("ObjectTemplate.create ") + type + " other", "ObjectTemplate.magSize 8"});
        EXPECT_EQ(fireArms("other"), nullptr) << type;
        EXPECT_EQ(scriptOf(findTemplate("other")).find("magSize"), std::string::npos) << type;
    }
}
} // namespace
