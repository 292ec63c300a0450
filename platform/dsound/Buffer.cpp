/*
 * Plays blocks of PCM samples through OpenAL sources, with volume, pan, pitch and 3D placement.
 * The device makes a SampleBlock that holds the bytes and one OpenAL buffer; each Buffer refers to
 * a block, shared with its duplicates, and gets its own source at the first play. Setters store
 * their value and push it to the source if there is one, and ensureVoice pushes the stored values
 * when the source is made, so settings may come before or after the first play. 3D settings exist
 * twice, as applied and next, so that deferred changes can wait for commit. OpenAL calls and
 * changes to shared state are made under the CoreLock of the shared DeviceCore.
 */
#include "platform/dsound/Buffer.h"

#include "platform/dsound/Device.h"
#include "platform/dsound/DeviceCore.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <cmath>
#include <set>
#include <vector>

namespace platform::dsound
{
// The samples of a buffer and of its duplicates, with the mixer's copy of them.
struct SampleBlock
{
    explicit SampleBlock(std::shared_ptr<DeviceCore> c) : core(std::move(c)) {}
    ~SampleBlock()
    {
        CoreLock lock(*core);
        if (alBuffer) alDeleteBuffers(1, &alBuffer);
    }
    // Hands the bytes to the mixer (3D samples mixed down to mono); false when refused.
    bool upload();

