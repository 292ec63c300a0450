// Surface marks of world objects and the skid-mark settings. The DecalManager keeps one
// DecalSet per object that asked for decals; a set stores short-lived four-corner marks at
// points on its object and drops them 10 seconds after they were added. The skid-mark
// settings keep what the "skidMark" console object sets and pass most of it on to the
// skid-mark implementation once one is attached; without one the getters answer 0.
//
//   DecalSet* set = decalManager()->createDecalSet();    // one reference for the caller
//   set->setOwner(object); set->addDecal(point, normal, kind);
//   decalManager()->draw(0);                              // after the world
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/DecalSetSource.h"

#include <list>
#include <string>

namespace vesk::tyr3::world
{
class DecalManager;

// One mark: four corners with colour and texture coordinates, its kind and its time.
struct Decal
{
    struct Vertex
    {
        Vec3 position;
        u32 color = 0xFFFFFFFFu;
        float u = 0.0f, v = 0.0f;
    };
    Vertex vertices[4];
    u32 kind = 0;
    float created = 0.0f;
};

class DecalSet final : public RefCounted<IObjectComponent>
{
public:
    static constexpr u32 IID = 50500;
    static constexpr u32 ComponentIID = 50043;
    static constexpr std::size_t MaxDecals = 128;
    static constexpr float LifeTime = 10.0f;

    explicit DecalSet(DecalManager* manager) : manager(manager) {}

    IBase* queryInterface(u32 iid) override;
    // A full set overwrites its first decal in place.
    void addDecal(const Vec3& position, const Vec3& direction, u32 kind);
    // The object the decals sit on; an owner taken away (its object went) leaves the set
    // to be dropped by the manager's next draw.
    void setOwner(IObject* o) override
    {
        if (owner && !o) ownerGone = true;
        owner = o;
    }
    IObject* getOwner() const { return owner; }
    bool isOwnerGone() const { return ownerGone; }
    const std::list<Decal>& getDecals() const { return decals; }
    // Drops the decals older than the life time at now; draws the others (with a renderer).
    void drawAndExpire(float now);

private:
    ~DecalSet() override = default;

    IObject* owner = nullptr; // not referenced: the owner holds the set
    bool ownerGone = false;
    std::list<Decal> decals;
    DecalManager* manager;
};

class DecalManager final : public RefCounted<IBase>, public IDecalSetSource
{
public:
    static constexpr u32 ClassId = 50503;
    static constexpr u32 IID = 50501;

    // The new manager becomes the process-wide one.
    DecalManager();
    IBase* queryInterface(u32 iid) override;
    DecalSet* createDecalSet();
    IObjectComponent* createDecalSetComponent() override { return createDecalSet(); }
    // Draws every set's decals and drops the expired ones, and the sets whose object went.
    void draw(u32 unused);
    std::size_t getSetCount() const { return sets.size(); }

private:
    ~DecalManager() override;

    std::list<DecalSet*> sets; // one reference each
};

// The process-wide manager, or null.
DecalManager* decalManager();
// The time decals are stamped with (seconds; the global clock unless a test set one).
float decalTime();
void setDecalClock(float (*clock)());

// What draws skid marks from the settings (fx::SkidMarks, attached at start).
class ISkidMarkImplementation
{
public:
    virtual ~ISkidMarkImplementation() = default;
    virtual void setTexture(const std::string& name) = 0;
    virtual void setBumpTexture(const std::string& name) = 0;
    virtual void setPatchSize(float size) = 0;
    virtual float getPatchSize() = 0;
    virtual void setNumPatches(u32 count) = 0;
    virtual u32 getNumPatches() = 0;
    virtual void setShowBump(bool on) = 0;
    virtual bool getShowBump() = 0;
    virtual void setMaterialExtraWidth(u32 material, float width) = 0;
};

class SkidMarkSettings
{
public:
    static constexpr u32 MaterialCount = 32;

    SkidMarkSettings();
    // Active only with both a hook and an implementation attached.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    bool isActive() const { return active; }
    void setHook(bool present) { hook = present; }
    bool hasHook() const { return hook; }
    // Not owned; null detaches.
    void setImplementation(ISkidMarkImplementation* i) { implementation = i; }
    ISkidMarkImplementation* getImplementation() const { return implementation; }

    void setPatchSize(float v);
    float getPatchSize() const;
    void setNumPatches(u32 v);
    u32 getNumPatches() const;
    void setShowBump(bool v);
    bool getShowBump() const;
    void setTexture(const std::string& name);
    void setBumpTexture(const std::string& name);
    void setMaterialExtraWidth(u32 material, float width);
    // Material 32 and above change nothing.
    void setMaterialTrigLevels(u32 material, float a, float b, float c, float d);
    const Vec4& getMaterialTrigLevels(u32 material) const
    {
        return trigLevels[material < MaterialCount ? material : 0];
    }

private:
    bool hook = false;
    ISkidMarkImplementation* implementation = nullptr;
    bool active = false;
    bool enabled = true;
    Vec4 trigLevels[MaterialCount];
};

SkidMarkSettings& skidMarkSettings();
// The number of skid marks, only stored (20 at start).
u32& numSkidMarks();
} // namespace vesk::tyr3::world
