/*
 * Turns world objects with lamp template names into temporary lights for one trace.
 * ScopedLampLights notes how many lights the tracer holds, then collectLampLights walks the
 * objects, parseLampName reads the numbers out of each lamp's template name, and addLamp appends a
 * light to the tracer's own vector. The destructor cuts that vector back to the noted count, so
 * configured lights must not be added or removed while the scope lives.
 */
#include "tools/raytracer/LampLights.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "tools/raytracer/RayTracer.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vesk::tyr3::tool
{
namespace
{
constexpr std::string_view LampPrefix = "lamp:";

// Reads the text field by field; a failed read leaves the position where it was.
class LampNameReader
{
public:
    explicit LampNameReader(std::string_view text) : text(text) {}

    template <class T> bool number(T& out)
    {
        std::size_t at = pos;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        // from_chars does not accept a leading plus, so one is skipped here; "+-5" keeps its plus
        // and fails.
        if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
        T value{};
        const char* first = text.data() + at;
        auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
        if (error != std::errc()) return false;
        // from_chars also parses "inf" and "nan" for floating types; they are refused before out
        // is written, so the caller's default survives.
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(value)) return false;
        out = value;
        pos = std::size_t(end - text.data());
        return true;
    }
    bool literal(std::string_view word)
    {
        if (text.substr(pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }

private:
    std::string_view text;
    std::size_t pos = 0;
};

bool hasLampGeometry(world::IObject* object)
{
    return object->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID) != nullptr;
}

void addLamp(world::IObject* object, const std::string& templateName, std::vector<RayTracerLight>& lights,
             std::vector<world::IObject*>& lampObjects)
{
    const LampSettings lamp = parseLampName(templateName);
    if (lamp.fieldsRead < 4) KV_LOG_ERROR << "lamp light format error: " << templateName;
    object->updateGeometryTransform();
    lampObjects.push_back(object);
    RayTracerLight& light = lights.emplace_back();
    light.isLamp = true;
    light.position = object->getAbsoluteMatrix()->rows[3].xyz();
    light.radius = lamp.radius;
    // The falloff in cosineTerm reaches zero at the radius, so nothing further away is lit by this
    // lamp.
    light.viewDistance = lamp.radius;
    light.fov = lamp.fov;
    light.intensity = lamp.intensity;
    light.shadowIntensity = 1.0f;
    light.selfShadowing = true;
    light.objectShadows = true;
}
} // namespace

bool isLampTemplateName(const std::string& name)
{
    return equalsNoCaseN(name, std::string(LampPrefix), u32(LampPrefix.size()));
}

LampSettings parseLampName(const std::string& name)
{
    LampSettings lamp;
    if (!isLampTemplateName(name)) return lamp;
    // The prefix test above has to come first: substr throws when the name is shorter than the
    // prefix.
    LampNameReader reader(std::string_view(name).substr(LampPrefix.size()));
    int number = 0;
    if (!reader.number(number)) return lamp;
    lamp.fieldsRead = 1;
    // Unlike the prefix, the field names are case-sensitive. "lamp:2_radius:5_Fov:90" sets radius
    // to 5, then stops at the capital F: fov and intensity keep 10 and 1, and fieldsRead is 2.
    if (!reader.literal("_radius:") || !reader.number(lamp.radius)) return lamp;
    lamp.fieldsRead = 2;
    if (!reader.literal("_fov:") || !reader.number(lamp.fov)) return lamp;
    lamp.fieldsRead = 3;
    if (!reader.literal("_intensity:") || !reader.number(lamp.intensity)) return lamp;
    lamp.fieldsRead = 4;
    return lamp;
}

void collectLampLights(world::IObject* object, std::vector<RayTracerLight>& lights,
                       std::vector<world::IObject*>& lampObjects)
{
    // Depth first, children before the next sibling; a stack instead of recursion, as sibling
    // chains can be long.
    std::vector<world::IObject*> pending;
    if (object) pending.push_back(object);
    while (!pending.empty())
    {
        world::IObject* o = pending.back();
        pending.pop_back();
        world::IObjectTemplate* t = o->getTemplate();
        if (t && hasLampGeometry(o) && isLampTemplateName(t->getName()))
            addLamp(o, t->getName(), lights, lampObjects);
        // The sibling is pushed first so that the child is popped first: A with child B and
        // sibling C is visited as A, B, C.
        if (world::IObject* sibling = o->getNextSibling()) pending.push_back(sibling);
        if (world::IObject* child = o->getFirstChild()) pending.push_back(child);
    }
}

ScopedLampLights::ScopedLampLights(RayTracer& tracer, world::IObject* traced)
    : tracer(tracer), configuredCount(tracer.getLights().size())
{
    collectLampLights(traced, tracer.getLights(), lampObjects);
}

ScopedLampLights::~ScopedLampLights()
{
    std::vector<RayTracerLight>& lights = tracer.getLights();
    // With 2 configured lights and 3 lamps, indices 2 to 4 are erased. The size check keeps the
    // range valid if the vector was emptied meanwhile.
    if (lights.size() > configuredCount)
        lights.erase(lights.begin() + std::ptrdiff_t(configuredCount), lights.end());
}
} // namespace vesk::tyr3::tool
