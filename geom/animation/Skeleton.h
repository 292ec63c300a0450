// Skeletons: the bone hierarchy that poses a soldier or an animated object. A template
// reads its skeleton from a skeleton file; each object copies the template's bones. Clips
// write local transforms, the owner may add extra rotations, copied subtrees and two-bone
// IK targets, and updateBoneMatrices turns it all into world matrices (row vectors:
// world = local x parent world).
//
//   bool ok = false;
//   Skeleton* s = Skeleton::create();            // from the skeleton pool
//   s->copyFrom(templateSkeleton);
//   s->addIkTarget(handBone, target, handOrientation);
//   s->updateBoneMatrices(&objectMatrix, -1);
//   Skeleton::destroy(s);
//
// Bone arrays come from two pools (up to 10 bones, up to 80 bones); a skeleton holds at
// most 80 bones.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
struct Bone
{
    u16 nameIndex = 0xFFFF;
    Bone* parent = nullptr;
    Mat4 local = Mat4::identity();
    Mat4 world = Mat4::identity();
    // Extra rotation multiplied after the parent (the owner usually points it at the
    // storage below); null for none.
    const Mat4* extraRotation = nullptr;
    Mat4 extraRotationStorage;
    i32 depth = 0;
    // Skeleton collision: how far the capsule axis is moved along the bone (times its
    // length), the squared radius below which a segment hits, the material reported and
    // the normal reported on a hit.
    float collisionExtension = 0.0f;
    float collisionThreshold = -1.0f;
    i32 collisionMaterial = 0;
    Vec3 collisionNormal;
    i32 copySource = -1;
    i32 ikTarget = -1;
    bool fromLargePool = false; // first bone of an array only

    Vec3 worldPosition() const { return world.rows[3].xyz(); }
};

struct IkTarget
{
    Vec3 position;
    Mat4 endOrientation = Mat4::identity(); // rows 0..2: the end bone's world rotation
    u32 endBone = 0;
};

class Skeleton
{
public:
    static constexpr u32 FileVersion = 1;
    static constexpr u32 MaxBones = 80;
    static constexpr u32 SmallArrayBones = 10;

    // No bones; the caller fills them (allocateBones, copyFrom).
    Skeleton() = default;
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // A skeleton object from the skeleton pool, and its return.
    static Skeleton* create();
    static void destroy(Skeleton* skeleton);

    // Reads a skeleton file; false (with a log line for damaged data, none for a wrong
    // version) leaves the skeleton empty.
    bool parse(const std::string& fileName, const u8* data, std::size_t size);

    // count default bones from the pools (any earlier array is returned); false when more
    // than MaxBones are asked for.
    bool allocateBones(u32 count);
    // The bones, lists and name of another skeleton, parents re-pointed into our array.
    bool copyFrom(const Skeleton& other);
    // Depths from the parent chains; the layout is taken again at the next ask. Call after
    // changing bones by hand.
    void finishBones();

    Bone* getBones() { return bones; }
    const Bone* getBones() const { return bones; }
    u32 getBoneCount() const { return boneCount; }
    const std::string& getFileName() const { return fileName; }
    // Index of the first bone with that name index, or 0xFFFF.
    u16 findBone(u16 nameIndex) const;
    // One id per distinct sequence of bone names: clips bind once per layout.
    u32 getLayoutId() const;

    // World matrices of every bone (root transform or null; depth limit -1 = all bones).
    void updateBoneMatrices(const Mat4* root, i32 depthLimit);

    void setCopyRoot(u16 nameIndex);
    void clearCopyRoot();
    i32 getCopyRoot() const { return copyRoot; }
    void clearExtraRotations();
    // Stores b as the capsule extension, a as the threshold and c as the material of the
    // named bone (when it exists and has a parent) and lists it as a collision bone.
    void setCollisionBone(u16 nameIndex, float a, float b, i32 c);
    const std::vector<u32>& getCollisionBones() const { return collisionBones; }

    // A target for the end bone of a chain whose two bones before it in the array are its
    // parent and grandparent; false (logged) for any other bone.
    bool addIkTarget(u32 endBone, const Vec3& target, const Mat4& endOrientation);
    void clearIkTargets();
    const std::vector<IkTarget>& getIkTargets() const { return ikTargets; }

    // The half-body cut: while it is set, skins deformed by this skeleton fold every vertex
    // that no shown bone carries into the cut bone, so only the shown part is drawn.
    void cutAt(u32 bone, std::vector<bool> shown);
    void clearCut();
    bool isCut() const { return cutBone >= 0; }
    i32 getCutBone() const { return cutBone; }
    // Without a cut, and for bones past the mask, every bone is shown.
    bool isBoneShown(u32 bone) const
    {
        return cutBone < 0 || bone >= shownWhenCut.size() || shownWhenCut[bone];
    }

    // Which pool a bone array of that size comes from (true: the 80-bone pool).
    static bool usesLargePool(u32 count) { return count > SmallArrayBones; }

private:
    void releaseBones();
    void runIk(u32 endBone);

    Bone* bones = nullptr;
    u32 boneCount = 0;
    std::vector<IkTarget> ikTargets;
    std::vector<u32> collisionBones;
    std::string fileName;
    i32 copyRoot = -1;
    mutable u32 layoutId = 0; // 0: not taken yet
    i32 cutBone = -1;
    std::vector<bool> shownWhenCut;
};

// Rotation that turns the chain pA-pB-pC so that its end reaches target (two-bone IK in
// double precision), as a row-vector matrix about the root (row 3 zero translation).
Mat4 solveTwoBoneIk(const Vec3& pA, const Vec3& pB, const Vec3& pC, const Vec3& target);

// Makes the three skeleton pools now (the animation module's start-up); otherwise they are
// made on first use.
void createSkeletonPools();

// Opens the file through the file manager and reads it into a pooled skeleton; null when
// it is missing or not valid.
Skeleton* loadSkeleton(const std::string& fileName);
} // namespace vesk::tyr3::geom
