/*
 * Poses a bundle from its own copy of the template's skeleton and passes the result on to its
 * children and its skinned geometry. The constructor copies the skeleton, hands it to the
 * geometries it finds in the tree and records which children follow which bones; from then on
 * prepareDraw does the work of a frame. It advances the animation state, steps the first
 * grandchild, sends IK targets to the soldier at the controls and ends in updateAnimations. There
 * the order counts, because animation, children used as bones and bound parts write and then read
 * the same local bone matrices.
 */
#include "game/animated/AnimatedBundle.h"

#include "foundation/Log.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/AsmInstance.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "geom/mesh/MeshInterfaces.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/EngineDrive.h"
#include "world/physics/PhysicsNode.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
using kv::game::templateClassIdOf;

geom::ISkinnedGeometry* skinnedGeometryOf(IObject* o)
{
    return interfaceCast<geom::ISkinnedGeometry>(
        o->getComponent(ComponentId::Geometry, geom::ISkinnedGeometry::IID));
}

// Null when the index lies past the last child. A negative index would give the first child, so
// updateIk handles -1 before it calls this.
IObject* childAt(IObject* parent, i32 index)
{
    IObject* child = parent->getFirstChild();
    for (i32 i = 0; child && i < index; ++i)
        child = child->getNextSibling();
    return child;
}

} // namespace

// Turning twice gives the identity, so the matrix is its own inverse and updateAnimations can use
// it on both sides of a bone's matrix.
const Mat4& partTurn()
{
    static const Mat4 turn = []
    {
        Mat4 m = Mat4::identity();
        m.rows[0] = Vec4(-1.0f, 0.0f, 0.0f, 0.0f);
        m.rows[2] = Vec4(0.0f, 0.0f, -1.0f, 0.0f);
        return m;
    }();
    return turn;
}

AnimatedBundle::AnimatedBundle(AnimatedBundleTemplate* t) : Bundle(t), animatedTemplate(t)
{
    if (!t) return;
    if (geom::Skeleton* from = t->getSkeleton())
    {
        skeleton = copySkeleton(*from);
        if (skeleton) setFlags(ObjectFlags::HasPrepareDraw, 0);
    }
    // Needs the skeleton copied above, since the geometries receive that pointer; without a
    // skeleton they receive null.
    bindSkeletonToTree();
    const std::size_t bindings = t->getBoneBindings().size();
    // A child takes the first binding that names it, so two bindings on one child also end up
    // here.
    if (boundParts.size() != bindings)
        KV_LOG_ERROR << "animatedBundle() bindToSkeleton, all parts not found. sz=" << boundParts.size()
                     << " != " << bindings;
    if (!t->getSkeletonIK().empty()) setFlags(ObjectFlags::HasPrepareDraw, 0);
    // Comes last because playState may run prepareDraw at once, which uses the skeleton and the
    // bound parts.
    if (!t->animationState.empty()) setAnimationState(t->animationState);
}

AnimatedBundle::~AnimatedBundle()
{
    if (skeleton) geom::Skeleton::destroy(skeleton);
}

IBase* AnimatedBundle::queryInterface(u32 iid)
{
    if (iid == IAnimatedBundle::IID) return &part;
    return Bundle::queryInterface(iid);
}

// Level by level: each level starts at the first child of the previous level's first
// object; only the bundle's own children (level 1) are bound to bones.
void AnimatedBundle::bindSkeletonToTree()
{
    const auto& bindings = animatedTemplate->getBoneBindings();
    i32 level = 0;
    for (IObject* first = this; first; first = first->getFirstChild(), ++level)
    {
        i32 number = 0;
        // Level 0 is the bundle alone; following its siblings would give the skeleton to its
        // neighbours in the parent.
        for (IObject* o = first; o; o = level == 0 ? nullptr : o->getNextSibling(), ++number)
        {
            if (geom::ISkinnedGeometry* g = skinnedGeometryOf(o)) g->setSkeleton(skeleton);
            if (level != 1) continue;
            for (const AnimatedBoneBinding& b : bindings)
            {
                if (b.childIndex != number) continue;
                boundParts.push_back({o, b.boneIndex});
                break;
            }
        }
    }
}

geom::Bone* AnimatedBundle::boneAt(i32 bone)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!skeleton || bone < 0 || u32(bone) >= skeleton->getBoneCount()) return nullptr;
    return &skeleton->getBones()[bone];
}

void AnimatedBundle::setBoneLocalMatrix(i32 bone, const Mat4& matrix)
{
    if (geom::Bone* b = boneAt(bone)) b->local = matrix;
}

