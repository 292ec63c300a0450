/*
 * Poses a soldier's body, hangs its parts and held item on the bones, and switches between the
 * first- and third-person looks as players come and go. The constructor copies the template's
 * skeleton and binds the object tree to the copies; the later methods rely on those bindings. Per
 * update, updateBody applies the animation channels to the skeleton, adds the aiming turns,
 * computes the bone matrices and then places item and parts from them, so that order matters.
 * Channel 0 drives the lower body, channel 1 the upper body, and a further channel lays hand signs
 * over them. The view flags, the camera distance and the list of cut parts are shared between the
 * view switch, the visibility pass and the posing.
 */
#include "game/soldier/KVSoldier.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/Emitter.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "geom/mesh/MeshInterfaces.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/PatchTable.h"
#include "sound/SoldierSound.h"
#include "sound/SoundInstance.h"
#include "sound/SoundPatchGroup.h"
#include "world/Camera.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasPrepareDraw;
using world::ObjectFlags::IsDisabled;
using world::ObjectFlags::IsVisible;

namespace
{
// The quarter turn about x that stands the skeleton's axes upright.
const Mat4& boneBasis()
{
    // Built on the first call and then shared. With c practically 0, an offset along y comes out
    // along +z and one along z along -y.
    static const Mat4 basis = []
    {
        Mat4 m = Mat4::identity();
        const float c = std::cos(-3.14159265358979f / 2.0f);
        m.rows[1] = Vec4(0.0f, c, 1.0f, 0.0f);
        m.rows[2] = Vec4(0.0f, -1.0f, c, 0.0f);
        return m;
    }();
    return basis;
}

// A turn of the soldier's own frame as its bones take it. The parts hang on the bones through
// the part turn, half a turn about the upright axis: a turn the bones take about x (a pitch)
// shows as its opposite, one about y as itself.
Mat4 asBoneTurn(const Mat4& m)
{
    // A half turn is its own inverse, so the same matrix on both sides carries m into the bones'
    // frame without computing an inverse.
    Mat4 out;
    out.setMul(world::partTurn(), m);
    out.setMul(out, world::partTurn());
    return out;
}

// A half-body seat shows what lies above this bone.
constexpr const char* CutBoneName = "Bip01 Pelvis";

// The upward part of a skeleton offset once the bone basis stands the body upright.
float uprightHeight(const Vec3& offset)
{
    // The y column of the basis is 0, nearly 0 and -1, so the result is in effect -offset.z: (0,
    // 0.1, -0.2) gives about 0.2.
    const Mat4& b = boneBasis();
    return offset.x * b.rows[0].y + offset.y * b.rows[1].y + offset.z * b.rows[2].y;
}

world::IAnimatedBundle* animatedBundleOf(IObject* o)
{
    return queryInterfaceAs<world::IAnimatedBundle>(o);
}

// Level by level: each level starts at the first child of the previous level's first
// object, and runs along that object's siblings (the soldier alone on level 0).
template <class F> void walkLevels(IObject* root, F&& visit)
{
    i32 level = 0;
    for (IObject* first = root; first; first = first->getFirstChild(), ++level)
    {
        i32 number = 0;
        // The root's siblings belong to its parent, for instance other objects in the same
        // vehicle, so level 0 ends after the root. The number counts along the siblings, and
        // bindTree matches it with childIndex.
        for (IObject* o = first; o; o = level == 0 ? nullptr : o->getNextSibling(), ++number)
            visit(o, level, number);
    }
}

// The view value of one object: an effect bundle's emitters switch what they show with it,
// a geometry with a first-person view takes it as its field of view (-1: third person).
void handOnFirstPersonFov(IObject* o, float fov)
{
    if (templateClassIdOf(o) == world::EffectBundleTemplate::ClassId)
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (auto* emitter = dynamic_cast<world::Emitter*>(c)) emitter->setViewSelector(fov);
    if (auto* g = interfaceCast<geom::IFieldOfView>(
            o->getComponent(world::ComponentId::Geometry, geom::IFieldOfView::IID)))
        g->setFieldOfView(fov);
}
} // namespace

