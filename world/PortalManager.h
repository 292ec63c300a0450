// Portals: the openings between regions (doors, windows) that portal meshes mark with
// polygons. The portal manager (singleton "PortalManager") follows the passing point of
// every registered passing object from one update to the next, finds where its path
// crosses a portal polygon, decides from the polygon's normal whether the object entered
// the portal's region (moving against the normal) or left it, keeps for every portal the
// objects inside and for every passing object its current portal, and tells listeners of
// each crossing. It also draws the portal polygons for debugging ("Portal.showStats 1").
//
//   IPortalManager* portals = portalManager();
//   portals->addPortal(door);                                  // its geometry has polygons
//   portals->addPortalPassingObject(soldier, &eyeOffset);
//   portals->addPassingObjectListener(PortalEvent::Entered, soldier, &ai);
//   portals->update(0);                                        // events for this step's moves
//
// Drawing does not ask the portal manager: what is drawn is the cullers' business.
// Objects are kept by id together with the component the manager gave them, so an object
// destroyed without leaving the manager (or a later object under the same id) is never
// taken for a registered one.
#pragma once

#include "foundation/MathTypes.h"
#include "world/IObject.h"
#include "world/ObjectFlagFilter.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vesk::tyr3::world
{
struct PortalEvent
{
    static constexpr u32 Entered = 0;
    static constexpr u32 Left = 1;

    u32 kind = Entered;
    IObject* passingObject = nullptr;
    IObject* portalObject = nullptr;
    // The crossed polygon as the portal mesh names it.
    u32 polygonId = 0;
};

// Told of crossings; the manager holds listeners by identity and takes no reference.
class IPortalListener
{
public:
    virtual void onPortalEvent(PortalEvent* event) = 0;

protected:
    ~IPortalListener() = default;
};

using PortalListenerSet = std::set<IPortalListener*>;

// The component of a passing object (component and interface id 0xEAA654FB).
class PortalPassingComponent final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0xEAA654FB;

    explicit PortalPassingComponent(const Vec3& passingPoint) : passingPoint(passingPoint) {}
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }

    // The portal the object is inside, or null.
    IObject* getCurrentPortal();
    void setCurrentPortal(IObject* portal);
    const Vec3& getPassingPosition() const { return passingPoint; }
    PortalListenerSet& listeners(u32 kind) { return listenerSets[kind & 1]; }

private:
    Vec3 passingPoint;
    // The portal by id and by its component: an id reused by a later object is not it.
    u32 currentPortalId = 0;
    IBase* currentPortalComponent = nullptr;
    PortalListenerSet listenerSets[2];
};

// The component of a portal object (component and interface id 0x7B0FC3FD).
class PortalComponent final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0x7B0FC3FD;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }

    // Appends every object inside that still exists.
    void getObjectsInside(std::vector<IObject*>& out);
    void addObjectInside(IObject* o);
    void removeObjectInside(IObject* o);
    PortalListenerSet& listeners(u32 kind) { return listenerSets[kind & 1]; }

private:
    // Objects by id with their passing component (compared, not held).
    std::map<u32, IBase*> inside;
    PortalListenerSet listenerSets[2];
};

// Accepts objects that carry a portal component; its mask asks for roots.
class PortalObjectFilter final : public ObjectFlagFilter
{
public:
    PortalObjectFilter() : ObjectFlagFilter(ObjectFlags::IsRoot) {}
    bool test(IObject* o) override;
};

// Where the outlines are drawn: the renderer's debug line drawer, which the program installs.
class IPortalLineDrawer
{
public:
    virtual void drawLineStrip(const std::vector<Vec3>& points, u32 colour) = 0;
    virtual void drawLine(const Vec3& from, const Vec3& to, u32 colour) = 0;
    virtual ~IPortalLineDrawer() = default;
};

class IPortalManager : public IBase
{
public:
    static constexpr u32 IID = 0xE140C2FB;

