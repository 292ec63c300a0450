// Animated bundles (type "AnimatedBundle", class 38044): bundles that own a copy of a
// skeleton and move their children with it. A child bound to a bone follows it every
// frame, the bundle's skinned geometry is deformed by the skeleton, an animation state
// machine instance plays states on it, children can serve as bones themselves, IK
// targets pull bones of the soldier operating the vehicle the bundle belongs to, and a
// texture can scroll with the drive of the engine the bundle hangs on.
//
//   ObjectTemplate.create AnimatedBundle door
//   ObjectTemplate.createSkeleton Animations/Door.ske
//   ObjectTemplate.addTemplate door_panel
//   ObjectTemplate.bindToSkeletonPart Bip01_Door       rem underscores stand for blanks
//   ObjectTemplate.setAnimationState DoorOpen
//
// Firearms and control points derive from it; soldiers drive the bundles they hold
// through IAnimatedBundle.
#pragma once

#include "game/classes/GameClassIds.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
class AsmInstance;
class Skeleton;
struct Bone;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::world
{
// What soldiers and control points drive on an animated bundle.
class IAnimatedBundle : public IBase
{
public:
    static constexpr u32 IID = kv::game::InterfaceIds::AnimatedBundle;

    // Copies the matrix into the bone's local matrix; nothing without a skeleton or for a
    // bone outside it.
    virtual void setBoneLocalMatrix(i32 bone, const Mat4& matrix) = 0;
    // Makes the matrix the bone's override (applied by the bone-matrix update).
    virtual void setBoneOverrideMatrix(i32 bone, const Mat4& matrix) = 0;
    // Plays an animation state by id.
    virtual void playState(i32 state) = 0;
    // Plays the state of that name; a name the state machine lacks does nothing.
    virtual void setAnimationState(const std::string& name) = 0;
    // An empty name disables the bundle; another replaces its geometry.
    virtual void setGeometry(const std::string& name) = 0;

protected:
    ~IAnimatedBundle() override = default;
};

// A target that pulls a bone of the operating soldier's skeleton.
struct SkeletonIkRecord
{
    u16 boneNameId = 0xFFFF;
    // The anchoring child (-1: the bundle itself).
    i32 childIndex = -1;
    // In the soldier's skeleton: -1 not looked up yet, -2 looked up and missing.
    i32 boneIndex = -1;
    Vec3 position;
    // The rotation angles as given (kept for the script writer) and the matrix made of them.
    Vec3 rotation;
    Mat4 orientation = Mat4::identity();
};

// A child that serves as a bone of the skin and skeleton files.
struct AnimatedBoneRecord
{
    i32 childIndex = -1;
    Vec3 useAsBone;
    Vec3 boneOriginOffset;
};

struct AnimatedBoneBinding
{
    i32 childIndex = -1;
    i32 boneIndex = -1;
};

// Copy of a bone name in which underscores stand for blanks, looked up in the bone-name
// table (0xFFFF when the table lacks it).
u16 scriptBoneNameId(const std::string& scriptName);
// The bone name as a script writes it: blanks become underscores.
std::string scriptBoneName(u16 nameId);
// A fresh pooled copy of a skeleton; null when the pool gives none.
geom::Skeleton* copySkeleton(const geom::Skeleton& from);
// Copies the rest pose (every bone's local matrix) of rest into skeleton.
void copyRestPose(geom::Skeleton& skeleton, const geom::Skeleton& rest);

class AnimatedBundleTemplate : public BundleTemplate
{
public:
    static constexpr u32 ClassId = kv::game::ClassIds::AnimatedBundle;

    AnimatedBundleTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // An AnimatedBundle; null ("mem err") without the world object pool.
    IObject* createObject() override;
    void appendBeforeChildren(std::string& text) override;
    void appendChildSettings(i32 index, std::string& text) override;
    void appendScript(std::string& text) override;