KVSoldier::KVSoldier(KVSoldierTemplate* t) : world::Bundle(t), soldierTemplate(t)
{
    setFlags(world::ObjectFlags::HasUpdate | world::ObjectFlags::HasFrameUpdate | HasPrepareDraw |
                 world::ObjectFlags::IsDynamic,
             0);
    setFlags(world::ObjectFlags::Changed, 0);
    // Without a template the soldier stays bare: no skeleton, bindings, cameras or sounds are set
    // up.
    if (!t) return;
    if (geom::Skeleton* from = t->getSkeleton())
    {
        // Each soldier poses its own copies, which leaves the template's skeleton unchanged as the
        // rest pose that poseRest and cutBodyAt read. The second copy goes to the collision
        // geometry.
        skeleton = world::copySkeleton(*from);
        skeleton2 = world::copySkeleton(*from);
        if (skeleton && skeleton->getBoneCount() == 0) KV_LOG_ERROR << "error nBones 0\n";
        poseRest();
    }
    else
        KV_LOG_ERROR << "no skeleton set\n";
    // Runs after the copies are made, because it hands their pointers to the geometries.
    bindTree();
    collectCameras(this, 0, cameras);
    controlMap[0] = &control;
    t->resolveIndexes();
    // The face is looked up among the part bindings, so this has to follow bindTree.
    faceLook();
    soldierSound = std::make_unique<sound::SoldierSound>();
    // The sound part is not started here: starting it would sound every member at once
    // (each footstep, landing and stance sound); soldierSound starts what each state asks.
    soundPart = sound::createObjectSoundGroup(t->getSoundScript(), this);
}

KVSoldier::~KVSoldier()
{
    if (world::IObjectManager* m = world::objectManager()) m->unindexObject(this);
    setLadder(nullptr);
    delete soundPart;
    // These are the constructor's copies; the template's skeleton is not destroyed here.
    if (skeleton) geom::Skeleton::destroy(skeleton);
    if (skeleton2) geom::Skeleton::destroy(skeleton2);
}

// Two interfaces are answered by member objects, so the pointers handed out last no longer than
// the soldier. Other ids go to the base class.
IBase* KVSoldier::queryInterface(u32 iid)
{
    if (iid == world::IPlayerControlObject::IID) return &control;
    if (iid == world::IItemContainer::IID) return &inventory;
    return Bundle::queryInterface(iid);
}

void KVSoldier::bindTree()
{
    const auto& bindings = soldierTemplate->getBoneBindings();
    walkLevels(this,
               [&](IObject* o, i32 level, i32 number)
               {
                   // The collision geometry is tried first and gets the second skeleton; an object
                   // that answers for it is not tried as a skinned geometry. If several answer,
                   // skinComponent keeps the last one visited.
                   if (IBase* skin = o->getComponent(world::ComponentId::Geometry,
                                                     geom::ISkeletonCollisionGeometry::IID))
                   {
                       skinComponent = skin;
                       if (skeleton2)
                           interfaceCast<geom::ISkeletonCollisionGeometry>(skin)->setSkeleton(skeleton2);
                   }
                   else if (auto* g = interfaceCast<geom::ISkinnedGeometry>(
                                o->getComponent(world::ComponentId::Geometry, geom::ISkinnedGeometry::IID)))
                       g->setSkeleton(skeleton);
                   // The parachute and the bone bindings are looked for among the soldier's direct
                   // children; deeper levels are visited for their geometry alone.
                   if (level != 1) return;
                   world::IObjectTemplate* ct = o->getTemplate();
                   if (ct && ct->getName() == "Parachute")
                   {
                       parachute = o;
                       // setFlags takes the bits to raise and then the bits to clear, so the
                       // parachute starts out disabled.
                       o->setFlags(IsDisabled, 0);
                   }
                   for (const SoldierBoneBinding& b : bindings)
                   {
                       // The first binding with this child's number wins, so a child is bound at
                       // most once.
                       if (b.childIndex != number) continue;
                       partBindings.push_back({o, b.boneIndex, b.partId});
                       break;
                   }
               });
}

namespace
{
// The work list of the breadth-first walks, shared by every soldier (not re-entrant).
std::vector<IObject*>& walkList()
{
    static std::vector<IObject*> list;
    return list;
}

template <class F> void walkBreadthFirst(IObject* root, F&& visit)
{
    std::vector<IObject*>& work = walkList();
    work.assign(1, root);
    // Walked by index because push_back may move the list's storage. Children are queued before
    // their parent is visited, which gives breadth-first order.
    for (std::size_t i = 0; i < work.size(); ++i)
    {
        for (IObject* c = work[i]->getFirstChild(); c; c = c->getNextSibling())
            work.push_back(c);
        visit(work[i]);
    }
    work.clear();
}

// The position id of the control object enclosing a camera.
i32 controlIndexOf(world::ICamera* camera)
{
    auto* c = dynamic_cast<world::Camera*>(camera);
    // A camera of another class counts as belonging to position 0.
    return c ? c->getParentPcoValueCached() : 0;
}
} // namespace