    // Keeps the core, and with it the lock the destructor takes, alive for as long as the samples
    // are.
    std::shared_ptr<DeviceCore> core;
    ALuint alBuffer = 0;
    // Stays in the caller's format, even when the mixer's copy is mono. It is sized once at
    // creation, so the pointer given out by Buffer::lock is not moved by a resize.
    std::vector<u8> bytes;
    WaveFormat format;
    bool mixMono = false;
    // Belongs to the block, so a lock taken through one buffer also keeps its duplicates from
    // locking.
    bool locked = false;
    // Not owned: each Buffer enters itself in attach and leaves in its destructor. unlock walks
    // this set to reach every source that uses the samples.
    std::set<Buffer*> voices;
};

namespace
{
constexpr u32 smallestBuffer = 4;
constexpr u32 largestBuffer = 0x0FFFFFFF;
constexpr u32 minFrequency = 100;
constexpr u32 maxFrequency = 100000;
constexpr float pi = 3.14159265358979f;

// Paused counts as busy because OpenAL refuses to change the AL_BUFFER of a playing or paused
// source.
bool voiceBusy(ALuint source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// Averages left and right frame by frame, so the frame count stays the same. 8-bit samples are
// unsigned: 200 and 100 give 150. Any other depth is read as 16-bit signed, low byte first.
std::vector<u8> mixedToMono(const std::vector<u8>& stereo, u32 bits)
{
    std::vector<u8> mono;
    if (bits == 8)
    {
        mono.resize(stereo.size() / 2);
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = u8((u32(stereo[2 * i]) + u32(stereo[2 * i + 1])) / 2);
        return mono;
    }
    const std::size_t frames = stereo.size() / 4;
    mono.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto l = std::int16_t(u16(stereo[4 * i] | (stereo[4 * i + 1] << 8)));
        const auto r = std::int16_t(u16(stereo[4 * i + 2] | (stereo[4 * i + 3] << 8)));
        // The sum needs 32 bits: 30000 + 30000 is 60000, too big for 16, while the average fits
        // again. Division rounds toward zero, so -3 and 0 give -1.
        const auto m = u16(std::int16_t((i32(l) + i32(r)) / 2));
        mono[2 * i] = u8(m & 0xFF);
        mono[2 * i + 1] = u8(m >> 8);
    }
    return mono;
}

bool checkFormat(const WaveFormat& f, std::string& error)
{
    if (f.formatTag != FormatPcm)
    {
        error = "unsupported sample format tag " + std::to_string(f.formatTag);
        return false;
    }
    if (!alFormatOf(f.channels, f.bitsPerSample))
    {
        error = "unsupported sample layout: " + std::to_string(f.channels) + " channels of " +
                std::to_string(f.bitsPerSample) + " bits";
        return false;
    }
    // Byte offsets are turned into frames with blockAlign, so it has to agree with the layout: 2
    // channels of 16 bits need 4.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
    {
        error = "block alignment " + std::to_string(f.blockAlign) + " does not match the sample layout";
        return false;
    }
    if (f.samplesPerSec < minFrequency || f.samplesPerSec > maxFrequency)
    {
        error = "sample rate " + std::to_string(f.samplesPerSec) + " out of range";
        return false;
    }
    return true;
}
} // namespace

// Callers hold the core lock, and no source may have the buffer attached, since OpenAL refuses new
// data for a buffer in use.
bool SampleBlock::upload()
{
    // Rounds down to whole frames: 10 bytes with a block alignment of 4 send 8, and the last 2 are
    // left out.
    const u32 whole = u32(bytes.size()) / format.blockAlign * format.blockAlign;
    u32 channels = format.channels;
    std::vector<u8> mono;
    const u8* data = bytes.data();
    u32 size = whole;
    if (mixMono && channels == 2)
    {
        mono = mixedToMono(std::vector<u8>(bytes.begin(), bytes.begin() + whole), format.bitsPerSample);
        data = mono.data();
        size = u32(mono.size());
        channels = 1;
    }
    // OpenAL keeps an error until it is read, so an old one is cleared here to make the check
    // below speak for alBufferData alone.
    alGetError();
    alBufferData(alBuffer, alFormatOf(channels, format.bitsPerSample), data, ALsizei(size),
                 ALsizei(format.samplesPerSec));
    return alGetError() == AL_NO_ERROR;
}

// ---- creation

std::unique_ptr<Buffer> Device::createBuffer(const BufferDesc& desc, std::string& error)
{
    if (desc.flags & BufferPrimary)
    {
        error = "the primary buffer is the device's own (setPrimaryFormat)";
        return nullptr;
    }
    // Both would write the source's AL_POSITION: pan places a mono source around the listener, 3D
    // places it in the world.
    if ((desc.flags & BufferCtrl3D) && (desc.flags & BufferCtrlPan))
    {
        error = "a 3D buffer has no pan control";
        return nullptr;
    }
    if (!checkFormat(desc.format, error)) return nullptr;
    if (desc.bufferBytes < smallestBuffer || desc.bufferBytes > largestBuffer)
    {
        error = "buffer size " + std::to_string(desc.bufferBytes) + " out of range";
        return nullptr;
    }
    // Declared outside the locked block, so on a failed upload the lock is released before the
    // SampleBlock destructor takes it.
    auto samples = std::make_shared<SampleBlock>(core);
    samples->format = desc.format;
    samples->mixMono = (desc.flags & BufferCtrl3D) != 0;
    // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed
    // 16-bit ones.
    samples->bytes.assign(desc.bufferBytes, desc.format.bitsPerSample == 8 ? 0x80 : 0);
    {
        CoreLock lock(*core);
        alGetError();
        alGenBuffers(1, &samples->alBuffer);
        if (alGetError() != AL_NO_ERROR || !samples->upload())
        {
            error = "the mixer refused the sample buffer";
            return nullptr;
        }
    }
    std::unique_ptr<Buffer> buffer(new Buffer(core, std::move(samples), desc.flags));
    buffer->attach();
    return buffer;
}

// Shares the samples and flags only. Volume, pan, frequency, position and 3D settings start at
// their defaults, not at the original's current values.
std::unique_ptr<Buffer> Device::duplicateBuffer(const Buffer& original, std::string& error)
{
    if (original.core != core)
    {
        error = "the buffer belongs to another device";
        return nullptr;
    }
    std::unique_ptr<Buffer> buffer(new Buffer(core, original.samples, original.flags));
    buffer->attach();
    return buffer;
}

Buffer::Buffer(std::shared_ptr<DeviceCore> c, std::shared_ptr<SampleBlock> s, u32 f)
    : core(std::move(c)), samples(std::move(s)), flags(f)
{
}

void Buffer::attach()
{
    CoreLock lock(*core);
    samples->voices.insert(this);
    if (is3D()) core->buffers3D.insert(this);
}

// Needs the core lock held by the caller. Once the source exists this does nothing, so the stored
// settings are pushed in full just once and later changes go through the setters.
bool Buffer::ensureVoice()
{
    if (source) return true;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR)
    {
        source = 0;
        return false;
    }
    alSourcei(source, AL_BUFFER, ALint(samples->alBuffer));
    if (is3D())
    {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_ROLLOFF_FACTOR, core->applied.rolloffFactor);
        apply3D();
        updateMute();
    }
    else
    {
        // A 2D source is fixed to the listener and has no rolloff, so the position set by applyPan
        // gives direction without any loss over distance.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        applyPan();
        applyGain();
    }
    applyPitch();
    // Hands over a position that was set before the source existed.
    alSourcei(source, AL_SAMPLE_OFFSET, ALint(startFrame));
    return true;
}

