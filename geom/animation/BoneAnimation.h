// One keyframed clip (a BoneAnimation file): per clip bone a rotation quaternion and a
// position, each channel stored as compressed 16-bit fixed-point blocks. Sampling
// evaluates the clip at a normalised time and writes or blends the result into the local
// transforms of a skeleton's bones; the owner then recomputes the world matrices.
//
//   std::unique_ptr<BoneAnimation> clip = loadBoneAnimation("Animations/Walk.baf");
//   clip->setLooping(true);
//   clip->sample(skeleton, 0.25f, 1.0f, -1);     // all bones, full weight
//   skeleton.updateBoneMatrices(nullptr, -1);
//
// A clip binds its bones by name to each skeleton layout it meets (Skeleton::getLayoutId),
// so skeletons with different bone orders can share it.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
class Skeleton;

// The depth-limit argument's snap bit: apply frame A only, ignoring weight and frame B.
constexpr i32 SampleSnapFlag = 0x10000;

// The seven channels of one clip bone, back to back: quaternion x, y, z, w, position x, y, z.
struct BoneTrack
{
    u16 channelEnds[6] = {};
    std::vector<u16> values;
};

class BoneAnimation
{
public:
    static constexpr u32 FileVersion = 3;
    static constexpr u32 MaxBones = 255;

    // An empty clip named after its file (no bones, no frames); parse fills it.
    explicit BoneAnimation(const std::string& fileName);

    // Reads a whole BoneAnimation file; false (with a log line) when it is not valid, and
    // the clip is left empty.
    bool parse(const u8* data, std::size_t size);

    // The three option bytes of the state machine (not read by sampling).
    void setFlags(u8 a, u8 b, u8 c);
    const u8* getFlags() const { return flags; }
    void setLooping(bool on) { looping = on; }
    bool isLooping() const { return looping; }

    // Evaluates the clip at time (0 first frame .. 1 last frame, or one cycle when
    // looping) and applies it with the weight. depthAndSnap: negative = every bone; else
    // bones up to that depth, with SampleSnapFlag for snap mode. A clip without frames
    // changes nothing.
    void sample(Skeleton& skeleton, float time, float weight, i32 depthAndSnap);

    // One channel value of a clip bone at a frame, scaled to -1 .. 1; 0 outside the clip.
    float decodeValue(u32 clipBone, u32 frame, u32 channel) const;
    Quat decodeRotation(u32 clipBone, u32 frame) const;
    Vec3 decodePosition(u32 clipBone, u32 frame) const;

    // Sets (weight >= 1) or blends one skeleton bone's local rotation and, when given, its
    // translation.
    static void blendBoneLocal(Skeleton& skeleton, u32 bone, const Quat& q, const Vec3* position,
                               float weight);

    // The two frames blended at a time and the fraction between them (n frames > 0).
    struct FramePair
    {
        u32 a = 0, b = 0;
        float fraction = 0.0f;
    };
    static FramePair chooseFrames(u32 frameCount, bool looping, float time);

    const std::string& getName() const { return name; }
    u32 getFrameCount() const { return frameCount; }
    u32 getBoneCount() const { return u32(tracks.size()); }
    u32 getPrecision() const { return precision; }
    // The bone-name index of a clip bone.
    u16 getBoneNameIndex(u32 clipBone) const
    {
        return clipBone < nameIndexes.size() ? nameIndexes[clipBone] : u16(0xFFFF);
    }
    // Clips are never written back: writes nothing and answers true.
    bool write() { return true; }

private:
    // The skeleton bone each clip bone drives in one skeleton layout.
    struct Binding
    {
        u32 layout = 0;
        std::vector<u16> boneMap;
    };
    const std::vector<u16>& bindingFor(const Skeleton& skeleton);
    bool refuse(const char* reason);
    bool readTrack(class AnimationBytes& in, BoneTrack& track);
    bool channelCoversFrames(const BoneTrack& track, u32 channel) const;

    u8 flags[3] = {};
    std::string name;
    std::vector<u16> nameIndexes;
    std::vector<Binding> bindings;
    u32 frameCount = 0;
    u32 precision = 15;
    float valueScale = 1.0f / 32767.0f;
    std::vector<BoneTrack> tracks;
    bool looping = false;
};

// Opens the file through the file manager and reads the clip; null when the file is
// missing (no message) or not a valid clip (logged).
std::unique_ptr<BoneAnimation> loadBoneAnimation(const std::string& fileName);
} // namespace vesk::tyr3::geom
