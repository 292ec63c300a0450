/*
 * Stores a skeleton's bones in one array, computes their world matrices from the local ones, and
 * bends three-bone chains towards IK targets. parse or copyFrom fills the array, finishBones
 * derives depths, and updateBoneMatrices makes a single forward pass in which copy sources, the
 * depth limit, IK and extra rotations take effect. That pass relies on parents standing before
 * their children, which parse enforces. Records come from shared pools or the heap, and layout ids
 * from a shared list let equal bone-name sequences be recognised.
 */
#include "geom/animation/Skeleton.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "geom/animation/AnimationBytes.h"
#include "geom/animation/BoneNames.h"

#include <cmath>
#include <new>
#include <numbers>

namespace vesk::tyr3::geom
{
namespace
{
// The three skeleton pools, made on first use; when the registry cannot make pools
// (tools without the memory module) everything comes from the heap.
struct SkeletonPools
{
    MemoryPool* skeletons = nullptr;
    MemoryPool* smallBones = nullptr;
    MemoryPool* largeBones = nullptr;

    SkeletonPools()
    {
        skeletons = createMemoryPool(sizeof(Skeleton), 4096 * sizeof(Skeleton), false, 0);
        smallBones = createMemoryPool(Skeleton::SmallArrayBones * sizeof(Bone),
                                      1024 * Skeleton::SmallArrayBones * sizeof(Bone), false, 0);
        largeBones = createMemoryPool(Skeleton::MaxBones * sizeof(Bone),
                                      256 * Skeleton::MaxBones * sizeof(Bone), false, 0);
        // All three pools or none: if one is missing, those already made are released.
        if (skeletons && smallBones && largeBones) return;
        for (MemoryPool* p : {skeletons, smallBones, largeBones})
            if (p) p->release();
        skeletons = smallBones = largeBones = nullptr;
    }
};

SkeletonPools& skeletonPools()
{
    static SkeletonPools pools;
    return pools;
}

// Answers null when memory runs out. A record must go back through giveRecord with the same pool,
// or heap and pool memory would mix.
void* takeRecord(MemoryPool* pool, std::size_t bytes)
{
    return pool ? pool->allocate(u32(bytes)) : ::operator new(bytes, std::nothrow);
}
void giveRecord(MemoryPool* pool, void* p)
{
    if (pool)
        pool->free(p);
    else
        ::operator delete(p);
}

// Distinct bone-name sequences; a layout's id is its position + 1.
std::vector<std::vector<u16>>& skeletonLayouts()
{
    // Entries are only appended, so ids already handed out keep their meaning.
    static std::vector<std::vector<u16>> layouts;
    return layouts;
}

// ---- the two-bone solver, in double precision ----

struct IkVec
{
    double x = 0.0, y = 0.0, z = 0.0;