void KVSoldier::collectCameras(IObject* root, i32 controlIndex, std::vector<world::ICamera*>& list)
{
    if (!root) return;
    walkBreadthFirst(root,
                     [&](IObject* o)
                     {
                         auto* camera = queryInterfaceAs<world::ICamera>(o);
                         if (!camera || controlIndexOf(camera) != controlIndex) return;
                         // Keeps the list sorted by camera id, provided it came in sorted, and
                         // puts equal ids in the order they were visited: ids 2, 1, 1 end as 1, 1,
                         // 2. The front camera, which the view code uses, is therefore the one
                         // with the lowest id.
                         auto at = std::upper_bound(list.begin(), list.end(), camera,
                                                    [](world::ICamera* a, world::ICamera* b)
                                                    { return a->getCameraId() < b->getCameraId(); });
                         list.insert(at, camera);
                     });
}

void KVSoldier::collectControlObjects(IObject* root, std::map<i32, world::IPlayerControlObject*>& map)
{
    if (!root) return;
    walkBreadthFirst(root,
                     [&](IObject* o)
                     {
                         if (auto* control = queryInterfaceAs<world::IPlayerControlObject>(o))
                             map[control->getVehicleId()] = control;
                     });
}

void KVSoldier::init()
{
    Bundle::init();
    if (getParent())
    {
        // Inside a vehicle: every control position of the vehicle collects its cameras again.
        std::map<i32, world::IPlayerControlObject*> controls;
        collectControlObjects(getRootParent(), controls);
        for (auto& [index, control] : controls)
        {
            std::vector<world::ICamera*>& list = control->getCameras();
            // collectCameras adds to what is already there, so without the clear a camera would be
            // listed again each time a soldier is set up in the vehicle.
            list.clear();
            collectCameras(queryInterfaceAs<IObject>(control), index, list);
        }
    }
    if (world::IObjectManager* m = world::objectManager()) m->indexObject(this);
    // A control object's AI part is set up once the object is whole, as for vehicles.
    if (world::IObjectAiHook* ai = world::objectAiHook()) ai->initVehicleParts(this);
}

void KVSoldier::remove()
{
    if (world::IObjectManager* m = world::objectManager())
    {
        // The manager's pending messages and index entry for the soldier go before the base class
        // removes it.
        m->cancelMessages(this);
        m->unindexObject(this);
    }
    Bundle::remove();
}

void KVSoldier::destroy()
{
    // The seat is found through the parent link, so it is freed before the base class destroys the
    // soldier.
    if (IObject* parent = getParent())
        if (world::IPlayerControlObject* seat = world::findPlayerControlObject(parent)) seat->removePlayer();
    if (world::IObjectManager* m = world::objectManager()) m->unindexObject(this);
    Bundle::destroy();
}

void KVSoldier::resetBodyChannels()
{
    channels[0].reset(soldierTemplate->defaultAnimationState[0]);
    channels[1].reset(soldierTemplate->defaultAnimationState[1]);
}

void KVSoldier::faceLook()
{
    resetBodyChannels();
    // While speech symbols are waiting, the face is left to the speech and the neutral look is not
    // forced on it.
    if (speechSymbols.empty()) setFacePartState("FaceLook");
}

IObject* KVSoldier::facePart()
{
    // The face is the first bound part that answers as an animated bundle, so the order of the
    // children decides when several do.
    for (const BonePartBinding& b : partBindings)
        if (animatedBundleOf(b.part)) return b.part;
    return nullptr;
}

void KVSoldier::setFacePartState(i32 state)
{
    if (world::IAnimatedBundle* face = animatedBundleOf(facePart())) face->playState(state);
}

void KVSoldier::setFacePartState(const std::string& name)
{
    if (world::IAnimatedBundle* face = animatedBundleOf(facePart())) face->setAnimationState(name);
}

bool KVSoldier::isBotOrRemote(IPlayer* p) const
{
    // No player counts as a bot here, which keeps an unmanned soldier out of first person.
    return !p || p->isBot() || p->isRemote();
}

