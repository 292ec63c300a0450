// The positional sound source: a sample placed in the listener's space with distances and a
// sound cone, played from the 3D sample cache. Its changes take effect at the listener's
// commit; unchanged positions and velocities are not sent again.
#pragma once

#include "sound/SampleSource.h"

namespace vesk::tyr3::sound
{
class SoundBuffer3D final : public SampleSource<ISoundSource3D>
{
public:
    SoundBuffer3D() : SampleSource(SampleCache::Kind3D) {}

    // Gains above 1 count as 1.
    void setVolume(float gain) override;
    void setPosition(float x, float y, float z) override;
    void setVelocity(float x, float y, float z) override;
    void getPosition(Vec3* out) override;
    void getVelocity(Vec3* out) override;
    void setMaxDistance(float distance) override;
    float getMaxDistance() override { return maxDistance; }
    void setMinDistance(float distance) override;
    float getMinDistance() override { return minDistance; }
    void setConeAngles(u32 inside, u32 outside) override;
    bool getConeAngles(u32* inside, u32* outside) override;
    void setConeOrientation(float x, float y, float z) override;
    void getConeOrientation(Vec3* out) override;
    void setConeOutsideVolume(float gain) override;
    float getConeOutsideVolume() override { return coneOutsideGain; }

private:
    Vec3 position;
    Vec3 velocity;
    float maxDistance = 60.0f;
    float minDistance = 10.0f;
    u32 coneInside = 0;
    u32 coneOutside = 0;
    Vec3 coneOrientation;
    float coneOutsideGain = 0.0f;
};
} // namespace vesk::tyr3::sound