    IkVec() = default;
    IkVec(double x, double y, double z) : x(x), y(y), z(z) {}
    explicit IkVec(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    IkVec operator+(const IkVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    IkVec operator-(const IkVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    IkVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const IkVec& o) const { return x * o.x + y * o.y + z * o.z; }
    IkVec cross(const IkVec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

struct IkQuat
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

IkVec ikNormalised(const IkVec& v)
{
    const double l = v.dot(v);
    // Vectors of almost no length come back unchanged, which avoids a division by zero; those of
    // nearly unit length need no work.
    if (l <= 1e-20 || std::fabs(l - 1.0) <= 2e-10) return v;
    return v * (1.0 / std::sqrt(l));
}

// An axis perpendicular to v: -v[(m+1)%3] at m, v[m] at (m+1)%3, m the largest component
// (the later one on equal magnitudes).
IkVec ikPerpendicular(const IkVec& v)
{
    int m = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(v[i]) >= std::fabs(v[m])) m = i;
    double r[3] = {0.0, 0.0, 0.0};
    r[m] = -v[(m + 1) % 3];
    r[(m + 1) % 3] = v[m];
    return {r[0], r[1], r[2]};
}

IkQuat ikAxisAngle(const IkVec& axis, double angle)
{
    const double l2 = axis.dot(axis);
    // An axis without length gives the identity quaternion.
    if (l2 < 1e-10) return {};
    IkVec a = axis;
    if (std::fabs(l2 - 1.0) > 1e-10) a = axis * (1.0 / std::sqrt(l2));
    const double s = std::sin(angle / 2.0);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle / 2.0)};
}

// v rotated by q (q v q*).
IkVec ikRotate(const IkQuat& q, const IkVec& v)
{
    const IkVec u(q.x, q.y, q.z);
    const IkVec t = u.cross(v) * 2.0;
    return v + t * q.w + u.cross(t);
}
} // namespace

// Returns the rotation that turns the whole chain at A. The bend between the two segments is
// worked out only to learn where the chain's end would lie; the caller has to orient the second
// bone itself.
Mat4 solveTwoBoneIk(const Vec3& pointA, const Vec3& pointB, const Vec3& pointC, const Vec3& target)
{
    const IkVec pA(pointA), pB(pointB), pC(pointC), T(target);
    const IkVec u = pB - pA, v = pC - pB, t = T - pA;
    const double l1 = u.length(), l2 = v.length(), d = t.length();

    const double cosPhi = ikNormalised(u).dot(ikNormalised(v));
    // phi is the present bend, 0 for a straight chain. The comparisons keep rounding from taking
    // acos out of its domain.
    const double phi = cosPhi >= 1.0 ? 0.0 : (cosPhi <= -1.0 ? std::numbers::pi : std::acos(cosPhi));
    double delta = 0.0;
    if (2.0 * l1 * l2 > 1e-20)
    {
        // Law of cosines for the bend that puts the end at distance d. Lengths 1 and 1 with d = 1
        // give k = -0.5, a bend of 120 degrees. With d = 3, k is 3.5 and is clamped to 1, so a
        // target out of reach straightens the chain.
        double k = (d * d - l1 * l1 - l2 * l2) / (2.0 * l1 * l2);
        k = k < -1.0 ? -1.0 : (k > 1.0 ? 1.0 : k);
        delta = std::acos(k) - phi;
    }
    // A straight chain has no bending plane: bend about an axis perpendicular to it.
    IkVec n = u.cross(v);
    if (n.dot(n) < 1e-10) n = ikPerpendicular(u);
    // Turning about u x v by a positive delta widens the bend, so v ends up at the wanted angle
    // from u.
    const IkVec bent = ikRotate(ikAxisAngle(n, delta), v);
    const IkVec e = u + bent;

    IkQuat q;
    const double et = e.length() * t.length();
    // With the end or the target practically at A there is no direction to turn to, and q stays
    // the identity.
    if (et > 1e-5)
    {
        double c = e.dot(t) / et;
        c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
        IkVec axis = e.cross(t);
        // Opposite directions have no usable cross product, yet need a half turn, so any
        // perpendicular axis serves.
        if (c < 0.0 && axis.length() < 1e-5) axis = ikPerpendicular(e);
        q = ikAxisAngle(axis, std::acos(c));
    }
    // Row vectors: p x M must turn e onto t, so M is the transpose of the column form.
    const Quat conjugate(float(-q.x), float(-q.y), float(-q.z), float(q.w));
    Mat4 m;
    conjugate.toMatrix(m);
    return m;
}

void createSkeletonPools()
{
    // The call itself builds the pools; the returned reference is not needed.
    skeletonPools();
}

// Builds the object in a pool or heap record, so it must end through destroy and not through
// delete. Null when no record is available.
Skeleton* Skeleton::create()
{
    void* p = takeRecord(skeletonPools().skeletons, sizeof(Skeleton));
    return p ? new (p) Skeleton : nullptr;
}

void Skeleton::destroy(Skeleton* skeleton)
{
    if (!skeleton) return;
    skeleton->~Skeleton();
    giveRecord(skeletonPools().skeletons, skeleton);
}

Skeleton::~Skeleton()
{
    releaseBones();
}

void Skeleton::releaseBones()
{
    if (!bones) return;
    // Read before the destructors run, because the flag lives inside the first bone.
    const bool large = bones[0].fromLargePool;
    for (u32 i = 0; i < boneCount; ++i)
        bones[i].~Bone();
    SkeletonPools& pools = skeletonPools();
    giveRecord(large ? pools.largeBones : pools.smallBones, bones);
    bones = nullptr;
    boneCount = 0;
    layoutId = 0;
}

// Drops the old bones and their IK, collision and copy settings first, so a failed call leaves the
// skeleton without bones. Zero bones is a success with no array.
bool Skeleton::allocateBones(u32 count)
{
    releaseBones();
    ikTargets.clear();
    collisionBones.clear();
    copyRoot = -1;
    if (count > MaxBones)
    {
        KV_LOG_ERROR << "Skeleton " << fileName << ": " << count << " bones, at most " << MaxBones;
        return false;
    }
    if (count == 0) return true;
    const bool large = usesLargePool(count);
    SkeletonPools& pools = skeletonPools();
    // A record has the full size of its class whatever the count, so records of one pool are
    // interchangeable.
    void* p = large ? takeRecord(pools.largeBones, MaxBones * sizeof(Bone))
                    : takeRecord(pools.smallBones, SmallArrayBones * sizeof(Bone));
    if (!p) return false;
    bones = static_cast<Bone*>(p);
    for (u32 i = 0; i < count; ++i)
        new (&bones[i]) Bone;
    // Must follow construction, which sets up the bone's fields; releaseBones later picks the pool
    // by this flag.
    bones[0].fromLargePool = large;
    boneCount = count;
    return true;
}

bool Skeleton::copyFrom(const Skeleton& other)
{
    if (&other == this) return true;
    fileName = other.fileName;
    if (!allocateBones(other.boneCount)) return false;
    const bool large = boneCount ? bones[0].fromLargePool : false;
    for (u32 i = 0; i < boneCount; ++i)
    {
        const Bone& from = other.bones[i];
        bones[i] = from;
        // The copied pointer still refers to the other array, so it is moved to the same index
        // here: a parent at other.bones + 4 becomes bones + 4.
        if (from.parent) bones[i].parent = bones + (from.parent - other.bones);
        // A rotation held in the bone's own storage must point to the copy's storage; a pointer to
        // a matrix elsewhere is shared as it is.
        if (from.extraRotation == &from.extraRotationStorage)
            bones[i].extraRotation = &bones[i].extraRotationStorage;
    }
    // The bone copy overwrote this flag, which has to describe this skeleton's own record.
    if (boneCount) bones[0].fromLargePool = large;
    ikTargets = other.ikTargets;
    collisionBones = other.collisionBones;
    copyRoot = other.copyRoot;
    layoutId = other.layoutId;
    return true;
}

void Skeleton::finishBones()
{
    for (u32 i = 0; i < boneCount; ++i)
    {
        i32 depth = 0;
        // The bound ends the walk even if the parent links form a ring.
        for (const Bone* p = bones[i].parent; p && depth <= i32(MaxBones); p = p->parent)
            ++depth;
        bones[i].depth = depth;
    }
    // Zero means not yet worked out; the next getLayoutId looks the names up again.
    layoutId = 0;
}

// Skeletons with the same name indexes in the same order get the same id. The result is cached, so
// changing a bone's nameIndex afterwards requires finishBones.
u32 Skeleton::getLayoutId() const
{
    if (layoutId) return layoutId;
    std::vector<u16> names(boneCount);
    for (u32 i = 0; i < boneCount; ++i)
        names[i] = bones[i].nameIndex;
    std::vector<std::vector<u16>>& layouts = skeletonLayouts();
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i] == names) return layoutId = u32(i + 1);
    layouts.push_back(std::move(names));
    return layoutId = u32(layouts.size());
}