void KVSoldier::setPlayer(IPlayer* newPlayer)
{
    // Null is ignored and does not release the current player; removePlayer and detachPlayer do
    // that.
    if (!newPlayer) return;
    // Set before setFirstPerson, which asks whether this player is a bot or remote before it
    // allows the view.
    player = newPlayer;
    newPlayer->setVehicle(this, 0);
    setFirstPerson(true);
    // setFirstPerson returns early when the view does not change, as for a bot already in third
    // person, so the pose and channels are reset here in any case.
    poseRest();
    resetBodyChannels();
    if (speechSymbols.empty()) setFacePartState("FaceLook");
    aimPitch = upperBodyTwist = lookOffsetPitch = lookOffsetYaw = 0.0f;
    hasPlayer = true;
    if (world::IObjectAiHook* ai = world::objectAiHook()) ai->setTeam(this, newPlayer->getTeam());
    team = newPlayer->getTeam();
    // Spreads bots over 32 speeds from 0.7 to 1.0: a draw of 10 gives about 0.797, a draw of 31
    // about 1.0. The min stops rounding from going above full speed.
    if (newPlayer->isBot()) moveSpeedFactor = std::min(1.0f, 0.7f + float(crtRand() & 31) * 0.009677419f);
}

void KVSoldier::removePlayer()
{
    if (!player) return;
    // detachPlayer leaves hasPlayer set; clearing it is what sets removal apart from a mere
    // detachment.
    detachPlayer();
    hasPlayer = false;
}

i32 KVSoldier::detachPlayer()
{
    if (!player) return 0;
    player->setVehicle(nullptr, -1);
    // Cleared before the view switch, so setFirstPerson already sees a soldier without a player.
    player = nullptr;
    setFirstPerson(false);
    return 0;
}

void KVSoldier::setFirstPerson(bool on)
{
    if (flags & IsDisabled) return;
    // A request for first person turns into third person for bots, remote players and unmanned
    // soldiers, instead of being refused.
    if (isBotOrRemote(player)) on = false;
    if (firstPerson == on) return;
    poseRest();
    // Resetting to the current state keeps the animation state but starts the channel afresh for
    // the other view.
    channels[0].reset(channels[0].getCurrentState());
    channels[1].reset(channels[1].getCurrentState());
    if (!cameras.empty())
        if (auto* camera = queryInterfaceAs<IObject>(cameras.front())) camera->setLocalPosition(Vec3());
    aimPitch = upperBodyTwist = 0.0f;
    // firstPerson and thirdPerson are kept as opposites here, and both must be up to date before
    // updatePartVisibility reads them below.
    firstPerson = on;
    thirdPerson = !on;
    const float fov = on ? soldierTemplate->firstPersonFov : -1.0f;
    walkLevels(this,
               [&](IObject* o, i32, i32)
               {
                   // Kit parts are disabled in first person and enabled again in third; the other
                   // objects visited receive the view value instead.
                   if (templateClassIdOf(o) == KitPartClassId)
                       o->setFlags(on ? IsDisabled : 0, on ? 0 : IsDisabled);
                   else
                       handOnFirstPersonFov(o, fov);
               });
    if (!on) setFlags(IsVisible, IsDisabled);
    updatePartVisibility();
    if (on && !cameras.empty()) cameras.front()->setViewMode(3, 0, false);
}

// Covers the object, its later siblings and their subtrees, but skips kit parts with what hangs
// below them. It reaches children that walkLevels passes by, since that walk goes down through
// first children alone.
void KVSoldier::setFirstPersonFov(IObject* object, float fov)
{
    for (IObject* o = object; o; o = o->getNextSibling())
    {
        if (templateClassIdOf(o) == KitPartClassId) continue;
        handOnFirstPersonFov(o, fov);
        setFirstPersonFov(o->getFirstChild(), fov);
    }
}

float KVSoldier::computeLodFactor()
{
    world::IObjectManager* m = world::objectManager();
    IObject* camera = m ? m->getCamera() : nullptr;
    const Vec3 here = *getAbsolutePosition();
    // Kept as a member because updateBody later uses it to decide how many bones to pose. Without
    // a camera the distance is 0, so the soldier counts as near.
    cameraDistance = camera ? (here - *camera->getAbsolutePosition()).length() : 0.0f;
    const float lodDistance = soldierTemplate->lodDistance;
    // With a lodDistance of 50, a camera 20 away gives 0.4 and one 80 away gives 1. A lodDistance
    // of 0 or less yields 0, full detail.
    return lodDistance > 0.0f ? std::clamp(cameraDistance / lodDistance, 0.0f, 1.0f) : 0.0f;
}

