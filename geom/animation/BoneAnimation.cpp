/*
 * Validates a clip file up front so that later decoding can trust its block structure, then turns
 * a time and a weight into bone poses. parse fills the name indexes and the tracks, which run in
 * parallel: entry i of both belongs to clip bone i. sample maps clip bones to skeleton bones
 * through a cached binding, picks two frames, decodes the seven channels at them and hands the
 * interpolated pose to blendBoneLocal. Only local matrices are written, so world matrices keep
 * their old values until the skeleton updates them.
 */
#include "geom/animation/BoneAnimation.h"

#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "geom/animation/AnimationBytes.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"

#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
constexpr u32 ClipChannelCount = 7;

// Seven channels need only six stored ends: the first channel starts at 0 and the last one ends at
// the size of values. With ends 2 and 5, channel 1 covers words 2 to 4.
u32 channelStart(const BoneTrack& t, u32 channel)
{
    return channel == 0 ? 0 : t.channelEnds[channel - 1];
}
u32 channelEnd(const BoneTrack& t, u32 channel)
{
    return channel + 1 < ClipChannelCount ? t.channelEnds[channel] : u32(t.values.size());
}

// Interpolation weights of two quaternions of dot product d (d >= 0 here).
void clipSlerpWeights(float d, float f, float& sA, float& sB)
{
    // Near d = 1 the sine of the angle approaches zero and the division would break down, so
    // almost equal rotations take plain linear weights.
    if (1.0f - d > 1e-6f)
    {
        const float angle = Math::safeAcos(d);
        const float s = std::sin(angle);
        sA = std::sin((1.0f - f) * angle) / s;
        sB = std::sin(f * angle) / s;
        return;
    }
    sA = 1.0f - f;
    sB = f;
}
} // namespace

BoneAnimation::BoneAnimation(const std::string& fileName) : name(fileName) {}

void BoneAnimation::setFlags(u8 a, u8 b, u8 c)
{
    flags[0] = a;
    flags[1] = b;
    flags[2] = c;
}

// Returns false in every case, so a failing check can log, empty the clip and leave in one
// statement.
bool BoneAnimation::refuse(const char* reason)
{
    KV_LOG_ERROR << "BoneAnimation file " << name << " refused: " << reason;
    nameIndexes.clear();
    tracks.clear();
    frameCount = 0;
    return false;
}

bool BoneAnimation::parse(const u8* data, std::size_t size)
{
    nameIndexes.clear();
    // The maps are indexed by the old clip bones and would point at the wrong ones once new names
    // are read.
    bindings.clear();
    tracks.clear();
    frameCount = 0;
    AnimationBytes in(data, size);
    const u32 version = in.u32v();
    if (!in.ok()) return refuse("too short");
    // The clip was emptied above, so this exit leaves it empty without going through refuse.
    if (version != FileVersion)
    {
        KV_LOG_ERROR << "BoneAnimation file " << name << " wrong file version " << version << "\n";
        return false;
    }
    const u32 boneCount = in.u16v();
    if (boneCount > MaxBones) return refuse("more than 255 bones");
    for (u32 b = 0; b < boneCount; ++b)
    {
        const u32 length = in.u16v();
        if (length == 0 || length > MaxBoneNameBytes) return refuse("bad bone name length");
        const std::string_view bytes = in.bytes(length);
        if (!in.ok()) return refuse("truncated bone names");
        nameIndexes.push_back(BoneNames::instance().add(fileBoneName(bytes)));
    }
    // Only the low 16 bits count: a stored 0x10000 becomes 0 and is refused as having no frames.
    const u32 frames = in.u32v() & 0xFFFFu;
    const u32 bits = in.u8v();
    if (!in.ok()) return refuse("truncated header");
    if (frames == 0) return refuse("no frames");
    if (bits == 0 || bits > 31) return refuse("bad precision");
    frameCount = frames;
    precision = bits;
    // The largest magnitude at this precision maps to 1: 15 bits give 1/32767, 8 bits give 1/255.
    // The power is taken in double because 2^31 - 1 does not fit a float exactly.
    valueScale = float(1.0 / (std::ldexp(1.0, int(bits)) - 1.0));

    tracks.resize(boneCount);
    for (BoneTrack& track : tracks)
        if (!readTrack(in, track)) return false;
    // Needs finished tracks, since the end of the last channel is the final size of values.
    for (u32 b = 0; b < boneCount; ++b)
        for (u32 c = 0; c < ClipChannelCount; ++c)
            if (!channelCoversFrames(tracks[b], c)) return refuse("a channel does not cover the frames");

    u32 bytes = u32(tracks.size() * sizeof(BoneTrack));
    MemoryStatistics::addMemory("Animation", "BoneAnimation", "", bytes);
    for (const BoneTrack& track : tracks)
        MemoryStatistics::addMemory("Animation", "BoneAnimation", "", u32(track.values.size() * 2));
    return true;
}