bool Skeleton::parse(const std::string& name, const u8* data, std::size_t size)
{
    releaseBones();
    fileName = name;
    AnimationBytes in(data, size);
    // A different version is turned down without a log line, unlike the failures below.
    if (in.u32v() != FileVersion) return false;
    const u32 count = in.u32v();
    auto refuse = [&](const char* reason)
    {
        KV_LOG_ERROR << "Skeleton file " << name << " refused: " << reason;
        releaseBones();
        return false;
    };
    if (!in.ok()) return refuse("too short");
    if (count > MaxBones) return refuse("more than 80 bones");
    if (!allocateBones(count)) return false;
    for (u32 i = 0; i < count; ++i)
    {
        Bone& bone = bones[i];
        const u32 length = in.u16v();
        if (length == 0 || length > MaxBoneNameBytes) return refuse("bad bone name length");
        const std::string_view nameBytes = in.bytes(length);
        const u32 parent = in.u16v();
        float f[12];
        for (float& v : f)
            v = in.f32();
        if (!in.ok()) return refuse("truncated bones");
        // Keeps parents ahead of children, which the single pass of updateBoneMatrices and the
        // spreading in setCopyRoot depend on.
        if (parent != 0xFFFF && parent >= i) return refuse("a parent does not come before its bone");
        bone.nameIndex = BoneNames::instance().add(fileBoneName(nameBytes));
        bone.parent = parent == 0xFFFF ? nullptr : &bones[parent];
        for (int r = 0; r < 3; ++r)
            bone.local.rows[r] = Vec4(f[r], f[4 + r], f[8 + r], 0.0f);
        bone.local.rows[3] = Vec4(f[3], f[7], f[11], 1.0f);
    }
    finishBones();
    updateBoneMatrices(nullptr, -1);
    return true;
}