void KVSoldier::updatePartVisibility()
{
    lodFactor = computeLodFactor();
    if (parachute && (motionFlags & SoldierMotion::ParachuteOpen))
        parachute->setFlags(thirdPerson ? IsVisible : 0, thirdPerson ? 0 : IsVisible);
    // A body prepared by cutBodyAt is shown cut while the soldier has a parent; on foot it is
    // whole again.
    const bool cut = !bonesShownWhenCut.empty() && getParent();
    // Runs before the loop, so the restored parts still pass through the ordinary view and
    // distance rules below.
    if (!cut) restoreCutParts();
    // The skinned body drawn by the skeleton is cut with the parts.
    if (skeleton && cut != skeleton->isCut())
    {
        if (cut)
            skeleton->cutAt(u32(soldierTemplate->findSkeletonBone(CutBoneName)), bonesShownWhenCut);
        else
            skeleton->clearCut();
    }
    // Counts the children that are skipped too, because the template's part settings go by the
    // child's place in the tree.
    i32 i = 0;
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling(), ++i)
    {
        if (child == parachute) continue;
        auto* ct = dynamic_cast<world::SimpleObjectTemplate*>(child->getTemplate());
        if (ct && ct->getSettings().hasPhysicsFlag(world::PhysicsFlags::HasDynamicShadow))
        {
            // The body casts its dynamic shadow on foot in third person, not while seated or seen
            // through its own eyes.
            const bool shadow = !getParent() && !firstPerson;
            child->setFlags(shadow ? world::ObjectFlags::HasDynamicShadow : 0,
                            shadow ? 0 : world::ObjectFlags::HasDynamicShadow);
        }
        if (cut && isBelowCut(child))
        {
            // Parts that were already hidden are not listed, so restoreCutParts does not show
            // something hidden for another reason, and repeated passes add no duplicates.
            if (!(child->flags & IsDisabled)) cutParts.push_back(child);
            child->setFlags(IsDisabled, 0);
            continue;
        }
        const SoldierPartSettings* s = soldierTemplate->getPartSettings(i);
        if (!s) continue;
        bool shown;
        if (firstPerson)
            shown = s->isFirstPersonPart == 1 && !getParent();
        else if (s->lodValue >= 0.0f)
            shown = lodFactor <= s->lodValue && s->isFirstPersonPart == 0;
        else
            shown = lodFactor > -s->lodValue;
        if (shown)
            child->setFlags(world::ObjectFlags::RadiusDirty, IsDisabled);
        else
            child->setFlags(IsDisabled, 0);
    }
}

void KVSoldier::cutBodyAt()
{
    // Cleared first, so a missing skeleton or cut bone leaves the body uncut. The result takes
    // effect at the next updatePartVisibility.
    bonesShownWhenCut.clear();
    const geom::Skeleton* rest = soldierTemplate->getSkeleton();
    const i32 cut = soldierTemplate->findSkeletonBone(CutBoneName);
    if (!rest || cut < 0) return;
    // Above the cut: the bones whose chain reaches it through a child that stands above
    // the cut bone, the body upright (the spine of the pelvis, not the thighs).
    const geom::Bone* bones = rest->getBones();
    const geom::Bone* cutBone = &bones[cut];
    bonesShownWhenCut.assign(rest->getBoneCount(), false);
    for (u32 i = 0; i < rest->getBoneCount(); ++i)
    {
        const geom::Bone* b = &bones[i];
        // Climbs until the parent is the cut bone or there is none. A head stops at the spine bone
        // above the cut and is kept; a thigh hangs below it and is not. The cut bone itself climbs
        // to the root and counts as hidden.
        while (b->parent && b->parent != cutBone)
            b = b->parent;
        bonesShownWhenCut[i] = b->parent == cutBone && uprightHeight(b->local.rows[3].xyz()) > 0.0f;
    }
}

bool KVSoldier::isBelowCut(IObject* part) const
{
    // A part without a binding, or bound to a bone outside the list, counts as not below the cut
    // and keeps its usual visibility.
    for (const BonePartBinding& b : partBindings)
        if (b.part == part)
            return b.boneIndex >= 0 && std::size_t(b.boneIndex) < bonesShownWhenCut.size() &&
                   !bonesShownWhenCut[std::size_t(b.boneIndex)];
    return false;
}

void KVSoldier::restoreCutParts()
{
    for (IObject* part : cutParts)
        part->setFlags(world::ObjectFlags::RadiusDirty, IsDisabled);
    cutParts.clear();
}

u32 KVSoldier::getLowerBodyFlags()
{
    return channels[0].getStateFlags();
}

i32 KVSoldier::getPose()
{
    const u32 f = getLowerBodyFlags();
    // Crouching is tested first and wins if a state carries both flags.
    if (f & SoldierStateFlags::IsCrouching) return SoldierPose::Crouching;
    if (f & SoldierStateFlags::IsLying) return SoldierPose::Lying;
    return SoldierPose::Standing;
}

