// Lamp lights: objects whose template is named "lamp:<n>_radius:<r>_fov:<degrees>_intensity:<i>"
// (the prefix in any letter case) light the object being traced for the length of its trace.
//
//   std::vector<world::IObject*> lamps;
//   collectLampLights(tracedObject, tracer->getLights(), lamps);   // appended after the configured ones
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
class RayTracer;
struct RayTracerLight;

struct LampSettings
{
    f32 radius = 10.0f;
    f32 fov = 10.0f; // degrees
    f32 intensity = 1.0f;
    // Fields of the name that were read (4 when it follows the format).
    u32 fieldsRead = 0;
};

// Whether the template name begins with "lamp:" in any letter case.
bool isLampTemplateName(const std::string& name);
// The settings of a lamp template name: the fields read in order, the defaults for the rest.
// A field is read only when it is a whole, finite number (C locale); the first one that is not
// ends the reading.
LampSettings parseLampName(const std::string& name);

// For the object, its whole subtree and the siblings that follow it: every object with a
// geometry and a lamp template becomes a light appended to lights, and is appended to
// lampObjects. A name that does not follow the format is logged and takes the defaults for
// what could not be read.
void collectLampLights(world::IObject* object, std::vector<RayTracerLight>& lights,
                       std::vector<world::IObject*>& lampObjects);

// The lamp lights of one object's trace: the lamps of its tree are appended to the tracer's
// lights while this lives; afterwards the lights are the configured ones again.
class ScopedLampLights
{
public:
    ScopedLampLights(RayTracer& tracer, world::IObject* traced);
    ~ScopedLampLights();
    ScopedLampLights(const ScopedLampLights&) = delete;
    ScopedLampLights& operator=(const ScopedLampLights&) = delete;

    const std::vector<world::IObject*>& getLampObjects() const { return lampObjects; }

private:
    RayTracer& tracer;
    std::size_t configuredCount;
    std::vector<world::IObject*> lampObjects;
};
} // namespace vesk::tyr3::tool