u16 Skeleton::findBone(u16 nameIndex) const
{
    for (u32 i = 0; i < boneCount; ++i)
        if (bones[i].nameIndex == nameIndex) return u16(i);
    return 0xFFFF;
}

// Each bone reads its parent's finished world matrix, so the order of the array is the order of
// evaluation. A negative depth limit means no limit.
void Skeleton::updateBoneMatrices(const Mat4* root, i32 depthLimit)
{
    for (u32 i = 0; i < boneCount; ++i)
    {
        Bone& bone = bones[i];
        if (bone.copySource >= 0 && u32(bone.copySource) < boneCount)
        {
            bone.world = bones[bone.copySource].world;
            continue;
        }
        if (depthLimit >= 0 && bone.depth > depthLimit)
        {
            // Bones below the limit collapse onto their parent's position and keep their former
            // world axes.
            if (bone.parent) bone.world.rows[3] = bone.parent->world.rows[3];
            continue;
        }
        const bool ik = bone.ikTarget >= 0 && u32(bone.ikTarget) < ikTargets.size();
        // Rewrites the world matrices of the two bones before this one, so it has to run before
        // this bone's own product is taken. The three are neighbours in the array, so further
        // children of the first two come later and see the new matrices.
        if (ik) runIk(i);
        if (!bone.parent)
        {
            if (root)
                bone.world.setMul(bone.local, *root);
            else
                bone.world = bone.local;
            // A root takes the full product, so the extra matrix acts on its translation too;
            // child bones use the 3x3 product.
            if (bone.extraRotation) bone.world.setMul(bone.world, *bone.extraRotation);
        }
        else if (!bone.extraRotation)
        {
            bone.world.setMul(bone.local, bone.parent->world);
        }
        else
        {
            bone.world.setMul(bone.local, bone.parent->world);
            bone.world.setMul3x3(bone.world, *bone.extraRotation);
        }
        if (ik)
        {
            const Mat4& end = ikTargets[u32(bone.ikTarget)].endOrientation;
            // The target fixes the axes of the end bone, while its position still comes from the
            // chain.
            for (int r = 0; r < 3; ++r)
                bone.world.rows[r] = end.rows[r];
        }
    }
}

void Skeleton::runIk(u32 c)
{
    if (c < 2) return;
    Bone& boneC = bones[c];
    Bone& boneB = bones[c - 1];
    Bone& boneA = bones[c - 2];
    if (boneC.parent != &boneB || boneB.parent != &boneA) return;
    const Vec3 target = ikTargets[u32(boneC.ikTarget)].position;
    // This bone has not been reached in the current pass, so its world matrix is still the
    // previous one; the solver needs the present position.
    boneC.world.setMul(boneC.local, boneB.world);
    const Mat4 turn =
        solveTwoBoneIk(boneA.worldPosition(), boneB.worldPosition(), boneC.worldPosition(), target);
    boneA.world.setMul3x3(boneA.world, turn);
    Vec3 pB;
    // Turning A moves B, so B's position is derived again before B is aimed.
    boneA.world.transformPoint(boneB.local.rows[3].xyz(), pB);
    boneB.world.rows[3] = Vec4(pB, 1.0f);

    // Aim B at the target; when the target lies on B or straight above or below it, B
    // keeps its local rotation under the turned A.
    Vec3 r0 = target - pB, r1(0.0f, -1.0f, 0.0f), r2;
    bool aimed = r0.normalize() == 0 && r1.normalize() == 0;
    if (aimed)
    {
        r2.cross(r0, r1);
        aimed = r2.normalize() == 0;
    }
    if (!aimed)
    {
        boneB.world.setMul3x3(boneB.local, boneA.world);
        return;
    }
    // Builds perpendicular axes with x towards the target and y as near to straight down as that
    // allows. For a target along +x they are x = (1, 0, 0), y = (0, -1, 0) and z = (0, 0, -1).
    r1.cross(r2, r0);
    r1.normalize();
    r0.cross(r1, r2);
    r0.normalize();
    boneB.world.rows[0] = Vec4(r0, boneB.world.rows[0].w);
    boneB.world.rows[1] = Vec4(r1, boneB.world.rows[1].w);
    boneB.world.rows[2] = Vec4(r2, boneB.world.rows[2].w);
}