bool KVSoldier::setAnimationState(i32 channel, const std::string& stateName, bool force)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (!machine || (channel != 0 && channel != 1)) return false;
    const i32 id = machine->getStateId(stateName);
    if (id < 0) return false;
    // Without force, asking for the running state changes nothing and returns false; with force
    // the channel is reset first, so the same animation starts over.
    if (!force && channels[std::size_t(channel)].getCurrentState() == id) return false;
    if (force) channels[std::size_t(channel)].reset(id);
    setChannelState(channel, id);
    return true;
}

void KVSoldier::setChannelState(i32 channel, i32 stateId)
{
    if (channel < 0 || channel > 1) return;
    channels[std::size_t(channel)].setState(stateId);
    // An upper-body state without a weapon animation parks the held item's animation.
    if (channel != 1 || channels[1].getOtherState(1) >= 0) return;
    auto* bundle = animatedBundleOf(heldItem());
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    // A park state of 0 or more implies that a bundle was found, so the call below needs no null
    // test.
    const i32 park = machine && bundle ? machine->getStateId("StopDummyState") : -1;
    if (park >= 0) bundle->playState(park);
}

bool KVSoldier::setChannelStateFromNetwork(i32 channel, i32 stateId)
{
    // Both come from a peer: a channel other than the two body halves or a state the
    // machine does not hold is refused.
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (channel != 0 && channel != 1) return false;
    if (!machine || stateId < 0 || stateId >= machine->getStateCount()) return false;
    using SoldierStateFlags::IsClimbing;
    // Read before and after the change, so climbing starts or stops on the transition alone; going
    // from one climbing state to another calls neither.
    const bool wasClimbing = channels[std::size_t(channel)].getStateFlags() & IsClimbing;
    setChannelState(channel, stateId);
    const bool climbing = channels[std::size_t(channel)].getStateFlags() & IsClimbing;
    if (climbing && !wasClimbing)
        startClimbing();
    else if (wasClimbing && !climbing)
        stopClimbing();
    return true;
}

void KVSoldier::handSign(i32 sign, const std::string& symbols)
{
    // A sign outside 0 to 6 leaves the running hand sign alone, yet its symbols are still queued.
    if (sign >= 0 && sign < 7)
    {
        geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
        const i32 freeze = machine ? machine->getStateId("HandSign_Freeze") : -1;
        if (freeze < 0)
        {
            KV_LOG_ERROR << "handsign not found";
            return;
        }
        // Relies on the seven sign states having consecutive ids that begin with HandSign_Freeze:
        // sign 2 plays the state two after it.
        channels[SoldierChannel::HandSign].setState(freeze + sign);
    }
    // Adds to the speech already queued, whereas speak replaces it. The cast fixes the sign of a
    // char across platforms: byte 0xFF becomes -1.
    for (char c : symbols)
        speechSymbols.push_back(i32(static_cast<signed char>(c)));
}

void KVSoldier::speak(i32 sign, const std::string& symbols, const std::string& toneName)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    const i32 freeze = machine ? machine->getStateId("HandSign_Freeze") : -1;
    if (freeze < 0)
    {
        KV_LOG_ERROR << "handsign not found";
        return;
    }
    // Unlike handSign, a sign out of range is pulled into it: 9 plays sign 6 and -1 plays sign 0.
    channels[SoldierChannel::HandSign].setState(freeze + std::clamp(sign, 0, 6));
    speechSymbols.clear();
    for (char c : symbols)
        speechSymbols.push_back(i32(static_cast<signed char>(c)));
    faceTimer = 0.0f;
    // The previous tone is kept until the new one is loaded and playing. If no instance can be
    // created, the sign and symbols set above stay in force.
    std::unique_ptr<sound::ISoundInstance> next(sound::createSoundInstance());
    if (!next)
    {
        KV_LOG_ERROR << "couldn't create tone in speak for:" << toneName;
        return;
    }
    next->load(toneName, false, false);
    next->play(false);
    tone = std::move(next);
}

void KVSoldier::startRadioSpeech(i32 message)
{
    if (!soundPart) return;
    // Stored before the sounds start, so the message is already in place when they do.
    radioMessage = message;
    constexpr u32 RadioEntry = 23;
    if (sound::SoundPlayerGroup* radio = soundPart->member(RadioEntry)) radio->startAll();
}