void AnimatedBundle::setBoneOverrideMatrix(i32 bone, const Mat4& matrix)
{
    geom::Bone* b = boneAt(bone);
    if (!b) return;
    // The matrix is copied into the bone and the pointer aims at that copy, so the caller's matrix
    // need not outlive the call.
    b->extraRotationStorage = matrix;
    b->extraRotation = &b->extraRotationStorage;
}

void AnimatedBundle::playState(i32 state)
{
    // With bones 0 and 1 placing the bundle itself, the state belongs to the animated bundle two
    // levels down. If there is none, the call ends without effect.
    if (animatedTemplate && animatedTemplate->getUseSkeletonPartAsMain())
    {
        IObject* child = getFirstChild();
        IObject* grandchild = child ? child->getFirstChild() : nullptr;
        if (grandchild && templateClassIdOf(grandchild) == AnimatedBundleTemplate::ClassId)
            static_cast<AnimatedBundle*>(grandchild)->playState(state);
        return;
    }
    if (!asmInstance)
    {
        asmInstance = std::make_unique<geom::AsmInstance>();
        setFlags(ObjectFlags::HasPrepareDraw, 0);
    }
    // A step of zero time poses the bundle right away instead of leaving the old pose until the
    // next frame.
    if (asmInstance->setState(state)) prepareDraw(0.0f, 0.0f);
}

void AnimatedBundle::setAnimationState(const std::string& name)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    const i32 id = machine ? machine->getStateId(name) : -1;
    if (id >= 0) playState(id);
}

void AnimatedBundle::setGeometry(const std::string& name)
{
    if (name.empty())
    {
        setFlags(ObjectFlags::IsDisabled, 0);
        return;
    }
    setFlags(0, ObjectFlags::IsDisabled);
    setObjectGeometry(this, name);
    // The geometry may just have been replaced, and the new one has to be told about the skeleton
    // again.
    if (geom::ISkinnedGeometry* g = skinnedGeometryOf(this)) g->setSkeleton(skeleton);
}

void AnimatedBundle::prepareDraw(float frameTime, float distanceToCamera)
{
    // update stands before the skeleton test so that the state's time also runs on in a bundle
    // without a skeleton.
    if (asmInstance && asmInstance->update(frameTime, 0, animatedTemplate->getName()) && skeleton)
    {
        // A new state starts from the rest pose.
        if (const geom::Skeleton* rest = animatedTemplate->getSkeleton()) copyRestPose(*skeleton, *rest);
    }
    IObject* child = getFirstChild();
    if (IObject* grandchild = child ? child->getFirstChild() : nullptr)
    {
        // This bundle now steps the grandchild itself, so the grandchild's own request for the
        // step is withdrawn.
        if (grandchild->flags & ObjectFlags::HasPrepareDraw)
            grandchild->setFlags(0, ObjectFlags::HasPrepareDraw);
        grandchild->prepareDraw(frameTime, distanceToCamera);
    }
    updateIk();
    updateAnimations(frameTime);
}

void AnimatedBundle::updateIk()
{
    // The records belong to the template, so a bone index found here is shared by its bundles and
    // the name is not looked up again; a missing bone stays at -2 and is skipped.
    std::vector<SkeletonIkRecord>& targets = animatedTemplate->getSkeletonIK();
    if (targets.empty()) return;
    IPlayerControlObject* control = findPlayerControlObject(this);
    if (!control || !control->getPlayer()) return;
    IObject* soldier = control->getDriver();
    if (templateClassIdOf(soldier) != kv::game::ClassIds::KVSoldier) return;
    geom::Skeleton* soldierSkeleton = static_cast<kv::game::KVSoldier*>(soldier)->getSkeleton();
    if (!soldierSkeleton) return;
    Mat4 toSoldier;
    // This inverse holds only for a matrix without scaling.
    toSoldier.setInverseOrthonormal(*soldier->getAbsoluteMatrix());
    for (SkeletonIkRecord& r : targets)
    {
        if (r.boneIndex < -1) continue;
        if (r.boneIndex == -1)
        {
            const u16 bone = soldierSkeleton->findBone(r.boneNameId);
            r.boneIndex = bone == geom::NoBone ? -2 : i32(bone);
            if (r.boneIndex < 0) continue;
        }
        IObject* anchor = r.childIndex < 0 ? this : childAt(this, r.childIndex);
        if (!anchor) continue;
        const Mat4& anchorWorld = *anchor->getAbsoluteMatrix();
        Vec3 inWorld, target;
        // The target goes from the anchor's space through the world into the soldier's. With
        // nothing rotated, an anchor at (10, 0, 5), a position of (0, 1, 0) and a soldier at (10,
        // 0, 4) give (0, 1, 1).
        anchorWorld.transformPoint(r.position, inWorld);
        toSoldier.transformPoint(inWorld, target);
        Mat4 anchorToSoldier, orientation;
        anchorToSoldier.setMulAffine(anchorWorld, toSoldier);
        orientation.setMulAffine(r.orientation, anchorToSoldier);
        soldierSkeleton->addIkTarget(u32(r.boneIndex), target, orientation);
    }
}