// Makes all descendants of the named bone take over its world matrix. Only one such root can be
// set at a time; further calls do nothing until clearCopyRoot.
void Skeleton::setCopyRoot(u16 nameIndex)
{
    if (copyRoot != -1) return;
    const u16 k = findBone(nameIndex);
    if (k == 0xFFFF) return;
    copyRoot = k;
    // Marks the bone itself for the duration of the loop so its children inherit k, and theirs in
    // turn. With k = 3, bone 4 under 3 and bone 5 under 4 both get 3. The mark is removed
    // afterwards, or the bone would copy itself and never be updated.
    bones[k].copySource = k;
    for (u32 i = 0; i < boneCount; ++i)
        if (bones[i].parent && bones[i].parent->copySource != -1)
            bones[i].copySource = bones[i].parent->copySource;
    bones[k].copySource = -1;
}

void Skeleton::clearCopyRoot()
{
    if (copyRoot == -1) return;
    copyRoot = -1;
    for (u32 i = 0; i < boneCount; ++i)
        bones[i].copySource = -1;
}

void Skeleton::clearExtraRotations()
{
    for (u32 i = 0; i < boneCount; ++i)
        bones[i].extraRotation = nullptr;
}

void Skeleton::setCollisionBone(u16 nameIndex, float a, float b, i32 c)
{
    const u16 k = findBone(nameIndex);
    // Unknown names and bones without a parent are ignored.
    if (k == 0xFFFF || !bones[k].parent) return;
    bones[k].collisionExtension = b;
    bones[k].collisionThreshold = a;
    bones[k].collisionMaterial = c;
    collisionBones.push_back(k);
}

// Requires a chain of neighbours in the array: for end bone 5, the parent of 5 must be 4 and the
// parent of 4 must be 3. runIk reaches the upper bones by index alone.
bool Skeleton::addIkTarget(u32 endBone, const Vec3& target, const Mat4& endOrientation)
{
    if (endBone < 2 || endBone >= boneCount || bones[endBone].parent != &bones[endBone - 1] ||
        bones[endBone - 1].parent != &bones[endBone - 2])
    {
        KV_LOG_ERROR << "Skeleton " << fileName << ": bone " << endBone
                     << " does not end a chain of three bones, no IK target";
        return false;
    }
    IkTarget t;
    t.position = target;
    t.endOrientation = endOrientation;
    t.endBone = endBone;
    // The bone stores a position in ikTargets, so single entries cannot be removed without
    // renumbering; clearIkTargets drops them together.
    bones[endBone].ikTarget = i32(ikTargets.size());
    ikTargets.push_back(t);
    return true;
}

void Skeleton::clearIkTargets()
{
    for (const IkTarget& t : ikTargets)
        if (t.endBone < boneCount) bones[t.endBone].ikTarget = -1;
    ikTargets.clear();
}

void Skeleton::cutAt(u32 bone, std::vector<bool> shown)
{
    // An index past the last bone stands for no cut.
    if (bone >= boneCount)
    {
        clearCut();
        return;
    }
    cutBone = i32(bone);
    shownWhenCut = std::move(shown);
}

void Skeleton::clearCut()
{
    cutBone = -1;
    shownWhenCut.clear();
}
} // namespace vesk::tyr3::geom