void KVSoldier::updateLean(float dt)
{
    const u32 m = motionFlags;
    // Without a strafe bit the body returns upright. Strafing alone leans by 0.8; together with a
    // bit of 0x3 it leans by 0.4 to the left or 0.5 to the right, and moving backward turns that
    // round.
    if (!(m & 0xc))
        leanTarget = 0.0f;
    else if (!(m & 0x3))
        leanTarget = (m & SoldierMotion::StrafeLeft) ? -0.8f : 0.8f;
    else
    {
        leanTarget = (m & SoldierMotion::StrafeLeft) ? -0.4f : 0.5f;
        if (m & SoldierMotion::Backward) leanTarget = -leanTarget;
    }
    // Moves at 3 per second without overshooting: with dt 0.1 the way from 0 to 0.8 goes 0.3, 0.6,
    // 0.8.
    const float step = 3.0f * dt;
    if (lean < leanTarget)
        lean = std::min(leanTarget, lean + step);
    else if (lean > leanTarget)
        lean = std::max(leanTarget, lean - step);
}

void KVSoldier::poseSpine(float pitch, float yaw)
{
    const i32 s = soldierTemplate->spineBoneIndex;
    auto override = [&](i32 bone, const Mat4& m)
    {
        if (bone < 0 || u32(bone) >= skeleton->getBoneCount()) return;
        geom::Bone& b = skeleton->getBones()[bone];
        // extraRotation is a pointer, so the matrix is stored in the bone itself, where it
        // outlives this call. A bone index outside the skeleton is dropped above.
        b.extraRotationStorage = m;
        b.extraRotation = &b.extraRotationStorage;
    };
    // The neighbours are reached by fixed steps from the spine bone, so this depends on the order
    // of bones in the skeleton. While the body leans, the first bone takes its pitch from the
    // lean: 0.5 gives -15.
    if (s >= 0)
    {
        // The spine bends and the head turns the way the soldier looks, as the camera does.
        override(s, asBoneTurn(lean == 0.0f ? pitchThenYaw(pitch, yaw) : pitchThenYaw(lean * -30.0f, yaw)));
        override(s + 1, asBoneTurn(pitchThenYaw(pitch, yaw)));
        override(s + 2, asBoneTurn(pitchThenYaw(pitch * 0.5f, yaw)));
        override(s + 5, asBoneTurn(pitchThenYaw(-lookOffsetPitch, -2.0f * lookOffsetYaw)));
    }
    Mat4 root = boneBasis();
    if (lean != 0.0f)
    {
        Mat4 turn = pitchThenYaw(0.0f, lean * 90.0f);
        root.setMul(turn, boneBasis());
    }
    // Written after the product, which would overwrite it.
    root.rows[3].y = soldierTemplate->characterHeight;
    skeleton->updateBoneMatrices(&root, -1);
}

void KVSoldier::poseRest()
{
    if (!skeleton) return;
    // Takes the pose from the template and then computes the matrices, so the bones have usable
    // world matrices before the first updateBody.
    if (const geom::Skeleton* rest = soldierTemplate->getSkeleton()) world::copyRestPose(*skeleton, *rest);
    Mat4 root = boneBasis();
    root.rows[3].y = soldierTemplate->characterHeight;
    skeleton->updateBoneMatrices(&root, -1);
}

