// The firearms bundle (type "FireArmsBundle", class 38041): several firearms that act as
// one weapon. The bundle takes the holder's fire (6, 7) and reload (8) messages, fires its
// firearm children one after another (or all at once) at its own rate of fire, blocks
// everything during its own reload time, and answers the weapon queries for them.
//
//   ObjectTemplate.create FireArmsBundle twin_guns
//   ObjectTemplate.addTemplate left_gun            rem two FireArms children
//   ObjectTemplate.addTemplate right_gun
//   ObjectTemplate.roundOfFire 4
//   ObjectTemplate.fireAllAtOnce 1
#pragma once

#include "game/classes/GameTemplateOf.h"
#include "game/weapons/KVFireArms.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"

#include <vector>

namespace kv::game
{
class KVFireArmsBundleTemplate final
    : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::FireArmsBundle>
{
public:
    KVFireArmsBundleTemplate() = default;

    // A KVFireArmsBundle; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, then the settings that differ from their initial values.
    void appendScript(std::string& text) override;

    // Kept and saved; nothing else acts on them.
    i32 inputFire = 8;
    i32 inputReload = 9;
    f32 roundOfFire = 10.0f;
    f32 reloadTime = 1.0f;
    // Set and read through the console as an int.
    f32 numOfMag = 3.0f;
    bool fireAllAtOnce = false;

protected:
    ~KVFireArmsBundleTemplate() override = default;
};

class KVFireArmsBundle final : public vesk::tyr3::world::Bundle
{
public:
    explicit KVFireArmsBundle(KVFireArmsBundleTemplate* t);

    // The object behind o when its template is a firearms bundle, else null.
    static KVFireArmsBundle* from(IObject* o);

    // Runs the reload and fire timers down (nothing for an update with bit 4).
    void update(float dt, u32 mode) override;
    // 6 and 7 fire the next firearm child (or all), 8 reloads them all; each starts a
    // pause during which 6, 7 and 8 are dropped. The rest go to every child.
    void handleMessage(u32 message, u32 argument) override;

    // ---- the weapon queries, answered for the firearm children
    // -1 as soon as one child has bottomless ammunition; 0 without firearm children.
    i32 getTotalAmmo();
    // The magazines of every firearm child, in child order.
    const std::vector<i32>& getMagazines();
    // The first firearm child's; null without one.
    IObjectTemplate* getProjectileTemplate();
    const Mat4& getAimTransform() { return *getAbsoluteMatrix(); }
    const Vec3& getAimPosition() { return *getAbsolutePosition(); }

    // ---- handed on to every firearm child
    void addFireListener(IFireListener* listener);
    void removeFireListener(IFireListener* listener);
    void setStateFlag(bool on);
    void setExtraDeviation(f32 value);

    u32 getCurrentIndex() const { return currentIndex; }
    f32 getReloadTimer() const { return reloadTimer; }
    f32 getFireTimer() const { return fireTimer; }

protected:
    ~KVFireArmsBundle() override = default;

private:
    // The children made from plain firearm templates (class 38036), in child order.
    std::vector<KVFireArms*> fireArmsChildren();

    KVFireArmsBundleTemplate* bundleTemplate;
    u32 currentIndex = 0;
    f32 reloadTimer = 0.0f;
    f32 fireTimer = 0.0f;
    std::vector<i32> magazines;
};

static_assert(sizeof(KVFireArmsBundle) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
