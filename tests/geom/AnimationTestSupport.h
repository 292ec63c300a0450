// Test helpers of the animation tests: writers of clip and skeleton files (the engine only
// reads them), a three-bone arm skeleton, and a fixture that gives the tests a file
// manager over a temporary folder and an empty state machine, and removes the machine
// after each test.
#pragma once

#include "GeometryTestSupport.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"

#include <string>
#include <vector>

namespace geomtest
{
using geom::AnimationStateMachine;
using geom::Skeleton;

// One clip bone: its rotation and position at every frame.
struct ClipBoneSpec
{
    std::string name;
    std::vector<Quat> rotations;
    std::vector<Vec3> positions;
};

// A BoneAnimation file (values must lie within +-32767 / (2^precision - 1)); each channel is one constant
// block when its values are all equal, else blocks of up to 127 frames.
std::string clipFile(const std::vector<ClipBoneSpec>& bones, u32 frameCount, u32 precision = 15,
                     u32 version = 3);
// A clip file whose single bone "b" has the given raw words for each of its seven channels.
std::string rawClipFile(const std::vector<std::vector<u16>>& channels, u32 frameCount, u32 precision = 15);

struct SkeletonBoneSpec
{
    std::string name;
    u16 parent = 0xFFFF;
    Mat4 local = Mat4::identity();
};
std::string skeletonFile(const std::vector<SkeletonBoneSpec>& bones, u32 version = 1);

// The quaternion of a turn about z by degrees (as the clips store rotations).
Quat turnZ(float degrees);
Mat4 translation(const Vec3& t);

// "root" at the origin, "upper" one unit along x from it, "lower" one unit further.
std::vector<SkeletonBoneSpec> armBones();
// A skeleton read from armBones (owned by the test).
Skeleton* armSkeleton();

// A file manager over the shipped data folder, with scripts run from files there.
void useShippedDataFiles();

// The animation module in the class registry (once per process).
void registerAnimationModuleOnce();

class AnimationFixture : public GeometryFixture
{
protected:
    AnimationFixture();
    ~AnimationFixture() override;

    // Writes a file under the temporary folder the file manager reads.
    void writeFile(const std::string& path, const std::string& bytes);
    std::string readFile(const std::string& path);
    bool fileExists(const std::string& path);
    AnimationStateMachine& machine() { return *AnimationStateMachine::get(); }

    bool savedClipsFromCache = false;
    io::IConsole* savedMainConsole = nullptr;
};

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f);
void expectNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-4f);
} // namespace geomtest