Buffer::~Buffer()
{
    {
        CoreLock lock(*core);
        core->buffers3D.erase(this);
        core->pendingBuffers.erase(this);
        if (samples) samples->voices.erase(this);
        if (source)
        {
            // The source has to let go of the buffer before the block is released, because OpenAL
            // does not delete a buffer that a source still uses.
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
    }
    samples.reset(); // takes the lock itself when it is the last user
}

// ---- samples

bool Buffer::lock(u8*& data, u32& bytes)
{
    // The guard covers only this call; the locked flag is what marks the bytes as taken until
    // unlock.
    CoreLock guard(*core);
    if (samples->locked) return false;
    samples->locked = true;
    data = samples->bytes.data();
    bytes = u32(samples->bytes.size());
    return true;
}

// All voices are checked before the first is detached, so a refusal leaves every source as it was.
// The upload then needs the buffer free of sources, hence detach, upload, attach again.
bool Buffer::unlock()
{
    CoreLock guard(*core);
    if (!samples->locked) return false;
    samples->locked = false;
    for (Buffer* voice : samples->voices)
        if (voice->source && voiceBusy(voice->source)) return false;
    for (Buffer* voice : samples->voices)
        if (voice->source) alSourcei(voice->source, AL_BUFFER, 0);
    const bool ok = samples->upload();
    for (Buffer* voice : samples->voices)
        if (voice->source) alSourcei(voice->source, AL_BUFFER, ALint(samples->alBuffer));
    return ok;
}

u32 Buffer::getSize() const
{
    return u32(samples->bytes.size());
}

WaveFormat Buffer::getFormat() const
{
    return samples->format;
}

// ---- playing

bool Buffer::play(u32 playFlags)
{
    if (playFlags & PlayLocHardware) return false; // no hardware voices
    CoreLock guard(*core);
    if (!ensureVoice()) return false; // every voice is taken
    // Set before the state check, so calling play on a playing buffer can switch looping on or off
    // without a restart.
    alSourcei(source, AL_LOOPING, (playFlags & PlayLooping) ? AL_TRUE : AL_FALSE);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // alSourcePlay would start a playing source again from the beginning. A paused one resumes
    // where it was.
    if (state == AL_PLAYING) return true;
    alGetError();
    alSourcePlay(source);
    startFrame = 0;
    return alGetError() == AL_NO_ERROR;
}

bool Buffer::stop()
{
    CoreLock guard(*core);
    if (!source) return true;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Pausing keeps the offset, which alSourceStop would lose. A buffer without a source is
    // already silent and counts as success.
    if (state == AL_PLAYING) alSourcePause(source);
    return true;
}

u32 Buffer::getStatus() const
{
    CoreLock guard(*core);
    if (!source) return 0;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A paused or finished voice reports 0, without the looping bit even if looping is set.
    if (state != AL_PLAYING) return 0;
    ALint looping = AL_FALSE;
    alGetSourcei(source, AL_LOOPING, &looping);
    return StatusPlaying | (looping ? StatusLooping : 0u);
}

bool Buffer::setCurrentPosition(u32 byteOffset)
{
    if (byteOffset >= getSize()) return false;
    CoreLock guard(*core);
    if (!source)
    {
        // Rounds down to a frame: offset 10 with a block alignment of 4 becomes frame 2 and reads
        // back as 8. Frames also suit 3D stereo, where the mono copy has half the bytes but as
        // many frames.
        startFrame = byteOffset / samples->format.blockAlign;
        return true;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) alSourceRewind(source); // a finished voice starts from the offset
    alGetError();
    alSourcei(source, AL_SAMPLE_OFFSET, ALint(byteOffset / samples->format.blockAlign));
    return alGetError() == AL_NO_ERROR;
}

u32 Buffer::getCurrentPosition() const
{
    CoreLock guard(*core);
    if (!source) return startFrame * samples->format.blockAlign;
    ALint frame = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &frame);
    return frame > 0 ? u32(frame) * samples->format.blockAlign : 0;
}