void KVSoldier::updateBody(float dt)
{
    if (!skeleton) return;
    const u32 f = getLowerBodyFlags();
    float pitch = -aimPitch, yaw = -upperBodyTwist;
    // A state that locks free look keeps the third-person body straight; the first-person view
    // still follows the aim.
    if ((f & SoldierStateFlags::LockFreeLook) && !firstPerson) pitch = yaw = 0.0f;
    // A seated soldier in first person is posed as a whole body, not as a pair of hands.
    const bool handsView = firstPerson && !getParent();
    // A server refresh poses every bone, however far the camera is.
    const i32 boneLimit = !handsView && cameraDistance > 100.0f && !refreshingFor ? 0x10004 : -1;
    // The hands view leaves out the lower body and plays the upper body from its own animation
    // slot.
    if (!handsView) channels[0].applyAnimations(*skeleton, 0, boneLimit);
    channels[1].applyAnimations(*skeleton, handsView ? geom::AsmFirstPersonSlot : 0, boneLimit);
    geom::AsmInstance& signs = channels[SoldierChannel::HandSign];
    if (signs.getCurrentState() >= 0)
    {
        // Applied after the body channels, so the sign lies over them. The update can end the
        // sign, which is why the state is read again before applying it.
        signs.update(dt, 0, "");
        if (signs.getCurrentState() >= 0)
            signs.applyAnimations(*skeleton, handsView ? geom::AsmFirstPersonSlot : 0, -1);
        else
            channels[1].clearBlendSource();
    }
    if (boneLimit == -1)
    {
        updateLean(dt);
        if (!handsView)
        {
            // Lying limits the aim on both sides: with angles 30 and 10 the pitch stays between
            // -10 and 30, so -25 becomes -10.
            if (f & SoldierStateFlags::IsLying)
                pitch = std::clamp(pitch, -soldierTemplate->liePointUpDownAngle[1],
                                   soldierTemplate->liePointUpDownAngle[0]);
            poseSpine(pitch, yaw);
        }
        else if (!cameras.empty())
        {
            auto* camera = queryInterfaceAs<IObject>(cameras.front());
            Mat4 root = Mat4::identity();
            root.rows[3].y = soldierTemplate->characterHeight;
            if (camera)
            {
                const Mat4& c = *camera->getLocalMatrix();
                // The hands' own turn is combined with the camera's; the position follows
                // separately, measured along the camera's axes.
                root.setMul3x3(firstPersonHands, c);
                // The body's height below the hands goes along the eyes' up axis with the hands'
                // offset: the hands keep their place in the view whichever way it looks.
                const Vec3 hands = soldierTemplate->center1pHands + firstPersonOffset;
                const Vec3 at = c.rows[3].xyz() + c.rows[0].xyz() * hands.x +
                                c.rows[1].xyz() * (hands.y + soldierTemplate->characterHeight) +
                                c.rows[2].xyz() * hands.z;
                root.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
            }
            // The hands follow the view up and down and stay ahead of the eyes wherever the
            // pose puts them (prone they lie 0.3 ahead of the body).
            Mat4 based;
            based.setMul(boneBasis(), asBoneTurn(root));
            skeleton->updateBoneMatrices(&based, -1);
        }
    }
    else
    {
        Mat4 root = boneBasis();
        root.rows[3].y = soldierTemplate->characterHeight;
        // Far soldiers skip the lean and the aiming turns. This call takes the low 16 bits of the
        // limit, 4, while applyAnimations received the whole value.
        skeleton->updateBoneMatrices(&root, boneLimit & 0xFFFF);
    }
    // Last, because both read the bone matrices computed above.
    placeHeldItem(dt);
    placeParts(dt);
}

void KVSoldier::placeHeldItem(float dt)
{
    IObject* item = heldItem();
    world::IAnimatedBundle* bundle = animatedBundleOf(item);
    const i32 bone = soldierTemplate->rightHandBoneIndex;
    if (!bundle || bone < 0 || u32(bone) >= skeleton->getBoneCount()) return;
    // A hidden item (first person without a weapon, behind the scope) is placed once shown.
    if (!(item->flags & IsVisible) || (item->flags & IsDisabled)) return;
    // The item's own skeleton hangs on the weapon hand: its parts follow it.
    bundle->setBoneLocalMatrix(0, skeleton->getBones()[bone].world);
    // prepareDraw is called by hand below, once the hand bone is in place, so the flag that asks
    // for it is taken off.
    if (item->flags & HasPrepareDraw) item->setFlags(0, HasPrepareDraw);
    item->prepareDraw(dt, 0.0f);
}

void KVSoldier::placeParts(float dt)
{
    for (const BonePartBinding& b : partBindings)
    {
        IObject* part = b.part;
        const u32 f = part->flags;
        if (!(f & IsVisible) || (f & IsDisabled) || b.boneIndex < 0 ||
            u32(b.boneIndex) >= skeleton->getBoneCount())
            continue;
        if (f & HasPrepareDraw) part->setFlags(0, HasPrepareDraw);
        const geom::Bone* bones = skeleton->getBones();
        // A part with no bones of its own is rigid: it takes the bone's world matrix with the part
        // turn in front.
        if (b.boneCount == 0)
        {
            Mat4 local;
            local.setMul(bones[b.boneIndex].world, world::partTurn());
            part->setLocalMatrix(local);
            part->prepareDraw(dt, 0.0f);
            part->updateGeometryTransform();
            continue;
        }
        world::IAnimatedBundle* bundle = animatedBundleOf(part);
        if (!bundle) continue;
        // Bone 0 carries the bundle to its place with a world matrix; the bones after it hang on
        // it and take local ones. With boneIndex 10 and boneCount 3, skeleton bones 11 and 12
        // become the bundle's bones 1 and 2.
        bundle->setBoneLocalMatrix(0, bones[b.boneIndex].world);
        for (i32 k = 1; k < b.boneCount && u32(b.boneIndex + k) < skeleton->getBoneCount(); ++k)
        {
            const geom::Bone& bone = bones[b.boneIndex + k];
            bundle->setBoneLocalMatrix(k, bone.local);
            // Passes on turns such as those set by poseSpine, which the local matrix does not
            // contain.
            if (bone.extraRotation) bundle->setBoneOverrideMatrix(k, *bone.extraRotation);
        }
        part->prepareDraw(dt, 0.0f);
    }
}
} // namespace kv::game