// Reads the total word count, then each channel as a count followed by its words. The counts must
// add up to the total exactly.
bool BoneAnimation::readTrack(AnimationBytes& in, BoneTrack& track)
{
    const u32 total = in.u16v();
    if (!in.ok()) return refuse("truncated track");
    track.values.reserve(total);
    for (u32 c = 0; c < ClipChannelCount; ++c)
    {
        const u32 count = in.u16v();
        // Each word takes two bytes, so this bounds the loop below by the data that is really
        // there.
        if (!in.ok() || count > in.left() / 2) return refuse("truncated channel");
        if (track.values.size() + count > total) return refuse("channels exceed the track's word count");
        for (u32 i = 0; i < count; ++i)
            track.values.push_back(in.u16v());
        // The size never exceeds total, itself a 16-bit number, so the cast loses nothing.
        if (c + 1 < ClipChannelCount) track.channelEnds[c] = u16(track.values.size());
    }
    if (track.values.size() != total) return refuse("channels do not add up to the track's word count");
    return true;
}

// Walks the blocks of a channel: each must lie inside it, and together they must reach
// the clip's last frame, so decoding never leaves the channel.
bool BoneAnimation::channelCoversFrames(const BoneTrack& track, u32 channel) const
{
    u32 pos = channelStart(track, channel);
    const u32 end = channelEnd(track, channel);
    u32 covered = 0;
    while (covered < frameCount)
    {
        if (pos >= end) return false;
        // Block header: the low 7 bits are the frame count, bit 7 marks one value shared by all of
        // them, and the high byte is the block length in words, header included. 0x0285 holds 5
        // frames in 2 words; 0x0605 holds 5 frames in 6 words.
        const u32 header = track.values[pos];
        const u32 frames = header & 0x7Fu;
        const u32 length = header >> 8;
        const u32 needed = (header & 0x80u) ? 2 : 1 + frames;
        // A zero frame count would make no progress, and a length beyond the channel would let the
        // walk run into the next one.
        if (frames == 0 || length < needed || length > end - pos) return false;
        covered += frames;
        pos += length;
    }
    return true;
}

// Walks the channel from its first block on each call, so the cost grows with the number of blocks
// before the frame.
float BoneAnimation::decodeValue(u32 clipBone, u32 frame, u32 channel) const
{
    if (clipBone >= tracks.size() || channel >= ClipChannelCount || frame >= frameCount) return 0.0f;
    const BoneTrack& track = tracks[clipBone];
    u32 pos = channelStart(track, channel);
    const u32 end = channelEnd(track, channel);
    while (pos < end)
    {
        const u32 header = track.values[pos];
        const u32 frames = header & 0x7Fu;
        if (frame >= frames)
        {
            // From here on frame is relative to the next block: frame 7 after a block of 5 becomes
            // frame 2 there.
            frame -= frames;
            const u32 length = header >> 8;
            if (length == 0) return 0.0f;
            pos += length;
            continue;
        }
        const u32 at = pos + 1 + ((header & 0x80u) ? 0 : frame);
        if (at >= end) return 0.0f;
        // The cast restores the sign: 0xFFFF is -1, not 65535.
        return float(i16(track.values[at])) * valueScale;
    }
    return 0.0f;
}

Quat BoneAnimation::decodeRotation(u32 clipBone, u32 frame) const
{
    return Quat(decodeValue(clipBone, frame, 0), decodeValue(clipBone, frame, 1),
                decodeValue(clipBone, frame, 2), decodeValue(clipBone, frame, 3));
}

Vec3 BoneAnimation::decodePosition(u32 clipBone, u32 frame) const
{
    return Vec3(decodeValue(clipBone, frame, 4), decodeValue(clipBone, frame, 5),
                decodeValue(clipBone, frame, 6));
}

// Looping spreads time over n steps, the last one leading back to frame 0; otherwise there are n -
// 1 steps. Looping with n = 4 and time 0.9 gives 3.6, so frames 3 and 0 at fraction 0.6. Not
// looping with n = 5 and time 0.5 gives 2.0, so frame 2 alone.
BoneAnimation::FramePair BoneAnimation::chooseFrames(u32 n, bool looping, float time)
{
    FramePair pair;
    if (n == 0) return pair;
    if (!std::isfinite(time)) time = 0.0f;
    const u32 span = looping ? n : n - 1;
    if (!looping && n > 1)
    {
        if (time >= 1.0f)
        {
            // Handled apart because the fractional part taken below would turn time 1 into 0 and
            // jump back to the first frame.
            pair.a = n - 2;
            pair.b = n - 1;
            pair.fraction = 1.0f;
            return pair;
        }
        if (time < 0.0f)
        {
            pair.a = 0;
            pair.b = 1;
            return pair;
        }
    }
    float part = time - std::floor(time);
    // A tiny negative time can round up to exactly 1 after the subtraction.
    if (part >= 1.0f) part = 0.0f;
    const float product = part * float(span);
    u32 i = u32(product);
    if (i > span) i = span;
    pair.fraction = product - float(i);
    pair.a = i % n;
    pair.b = (i + 1) % n;
    return pair;
}