// ---- 2D controls

void Buffer::applyGain()
{
    // A mute wins over the volume but does not change it, so the sound returns at the set level
    // when the mute ends.
    if (!source) return;
    alSourcef(source, AL_GAIN, muted ? 0.0f : gainOfVolume(volume));
}

void Buffer::applyPan()
{
    if (!source) return;
    // The pan's channel gains, placed on a quarter circle in front of the listener.
    const float attenuation = gainOfVolume(-std::abs(pan));
    const float left = pan > 0 ? attenuation : 1.0f;
    const float right = pan < 0 ? attenuation : 1.0f;
    // Equal gains give pi/4 and so azimuth 0. Panned right with attenuation 0.5, atan2(1, 0.5) is
    // about 1.107, which gives an azimuth of about 0.644, or 37 degrees to the right.
    const float azimuth = (std::atan2(right, left) - pi / 4.0f) * 2.0f; // -pi/2 left .. pi/2 right
    if (samples->format.channels == 1)
    {
        // That azimuth becomes the point (0.6, 0, -0.8), with -z in front. At pan 0 the source
        // sits on the listener and has no direction.
        const float at[3] = {pan ? std::sin(azimuth) : 0.0f, 0.0f, pan ? -std::cos(azimuth) : 0.0f};
        alSourcefv(source, AL_POSITION, at);
    }
    else
    {
        // A stereo source keeps its two channels 60 degrees apart and turns both. The angles count
        // counter-clockwise, so subtracting the azimuth turns them right: 30 and -30 become about
        // -7 and -67 degrees.
        const float angles[2] = {pi / 6.0f - azimuth, -pi / 6.0f - azimuth};
        alSourcefv(source, AL_STEREO_ANGLES, angles);
    }
}

bool Buffer::setVolume(i32 v)
{
    if (!(flags & BufferCtrlVolume) || v < VolumeMin || v > VolumeMax) return false;
    CoreLock guard(*core);
    volume = v;
    applyGain();
    return true;
}

bool Buffer::setPan(i32 p)
{
    if (!(flags & BufferCtrlPan) || p < PanLeft || p > PanRight) return false;
    CoreLock guard(*core);
    pan = p;
    applyPan();
    return true;
}

bool Buffer::setFrequency(u32 hertz)
{
    if (!(flags & BufferCtrlFrequency)) return false;
    // FrequencyOriginal is a marker and not a rate, so it is exempt from the range check.
    if (hertz != FrequencyOriginal && (hertz < minFrequency || hertz > maxFrequency)) return false;
    CoreLock guard(*core);
    frequency = hertz;
    applyPitch();
    return true;
}

// The rate is expressed as a ratio to the samples' own: 44100 for samples of 22050 gives pitch 2.
void Buffer::applyPitch()
{
    if (!source) return;
    const float pitch =
        frequency == FrequencyOriginal ? 1.0f : float(frequency) / float(samples->format.samplesPerSec);
    alSourcef(source, AL_PITCH, pitch);
}

u32 Buffer::getFrequency() const
{
    return frequency == FrequencyOriginal ? samples->format.samplesPerSec : frequency;
}

// ---- 3D controls

