/*
 * Converts linear gains and pans to the output's logarithmic units and passes the settings of 2D
 * and 3D sources on to their buffers. Setters keep the value in the source and forward it only
 * when a buffer exists, so they can be called without one. Getters answer from the kept values, in
 * the caller's units and coordinates, not the output's.
 */
#include "sound/SoundSource.h"

#include "platform/dsound/Buffer.h"
#include "sound/OutputVectors.h"
#include "sound/SoundBuffer2D.h"
#include "sound/SoundBuffer3D.h"

#include <cmath>
#include <new>

namespace vesk::tyr3::sound
{
namespace
{
// The single-precision value nearest 600 / ln 2: hundredths of a decibel per natural log.
constexpr double centibelsPerLog = double(865.617f);

} // namespace

i32 volumeOfGain(float gain)
{
    // Written as a negated test so that NaN also ends as silence and never reaches the logarithm.
    if (!(gain > 0.0f)) return platform::dsound::VolumeMin;
    // A gain of 0.5 gives about -599.99999, which truncates to -599, not -600; 0.1 gives -1993.
    const double volume = std::trunc(std::log(double(gain)) * centibelsPerLog);
    if (volume < platform::dsound::VolumeMin) return platform::dsound::VolumeMin;
    if (volume > platform::dsound::VolumeMax) return platform::dsound::VolumeMax;
    return i32(volume);
}

i32 panOfBalance(float pan)
{
    if (pan <= -1.0f) return platform::dsound::PanLeft;
    if (pan >= 1.0f) return platform::dsound::PanRight;
    // NaN passes both end tests above, so it is caught here and centred before the conversion to
    // an integer.
    if (std::isnan(pan)) return 0;
    // For a pan of 0.5 this is ln(0.5) x 865.617, truncated to -599: the result is 599, and -599
    // for a pan of -0.5. A pan of 0 gives ln(1), so 0.
    const double attenuation = std::trunc(std::log(1.0 - std::fabs(double(pan))) * centibelsPerLog);
    // The lower bound is one above the smallest i32, so that negating it below cannot overflow.
    const i32 a = attenuation < -2147483647.0 ? -2147483647 : i32(attenuation);
    return pan > 0.0f ? -a : a;
}

ISoundSource* create2DSource()
{
    return new (std::nothrow) SoundBuffer2D;
}

ISoundSource3D* create3DSource()
{
    return new (std::nothrow) SoundBuffer3D;
}

// ---- 2D

void SoundBuffer2D::setVolume(float g)
{
    // The gain is kept as given, even above 1; only the converted volume is limited.
    gain = g;
    if (buffer) buffer->setVolume(volumeOfGain(g));
}

void SoundBuffer2D::setPan(float p)
{
    pan = p;
    if (buffer) buffer->setPan(panOfBalance(p));
}

// ---- 3D

void SoundBuffer3D::setVolume(float g)
{
    // Unlike the 2D source, the kept gain is itself capped at 1.
    gain = g > 1.0f ? 1.0f : g;
    if (buffer) buffer->setVolume(volumeOfGain(gain));
}

void SoundBuffer3D::setPosition(float x, float y, float z)
{
    // A repeated position costs no buffer call. The test works on the caller's coordinates, which
    // is why the vector is kept as it was before outputVector.
    if (x == position.x && y == position.y && z == position.z) return;
    if (buffer) buffer->setPosition(outputVector(x, y, z), deferredApply);
    position = Vec3(x, y, z);
}

void SoundBuffer3D::setVelocity(float x, float y, float z)
{
    if (x == velocity.x && y == velocity.y && z == velocity.z) return;
    if (buffer) buffer->setVelocity(outputVector(x, y, z), deferredApply);
    velocity = Vec3(x, y, z);
}

void SoundBuffer3D::getPosition(Vec3* out)
{
    if (out) *out = position;
}

void SoundBuffer3D::getVelocity(Vec3* out)
{
    if (out) *out = velocity;
}

void SoundBuffer3D::setMaxDistance(float distance)
{
    maxDistance = distance;
    if (buffer) buffer->setMaxDistance(distance, deferredApply);
}

void SoundBuffer3D::setMinDistance(float distance)
{
    minDistance = distance;
    if (buffer) buffer->setMinDistance(distance, deferredApply);
}

void SoundBuffer3D::setConeAngles(u32 inside, u32 outside)
{
    coneInside = inside;
    coneOutside = outside;
    if (buffer) buffer->setConeAngles(inside, outside, deferredApply);
}

bool SoundBuffer3D::getConeAngles(u32* inside, u32* outside)
{
    // Without a buffer the call fails and leaves both outputs untouched, even if angles have been
    // set. With one, either pointer may be null.
    if (!buffer) return false;
    if (inside) *inside = coneInside;
    if (outside) *outside = coneOutside;
    return true;
}

void SoundBuffer3D::setConeOrientation(float x, float y, float z)
{
    coneOrientation = Vec3(x, y, z);
    if (buffer) buffer->setConeOrientation(outputVector(x, y, z), deferredApply);
}

void SoundBuffer3D::getConeOrientation(Vec3* out)
{
    if (out) *out = coneOrientation;
}

void SoundBuffer3D::setConeOutsideVolume(float g)
{
    // Capped at 1 like the main gain, and sent as hundredths of a decibel.
    coneOutsideGain = g > 1.0f ? 1.0f : g;
    if (buffer) buffer->setConeOutsideVolume(volumeOfGain(coneOutsideGain), deferredApply);
}
} // namespace vesk::tyr3::sound
