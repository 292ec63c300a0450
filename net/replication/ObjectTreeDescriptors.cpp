// Cutting a world object tree into descriptors: one per player control object in the tree
// (itself and what hangs under it, other player control objects excluded), or one for the
// whole tree when it holds none. Inside a descriptor, interchangeable sub-objects (one
// template, or rotating parts that move alike) share one entry. The cut depends on the
// template only, so it is worked out once per template id and cached.
#include "foundation/Log.h"
#include "net/replication/GameServerScope.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"
#include "world/RotationalBundleTemplate.h"

namespace vesk::tyr3::net
{
namespace
{
world::IPlayerControlObject* controlOf(world::IObject* o)
{
    return queryInterfaceAs<world::IPlayerControlObject>(o);
}

u32 classIdOf(world::IObject* o)
{
    world::IObjectTemplate* t = o->getTemplate();
    return t ? t->getClassId() : 0;
}

world::NetworkableInfo* infoOf(world::IObject* o)
{
    INetworkable* n = networkableOf(o);
    return n ? n->getNetworkableInfo() : nullptr;
}

bool sameMovement(const world::RotationalBundleSettings& a, const world::RotationalBundleSettings& b)
{
    // Plain float equality on purpose: 0 equals -0 and NaN matches nothing.
    auto same = [](const Vec3& x, const Vec3& y) { return x.x == y.x && x.y == y.y && x.z == y.z; };
    return a.automaticReset == b.automaticReset && a.inputToYaw == b.inputToYaw &&
           a.inputToPitch == b.inputToPitch && a.inputToRoll == b.inputToRoll &&
           same(a.maxRotation, b.maxRotation) && same(a.minRotation, b.minRotation) &&
           same(a.maxSpeed, b.maxSpeed) && same(a.acceleration, b.acceleration);
}

// Whether candidate a may share the entry whose first member is b.
bool equivalent(const std::pair<u32, world::IObject*>& a, const std::pair<u32, world::IObject*>& b)
{
    // Different templates match only when the class ids agree and both cast to a rotational bundle
    // with equal movement. An object without a template matches nothing, not even another one
    // without.
    world::IObjectTemplate* ta = a.second->getTemplate();
    world::IObjectTemplate* tb = b.second->getTemplate();
    if (ta && ta == tb) return true;
    if (!ta || !tb || a.first != b.first) return false;
    auto* ra =
        static_cast<world::RotationalBundleTemplate*>(ta->castTo(world::RotationalBundleTemplate::ClassId));
    auto* rb =
        static_cast<world::RotationalBundleTemplate*>(tb->castTo(world::RotationalBundleTemplate::ClassId));
    return ra && rb && sameMovement(ra->getRotationSettings(), rb->getRotationSettings());
}

// The parent itself is not tested, so the caller has to add the root. The walk continues below a
// control object it has found and so picks up nested ones, each after the one it hangs under. This
// order pairs a control object with its slot in a cached layout.
void walkControlObjects(world::IObject* parent,
                        std::vector<std::pair<world::IPlayerControlObject*, world::IObject*>>& out)
{
    for (world::IObject* child = parent->getFirstChild(); child; child = child->getNextSibling())
    {
        if (world::IPlayerControlObject* pco = controlOf(child)) out.push_back({pco, child});
        walkControlObjects(child, out);
    }
}

// A control object is left out with its whole subtree, while a child that is merely not
// networkable is left out alone and its children are still visited. Layouts store positions in
// this list, so both tree passes depend on the same filter and order.
void walkObjectList(world::IObject* parent, std::vector<std::pair<u32, world::IObject*>>& out)
{
    for (world::IObject* child = parent->getFirstChild(); child; child = child->getNextSibling())
    {
        if (controlOf(child)) continue; // it has a descriptor of its own
        if (networkableOf(child)) out.push_back({classIdOf(child), child});
        walkObjectList(child, out);
    }
}
} // namespace

// The result is never empty: a tree without control objects yields one pair of nulls, which
// registerObjectTree reads as the root and unregisterObjectTree looks for in the front element.
void NetworkableDescriptorManager::collectControlObjects(world::IObject* root, ControlList& out)
{
    out.clear();
    if (world::IPlayerControlObject* pco = controlOf(root)) out.push_back({pco, root});
    walkControlObjects(root, out);
    if (out.empty()) out.push_back({nullptr, nullptr});
}

void NetworkableDescriptorManager::collectObjectList(world::IObject* o, ObjectList& out)
{
    out.clear();
    out.push_back({classIdOf(o), o});
    walkObjectList(o, out);
}

// Returns positions in the list instead of objects, so the result can be applied to another tree
// of the same template. For hull, wheel, wheel, turret, where only the wheels are equivalent and
// nothing is unique, the groups are {0}, {1, 2}, {3}.
std::vector<std::vector<u32>> NetworkableDescriptorManager::groupObjectList(const ObjectList& list,
                                                                            world::IObject* root)
{
    std::vector<std::vector<u32>> groups;
    std::vector<bool> uniqueGroup;
    for (u32 i = 0; i < list.size(); ++i)
    {
        world::IObject* o = list[i].second;
        const bool mounted = o->getParent() != nullptr;
        if (list[i].first == ProjectileClassId && mounted) continue;
        world::NetworkableInfo* info = infoOf(o);
        // Registered on their own by the code that owns them.
        if (info && info->getForceNetworkableId() && o != root && mounted) continue;
        const bool unique = info && info->isUnique();
        if (!unique)
        {
            bool joined = false;
            // Only the first member of a group is compared, and the earliest matching group wins.
            // Groups opened by a unique object are passed over, so it neither joins nor is joined.
            for (size_t g = 0; g < groups.size() && !joined; ++g)
                if (!uniqueGroup[g] && equivalent(list[i], list[groups[g][0]]))
                {
                    groups[g].push_back(i);
                    joined = true;
                }
            if (joined) continue;
        }
        groups.push_back({i});
        uniqueGroup.push_back(unique);
    }
    return groups;
}

// The groups index objectList, so collectObjectList must have filled it for this same o just
// before. Null means that there were too many groups or that no entry held a networkable;
// otherwise the caller takes over the new descriptor.
NetworkableDescriptor*
NetworkableDescriptorManager::buildDescriptor(world::IObject* o, const std::vector<std::vector<u32>>& groups)
{
    world::IObjectTemplate* t = o->getTemplate();
    const std::string name = t ? t->getName() : std::string();
    if (groups.size() > NetworkableDescriptor::MaxEntries)
    {
        KV_LOG_ERROR << "Descriptor of " << name << " refused: " << groups.size() << " entries, at most "
                     << NetworkableDescriptor::MaxEntries;
        return nullptr;
    }
    auto* descriptor = new NetworkableDescriptor;
    bool misfit = false;
    for (const std::vector<u32>& group : groups)
    {
        std::vector<INetworkable*> entry;
        for (u32 position : group)
        {
            // A cached layout may come from a larger tree of the template, for example position 5
            // against a list of 4 objects. Such positions are skipped and reported once after the
            // loop; the members that exist are kept.
            if (position >= objectList.size())
            {
                misfit = true;
                continue;
            }
            if (INetworkable* n = networkableOf(objectList[position].second)) entry.push_back(n);
        }
        if (!entry.empty()) descriptor->entries.push_back(std::move(entry));
    }
    if (misfit) KV_LOG_ERROR << "Object tree of " << name << " is shorter than the layout of its template";
    if (descriptor->entries.empty())
    {
        delete descriptor;
        return nullptr;
    }
    return descriptor;
}

const DescriptorLayout* NetworkableDescriptorManager::findLayout(i32 templateId) const
{
    auto found = layoutCache.find(templateId);
    return found == layoutCache.end() ? nullptr : &found->second;
}

// Makes two passes over controlList: the first builds a layout if the cache has none, the second
// turns the layout into descriptors and ids. Both skip control objects that are not networkable,
// which keeps k in step with the layout. Returns 0 for a root that is not networkable, otherwise
// the id its networkable holds at the end.
u16 NetworkableDescriptorManager::registerObjectTree(world::IObject* root, u16 requestedId)
{
    INetworkable* rootNetworkable = networkableOf(root);
    if (!rootNetworkable) return 0;
    collectControlObjects(root, controlList);

    world::IObjectTemplate* rootTemplate = root->getTemplate();
    const i32 templateId = rootTemplate ? i32(rootTemplate->getId()) : -1;
    // Holds the layout of a root without a template, which has no key to be cached under. It is
    // declared out here because layout points at it during the second pass.
    DescriptorLayout uncached;
    const DescriptorLayout* layout = rootTemplate ? findLayout(templateId) : nullptr;
    if (!layout)
    {
        DescriptorLayout built;
        for (const auto& element : controlList)
        {
            world::IObject* o = element.second ? element.second : root;
            if (!networkableOf(o)) continue;
            collectObjectList(o, objectList);
            built.push_back(groupObjectList(objectList, root));
        }
        if (rootTemplate)
            layout = &(layoutCache[templateId] = std::move(built));
        else
        {
            uncached = std::move(built);
            layout = &uncached;
        }
    }

    size_t k = 0;
    bool firstId = true;
    for (const auto& element : controlList)
    {
        world::IObject* o = element.second ? element.second : root;
        if (!networkableOf(o)) continue;
        if (k >= layout->size())
        {
            KV_LOG_ERROR << "Object tree of " << (rootTemplate ? rootTemplate->getName() : std::string())
                         << " holds more player control objects than the layout of its template";
            break;
        }
        collectObjectList(o, objectList);
        // k advances even when no descriptor results, so a refused one does not shift the layouts
        // of those after it.
        NetworkableDescriptor* descriptor = buildDescriptor(o, (*layout)[k++]);
        if (!descriptor) continue;
        // The requested id goes to the first descriptor actually built, the others pass 0. firstId
        // changes only after the null check, so a refused descriptor does not use up the request.
        const u16 id = assignId(firstId ? requestedId : 0);
        firstId = false;
        if (id == 0) KV_LOG_ERROR << "Failed to assign networkID";
        assignDescriptor(descriptor, id);
        if (o == root) descriptor->isRoot = true;
    }
    return rootNetworkable->getNetworkId();
}

// Finds the descriptors through the tree as it hangs now, using a local list that leaves the
// member controlList alone. Null is ignored.
void NetworkableDescriptorManager::unregisterObjectTree(world::IObject* object)
{
    if (!object) return;
    ControlList controls;
    collectControlObjects(object, controls);
    // Only the descriptors these networkables lead: an id taken over by a newer
    // descriptor stays with it.
    auto removeLed = [this](INetworkable* n)
    {
        NetworkableDescriptor* d = n ? getDescriptor(n->getNetworkId()) : nullptr;
        if (d && d->lead() == n) removeId(n->getNetworkId());
    };
    if (!controls.front().second)
    {
        removeLed(networkableOf(object));
        return;
    }
    for (const auto& element : controls)
        removeLed(networkableOf(element.second));
}
} // namespace vesk::tyr3::net