// Resolves names once per layout and keeps the result. The returned reference points into
// bindings, so it holds only until another layout is added or the clip is parsed again.
const std::vector<u16>& BoneAnimation::bindingFor(const Skeleton& skeleton)
{
    const u32 layout = skeleton.getLayoutId();
    for (const Binding& b : bindings)
        if (b.layout == layout) return b.boneMap;
    Binding binding;
    binding.layout = layout;
    for (u16 nameIndex : nameIndexes)
    {
        const u16 bone = skeleton.findBone(nameIndex);
        binding.boneMap.push_back(bone == NoBone ? MissingBone : bone);
    }
    bindings.push_back(std::move(binding));
    return bindings.back().boneMap;
}

void BoneAnimation::sample(Skeleton& skeleton, float time, float weight, i32 depthAndSnap)
{
    if (frameCount == 0 || tracks.empty()) return;
    bool snap = false;
    i32 depthLimit = depthAndSnap;
    // The sign is tested first because -1, meaning every bone, also has the snap bit set. 0x10003
    // means snap with depth limit 3.
    if (depthAndSnap > 0 && (depthAndSnap & SampleSnapFlag))
    {
        snap = true;
        depthLimit = depthAndSnap & ~SampleSnapFlag;
    }
    const std::vector<u16>& boneMap = bindingFor(skeleton);
    const FramePair frames = chooseFrames(frameCount, looping, time);
    Bone* bones = skeleton.getBones();
    for (u32 clipBone = 0; clipBone < tracks.size(); ++clipBone)
    {
        const u16 target = boneMap[clipBone];
        // Also drops clip bones the skeleton lacks, as MissingBone lies above any bone index.
        if (target >= skeleton.getBoneCount()) continue;
        Bone& bone = bones[target];
        if (depthLimit >= 0 && bone.depth > depthLimit) continue;
        const Quat qA = decodeRotation(clipBone, frames.a);
        if (snap)
        {
            const Vec3 p = decodePosition(clipBone, frames.a);
            qA.toMatrix(bone.local);
            bone.local.rows[3] = Vec4(p, 1.0f);
            continue;
        }
        const Quat qB = decodeRotation(clipBone, frames.b);
        const float f = frames.fraction;
        float d = qA.x * qB.x + qA.y * qB.y + qA.z * qB.z + qA.w * qB.w;
        float sA, sB;
        Quat q;
        // q and -q are the same rotation; flipping qB makes the blend take the shorter arc and
        // gives clipSlerpWeights its non-negative dot product.
        if (d < 0.0f)
        {
            clipSlerpWeights(-d, f, sA, sB);
            q = Quat(sA * qA.x - sB * qB.x, sA * qA.y - sB * qB.y, sA * qA.z - sB * qB.z,
                     sA * qA.w - sB * qB.w);
        }
        else
        {
            clipSlerpWeights(d, f, sA, sB);
            q = Quat(sA * qA.x + sB * qB.x, sA * qA.y + sB * qB.y, sA * qA.z + sB * qB.z,
                     sA * qA.w + sB * qB.w);
        }
        const Vec3 pA = decodePosition(clipBone, frames.a);
        const Vec3 pB = decodePosition(clipBone, frames.b);
        if (pA == pB)
        {
            blendBoneLocal(skeleton, target, q, &pA, weight);
            continue;
        }
        const Vec3 p = pA + (pB - pA) * f;
        blendBoneLocal(skeleton, target, q, &p, weight);
    }
}

void BoneAnimation::blendBoneLocal(Skeleton& skeleton, u32 boneIndex, const Quat& q, const Vec3* position,
                                   float weight)
{
    if (boneIndex >= skeleton.getBoneCount()) return;
    Bone& bone = skeleton.getBones()[boneIndex];
    // Saved before toMatrix writes to the matrix, so a call without a position can put it back.
    const Vec4 translation = bone.local.rows[3];
    if (weight >= 1.0f)
    {
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // A zero quaternion describes no rotation, so the bone keeps the one it has.
        if (n > 0.0f) q.toMatrix(bone.local);
        bone.local.rows[3] = position ? Vec4(*position, 1.0f) : translation;
        return;
    }
    Quat current;
    // The blend starts from the bone's present local pose, so clips applied one after another
    // build on each other and their order matters.
    current.fromMatrix(bone.local);
    Quat blended;
    blended.slerp(current, q, weight);
    if (blended.x * blended.x + blended.y * blended.y + blended.z * blended.z + blended.w * blended.w > 0.0f)
        blended.toMatrix(bone.local);
    Vec3 t = translation.xyz();
    if (position) t.lerp(*position, weight);
    bone.local.rows[3] = Vec4(t, 1.0f);
}
} // namespace vesk::tyr3::geom
