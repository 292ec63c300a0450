/*
 * Holds what scripts set on an animated bundle's template and writes it back as script lines. The
 * settings for children refer to the child added last, so the order of the script lines carries
 * meaning, both when they are read and when they are written. The template owns one skeleton as
 * the rest pose; bundles made from it take their own copies through copySkeleton and return to the
 * pose with copyRestPose.
 */
#include "foundation/Log.h"
#include "game/animated/AnimatedBundle.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "world/TemplateScriptText.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::world
{
// "Bip01_Door" is looked up as "Bip01 Door"; scriptBoneName goes the other way when the template
// is saved.
u16 scriptBoneNameId(const std::string& scriptName)
{
    std::string name = scriptName;
    std::replace(name.begin(), name.end(), '_', ' ');
    return geom::BoneNames::instance().find(name);
}

std::string scriptBoneName(u16 nameId)
{
    std::string name = geom::BoneNames::instance().getName(nameId);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

geom::Skeleton* copySkeleton(const geom::Skeleton& from)
{
    geom::Skeleton* copy = geom::Skeleton::create();
    // A copy that fails halfway goes back to the pool, so the caller sees either a complete
    // skeleton or null.
    if (copy && !copy->copyFrom(from))
    {
        geom::Skeleton::destroy(copy);
        return nullptr;
    }
    return copy;
}

void copyRestPose(geom::Skeleton& skeleton, const geom::Skeleton& rest)
{
    // Stops at the shorter of the two skeletons and touches only the local matrices; override
    // matrices stay in place.
    for (u32 i = 0; i < skeleton.getBoneCount() && i < rest.getBoneCount(); ++i)
        skeleton.getBones()[i].local = rest.getBones()[i].local;
}

AnimatedBundleTemplate::~AnimatedBundleTemplate()
{
    if (skeleton) geom::Skeleton::destroy(skeleton);
}

IObject* AnimatedBundleTemplate::createObject()
{
    return new (std::nothrow) AnimatedBundle(this);
}

void AnimatedBundleTemplate::createSkeleton(const std::string& file)
{
    // A skeleton held before goes back to the pool rather than being lost.
    if (skeleton) geom::Skeleton::destroy(skeleton);
    // Bindings made earlier keep their bone indices and are not looked up again, so the skeleton
    // has to be set before children are bound.
    skeleton = geom::loadSkeleton(file);
    skeletonFile = file;
}

void AnimatedBundleTemplate::bindToSkeletonPart(const std::string& bone)
{
    if (!skeleton) return;
    const u16 index = skeleton->findBone(scriptBoneNameId(bone));
    if (index == geom::NoBone) return;
    // The last added child, counted from 0: with three children the index is 2.
    boneBindings.push_back({getChildCount() - 1, i32(index)});
}

void AnimatedBundleTemplate::setUseSkeletonPartAsMain()
{
    // The bundle is placed by bones 0 and 1: a skeleton with fewer has nothing to give.
    if (skeleton && skeleton->getBoneCount() < 2)
    {
        KV_LOG_ERROR << "useSkeletonPartAsMain: " << skeletonFile << " has fewer than 2 bones";
        return;
    }
    useSkeletonPartAsMain = true;
}

void AnimatedBundleTemplate::useAsBone(const Vec3& v)
{
    bones.push_back({getChildCount() - 1, v, Vec3()});
}

void AnimatedBundleTemplate::setBoneOriginOffset(const Vec3& v)
{
    if (!bones.empty()) bones.back().boneOriginOffset = v;
}

void AnimatedBundleTemplate::addSkeletonIK(const std::string& bone, const Vec3& position,
                                           const Vec3& rotation)
{
    const u16 nameId = scriptBoneNameId(bone);
    Mat4 orientation = Mat4::identity();
    orientation.setRotation(rotation);
    // One record per bone name. A repeated call keeps the anchoring child of the first one, along
    // with any bone index already found.
    for (SkeletonIkRecord& r : skeletonIK)
    {
        if (r.boneNameId != nameId) continue;
        r.position = position;
        r.rotation = rotation;
        r.orientation = orientation;
        return;
    }
    // The first -1 is the bundle itself when there are no children yet; the second leaves the bone
    // lookup to the first soldier that updateIk meets.
    skeletonIK.push_back({nameId, getChildCount() - 1, -1, position, rotation, orientation});
}

// Everything the template holds is written back, so that a saved template reads back
// whole: the lines of a child follow that child's lines.
void AnimatedBundleTemplate::appendBeforeChildren(std::string& text)
{
    // Written before any binding, because bindToSkeletonPart is ignored while no skeleton is
    // loaded.
    if (skeleton) appendTextLine(text, "ObjectTemplate.createSkeleton ", skeletonFile);
    if (animatedTextureSpeed.x != 0.0f || animatedTextureSpeed.y != 0.0f)
        appendTextLine(text, "ObjectTemplate.setAnimatedTextureSpeed ", Math::toString(animatedTextureSpeed));
    // Index -1 picks the settings made before the first child was added.
    appendChildSettings(-1, text);
}

void AnimatedBundleTemplate::appendChildSettings(i32 index, std::string& text)
{
    for (const AnimatedBoneRecord& b : bones)
    {
        if (b.childIndex != index) continue;
        // The offset line must come second, since reading it changes the newest bone record.
        appendVectorLine(text, "ObjectTemplate.useAsBone ", b.useAsBone);
        appendVectorLine(text, "ObjectTemplate.setBoneOriginOffset ", b.boneOriginOffset);
    }
    // Bindings hold indices, and the skeleton is needed to turn them back into names; without one
    // they are left out.
    for (const AnimatedBoneBinding& b : boneBindings)
        if (b.childIndex == index && skeleton)
            appendTextLine(text, "ObjectTemplate.bindToSkeletonPart ",
                           scriptBoneName(skeleton->getBones()[b.boneIndex].nameIndex));
    for (const SkeletonIkRecord& r : skeletonIK)
        if (r.childIndex == index)
            appendTextLine(text, "ObjectTemplate.addSkeletonIK ",
                           scriptBoneName(r.boneNameId) + " " + Math::toString(r.position) + " " +
                               Math::toString(r.rotation));
}

void AnimatedBundleTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    if (!animationState.empty()) appendTextLine(text, "ObjectTemplate.setAnimationState ", animationState);
    // Left out at 0.5, which a new template has anyway.
    appendFloatIfNot(text, "ObjectTemplate.setCheckBoneDistance ", checkBoneDistance, 0.5f);
    if (useSkeletonPartAsMain) appendFlagLine(text, "ObjectTemplate.useSkeletonPartAsMain ");
}
} // namespace vesk::tyr3::world