void Buffer::apply3D()
{
    // Sends the whole applied set whichever field changed, so the same call also fills a new
    // source. Without a source the values wait in applied for ensureVoice.
    if (!source) return;
    float v[3];
    toAl(applied.position, v);
    alSourcefv(source, AL_POSITION, v);
    toAl(applied.velocity, v);
    alSourcefv(source, AL_VELOCITY, v);
    alSourcef(source, AL_REFERENCE_DISTANCE, applied.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, applied.maxDistance);
    alSourcef(source, AL_CONE_INNER_ANGLE, float(applied.coneInside));
    alSourcef(source, AL_CONE_OUTER_ANGLE, float(applied.coneOutside));
    alSourcef(source, AL_CONE_OUTER_GAIN, gainOfVolume(applied.coneOutsideVolume));
    toAl(applied.coneOrientation, v);
    alSourcefv(source, AL_DIRECTION, v);
}

// Depends on the listener as well as the buffer, so it has to run again when either moves. It uses
// the applied positions, so deferred moves do not count yet. With a maximum of 10, a distance of
// exactly 10 is still heard. Without the flag the mute is cleared.
void Buffer::updateMute()
{
    bool mute = false;
    if (flags & BufferMute3DAtMaxDistance)
    {
        const Vector3& a = applied.position;
        const Vector3& b = core->applied.position;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        mute = std::sqrt(dx * dx + dy * dy + dz * dz) > applied.maxDistance;
    }
    muted = mute;
    applyGain();
}

void Buffer::commit()
{
    applied = next;
    pending = false;
    apply3D();
    updateMute();
}

// Runs the change on next and, unless deferred, on applied too, so it must only set fields and
// give the same result twice. After a deferred position and an immediate velocity, the mixer gets
// the velocity while the position still waits for commit.
template <class Change> bool Buffer::change3D(Apply apply, Change change)
{
    if (!is3D()) return false;
    CoreLock lock(*core);
    change(next);
    if (apply == Apply::Deferred)
    {
        pending = true;
        core->pendingBuffers.insert(this);
        return true;
    }
    change(applied);
    apply3D();
    updateMute();
    return true;
}

bool Buffer::setPosition(const Vector3& position, Apply apply)
{
    return change3D(apply, [&](Params3D& p) { p.position = position; });
}

bool Buffer::setVelocity(const Vector3& velocity, Apply apply)
{
    return change3D(apply, [&](Params3D& p) { p.velocity = velocity; });
}

bool Buffer::setMinDistance(float distance, Apply apply)
{
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(distance > 0.0f)) return false;
    return change3D(apply, [&](Params3D& p) { p.minDistance = distance; });
}

bool Buffer::setMaxDistance(float distance, Apply apply)
{
    if (!(distance > 0.0f)) return false;
    return change3D(apply, [&](Params3D& p) { p.maxDistance = distance; });
}

bool Buffer::setConeAngles(u32 inside, u32 outside, Apply apply)
{
    // The inner cone may equal the outer but not exceed it: 90 and 60 are refused. Both angles go
    // into one change, so the pair is updated together.
    if (inside > 360 || outside > 360 || inside > outside) return false;
    return change3D(apply,
                    [&](Params3D& p)
                    {
                        p.coneInside = inside;
                        p.coneOutside = outside;
                    });
}

bool Buffer::setConeOrientation(const Vector3& orientation, Apply apply)
{
    return change3D(apply, [&](Params3D& p) { p.coneOrientation = orientation; });
}

bool Buffer::setConeOutsideVolume(i32 v, Apply apply)
{
    if (v < VolumeMin || v > VolumeMax) return false;
    return change3D(apply, [&](Params3D& p) { p.coneOutsideVolume = v; });
}

// This and the getters below read next, so a deferred value is returned at once, before the mixer
// has it.
Vector3 Buffer::getPosition() const
{
    return next.position;
}

Vector3 Buffer::getVelocity() const
{
    return next.velocity;
}

float Buffer::getMinDistance() const
{
    return next.minDistance;
}

float Buffer::getMaxDistance() const
{
    return next.maxDistance;
}

void Buffer::getConeAngles(u32& inside, u32& outside) const
{
    inside = next.coneInside;
    outside = next.coneOutside;
}

Vector3 Buffer::getConeOrientation() const
{
    return next.coneOrientation;
}

i32 Buffer::getConeOutsideVolume() const
{
    return next.coneOutsideVolume;
}
} // namespace platform::dsound