    // Loads the skeleton (the old one goes back to the pool first); the file name is kept
    // whether or not it loads.
    void createSkeleton(const std::string& file);
    // Binds the last added child to the bone; nothing without a skeleton or such a bone.
    void bindToSkeletonPart(const std::string& bone);
    // Needs at least two bones: the bundle places itself by bones 0 and 1.
    void setUseSkeletonPartAsMain();
    void useAsBone(const Vec3& v);
    void setBoneOriginOffset(const Vec3& v);
    void addSkeletonIK(const std::string& bone, const Vec3& position, const Vec3& rotation);

    geom::Skeleton* getSkeleton() const { return skeleton; }
    const std::string& getSkeletonFile() const { return skeletonFile; }
    std::vector<SkeletonIkRecord>& getSkeletonIK() { return skeletonIK; }
    const std::vector<AnimatedBoneRecord>& getBones() const { return bones; }
    const std::vector<AnimatedBoneBinding>& getBoneBindings() const { return boneBindings; }
    bool getUseSkeletonPartAsMain() const { return useSkeletonPartAsMain; }

    std::string animationState;
    float checkBoneDistance = 0.5f;
    Vec2 animatedTextureSpeed;

protected:
    ~AnimatedBundleTemplate() override;

private:
    std::vector<SkeletonIkRecord> skeletonIK;
    std::vector<AnimatedBoneRecord> bones;
    geom::Skeleton* skeleton = nullptr;
    std::vector<AnimatedBoneBinding> boneBindings;
    std::string skeletonFile;
    bool useSkeletonPartAsMain = false;
};

// The rotation of 180 degrees about y that turns parts onto their bones.
const Mat4& partTurn();

class AnimatedBundle : public Bundle
{
public:
    explicit AnimatedBundle(AnimatedBundleTemplate* t);

    // 50334: the animated-bundle interface; the rest as every object.
    IBase* queryInterface(u32 iid) override;
    // The per-frame step: animation, grandchild, IK, children as bones, bound parts.
    void prepareDraw(float frameTime, float distanceToCamera) override;

    void setBoneLocalMatrix(i32 bone, const Mat4& matrix);
    void setBoneOverrideMatrix(i32 bone, const Mat4& matrix);
    void playState(i32 state);
    void setAnimationState(const std::string& name);
    void setGeometry(const std::string& name);

    geom::Skeleton* getSkeleton() const { return skeleton; }
    geom::AsmInstance* getAsmInstance() const { return asmInstance.get(); }
    const Mat4& getTextureTransform() const { return textureTransform; }
    std::size_t getBoundPartCount() const { return boundParts.size(); }
    AnimatedBundleTemplate* getAnimatedTemplate() const { return animatedTemplate; }

protected:
    ~AnimatedBundle() override;

private:
    struct BoundPart
    {
        IObject* part;
        i32 boneIndex;
    };

    class Part final : public IAnimatedBundle
    {
    public:
        explicit Part(AnimatedBundle& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void setBoneLocalMatrix(i32 bone, const Mat4& m) override { owner.setBoneLocalMatrix(bone, m); }
        void setBoneOverrideMatrix(i32 bone, const Mat4& m) override { owner.setBoneOverrideMatrix(bone, m); }
        void playState(i32 state) override { owner.playState(state); }
        void setAnimationState(const std::string& name) override { owner.setAnimationState(name); }
        void setGeometry(const std::string& name) override { owner.setGeometry(name); }

    private:
        AnimatedBundle& owner;
    };

    geom::Bone* boneAt(i32 bone);
    void bindSkeletonToTree();
    void updateIk();
    void updateAnimations(float dt);
    void scrollTexture(float dt);
    void takeBonesFromChildren();

    AnimatedBundleTemplate* animatedTemplate;
    std::unique_ptr<geom::AsmInstance> asmInstance;
    geom::Skeleton* skeleton = nullptr;
    std::vector<BoundPart> boundParts;
    Mat4 textureTransform = Mat4::identity();
    Part part{*this};
};

static_assert(sizeof(AnimatedBundle) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