void AnimatedBundle::scrollTexture(float dt)
{
    const Vec2& speed = animatedTemplate->animatedTextureSpeed;
    IObject* parent = getParent();
    if ((speed.x == 0.0f && speed.y == 0.0f) || !parent) return;
    // Stays 0 unless the parent's physics node belongs to an engine, and then the texture stands
    // still. A drive of 0.5, a speed of 2 and a frame of 0.1 s shift it by 0.1.
    float drive = 0.0f;
    IPhysicsNode* node = physics::physicsNodeOf(parent);
    if (node && templateClassIdOf(node->getOwner()) == kv::game::ClassIds::Engine)
    {
        if (auto* engine = queryInterfaceAs<physics::IEngineDrive>(node))
            drive = engine->getEffectiveInput(getLocalPosition()->x) * engine->getGearFactor();
    }
    // Scaled by the frame time so the scroll speed does not follow the frame rate.
    textureTransform.rows[3].x += drive * speed.x * dt;
    textureTransform.rows[3].y += drive * speed.y * dt;
    if (geom::ISkinnedGeometry* g = skinnedGeometryOf(this)) g->setTextureTransform(textureTransform);
}

void AnimatedBundle::takeBonesFromChildren()
{
    const auto& records = animatedTemplate->getBones();
    // Children serve as bones only when they supply the whole skeleton, one record to a bone;
    // otherwise the animated pose is left alone. The caller has made sure there is a skeleton.
    if (skeleton->getBoneCount() == 0 || skeleton->getBoneCount() != records.size()) return;
    std::size_t k = 0;
    i32 c = 0;
    for (IObject* child = getFirstChild(); child && k < records.size(); child = child->getNextSibling(), ++c)
    {
        // One pass over the children is enough because useAsBone appends its records in child
        // order. Record k fills bone k.
        if (records[k].childIndex != c) continue;
        Mat4 m = Mat4::identity();
        // Only the child's position is taken; its rotation does not reach the bone.
        m.rows[3] = child->getLocalMatrix()->rows[3];
        skeleton->getBones()[k].local = m;
        ++k;
    }
    if (k < records.size()) KV_LOG_ERROR << "updateAnimations:" << k << "!=" << records.size();
}

void AnimatedBundle::updateAnimations(float dt)
{
    // Runs before the skeleton test, since scrolling works without one.
    scrollTexture(dt);
    if (!skeleton) return;
    if (asmInstance) asmInstance->applyAnimations(*skeleton, 0, -1);
    takeBonesFromChildren();
    // The bone count is tested again because the switch can be set on a template that has no
    // skeleton yet.
    if (animatedTemplate->getUseSkeletonPartAsMain() && skeleton->getBoneCount() >= 2)
    {
        const geom::Bone* bones = skeleton->getBones();
        Mat4 pair, local;
        pair.setMulAffine(bones[1].local, bones[0].local);
        local.setMulAffine(partTurn(), pair);
        setLocalMatrix(local);
        updateGeometryTransform();
    }
    else
        skeleton->updateBoneMatrices(nullptr, -1);
    for (const BoundPart& p : boundParts)
    {
        const u32 f = p.part->flags;
        const geom::Bone* bone = boneAt(p.boneIndex);
        // A hidden or disabled part keeps its last matrix.
        if (!bone || !(f & ObjectFlags::IsVisible) || (f & ObjectFlags::IsDisabled)) continue;
        Mat4 turned, local;
        // Turning on both sides expresses the bone's matrix in the part's axes: a bone at (1, 2,
        // 3) puts the part at (-1, 2, -3), and an unrotated bone leaves it unrotated.
        turned.setMulAffine(partTurn(), bone->local);
        local.setMulAffine(turned, partTurn());
        p.part->setLocalMatrix(local);
        p.part->updateGeometryTransform();
    }
}
} // namespace vesk::tyr3::world
