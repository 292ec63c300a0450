// Random scale, tilt, heading and colour for objects scattered over a level, so that copies
// of one template do not look alike. The object editor keeps the settings, the console
// object "ObjectEditor" sets them, and the Create mode and the '0' key apply them:
//
//   RandomizeSettings s;
//   s.rotation = true;
//   randomizeObject(object, s);   // upright, then a random heading
//
// Every draw comes from the process-wide generator.
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
struct RandomizeSettings
{
    // Randomise placed objects (the '0' key ignores it); shown as "Randomize: on/off".
    bool enabled = false;
    bool scale = false;
    bool tilt = false;
    bool rotation = false;
    bool color = false;
    Vec3 minScale{1, 1, 1};
    Vec3 maxScale{1, 1, 1};
    // Colour factors per channel: red, green, blue.
    Vec3 minColor{1, 1, 1};
    Vec3 maxColor{1, 1, 1};
    // Degrees either way.
    f32 maxTilt = 0.0f;
};

// Stands the object upright where it is, then draws what the settings switch on: three
// scale draws (when the geometry scales), one tilt about the object's X axis, one heading
// about its up axis, three colour draws (green, red, blue; when the geometry is coloured).
// `enabled` is the callers' business.
void randomizeObject(world::IObject* object, const RandomizeSettings& settings);
} // namespace vesk::tyr3::tool