    // Follows the object's passing point (object space) from its present position on.
    virtual void addPortalPassingObject(IObject* o, const Vec3* passingPoint) = 0;
    virtual void removePortalPassingObject(IObject* o) = 0;
    virtual void addPortal(IObject* o) = 0;
    virtual void removePortal(IObject* o) = 0;
    // Listeners of every crossing of one kind (PortalEvent::Entered or Left).
    virtual void addListener(u32 kind, IPortalListener* listener) = 0;
    virtual void removeListener(u32 kind, IPortalListener* listener) = 0;
    // Listeners of one passing object or one portal; false when it is not registered.
    virtual bool addPassingObjectListener(u32 kind, IObject* o, IPortalListener* listener) = 0;
    virtual bool removePassingObjectListener(u32 kind, IObject* o, IPortalListener* listener) = 0;
    virtual bool addPortalListener(u32 kind, IObject* portal, IPortalListener* listener) = 0;
    virtual bool removePortalListener(u32 kind, IObject* portal, IPortalListener* listener) = 0;
    // Follows every passing point since the last update; the value is not used.
    virtual void update(u32 unused) = 0;
    // Draws the portal polygons while showStats is on.
    virtual void drawDebug() = 0;

protected:
    ~IPortalManager() override = default;
};

// Colours of the debug drawing.
namespace PortalColour
{
constexpr u32 PortalOutline = 0x0000FFFF;
constexpr u32 PortalNormal = 0x0088FFFF;
constexpr u32 GridOutline = 0x00FF00FF;
constexpr u32 GridNormal = 0x00FF88FF;
} // namespace PortalColour

class PortalManager final : public RefCounted<IPortalManager>
{
public:
    static constexpr u32 ClassId = 0x10EC7A00;
    // The most crossings of one portal's mesh followed in one update.
    static constexpr u32 MaxCrossingsPerPortal = 32;

    PortalManager() = default;
    PortalManager(const PortalManager&) = delete;
    PortalManager& operator=(const PortalManager&) = delete;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    void addPortalPassingObject(IObject* o, const Vec3* passingPoint) override;
    void removePortalPassingObject(IObject* o) override;
    void addPortal(IObject* o) override;
    void removePortal(IObject* o) override;
    void addListener(u32 kind, IPortalListener* listener) override;
    void removeListener(u32 kind, IPortalListener* listener) override;
    bool addPassingObjectListener(u32 kind, IObject* o, IPortalListener* listener) override;
    bool removePassingObjectListener(u32 kind, IObject* o, IPortalListener* listener) override;
    bool addPortalListener(u32 kind, IObject* portal, IPortalListener* listener) override;
    bool removePortalListener(u32 kind, IObject* portal, IPortalListener* listener) override;
    void update(u32 unused) override;
    void drawDebug() override;

    bool showStats = false;
    i32 debugLevel = 0;

    // The drawer of drawDebug; the caller keeps it alive. Without one, the first drawing
    // makes the renderer's debug line drawer (once a renderer exists).
    void setLineDrawer(IPortalLineDrawer* drawer) { lines = drawer; }
    // The registered portals that still exist.
    std::vector<IObject*> getPortals();

private:
    ~PortalManager() override;

    struct PassingRecord
    {
        Vec3 previous;
        PortalPassingComponent* component = nullptr;
    };
    struct Crossing
    {
        u32 polygonId = 0;
        Vec3 normal;
        Vec3 point;
        u32 portalId = 0;
        float parameter = 0.0f;
    };

    // The registered component of o, or null.
    PortalPassingComponent* passingComponentOf(IObject* o);
    void follow(u32 objectId);
    static bool findCrossing(IObject* portal, const Vec3& start, const Vec3& end, bool nearest,
                             Crossing& out);
    void handleCrossing(u32 objectId, const Crossing& c, const Vec3& dir);
    void drawPolygons(IObject* o, u32 outline, u32 normal);

    std::map<u32, PassingRecord> passing;
    // Portal objects by id with their component (one reference each).
    std::map<u32, PortalComponent*> portals;
    PortalListenerSet globalListeners[2];
    IPortalLineDrawer* lines = nullptr;
    std::unique_ptr<IPortalLineDrawer> rendererLines;
};

// The process-wide manager (null until the class registry made it).
IPortalManager* portalManager();
} // namespace vesk::tyr3::world
