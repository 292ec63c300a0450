// The console objects "Weather" and "WPart": "Weather" keeps the list of layers and saves
// them, "WPart" reads and changes the newest layer and is offered only while one exists.
#include "fx/FxModule.h"
#include "fx/Weather.h"

#include "console/ConsoleBinding.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "world/WorldConsoleMethod.h"

namespace vesk::tyr3::fx
{
namespace
{
using Kind = io::ConsoleMethodKind;
using world::WorldCall;
using world::WorldMethod;

// The gate of the "Weather" rows below. The call itself makes the weather on first use, so it
// answers false just when that allocation failed, and the handlers may then use weather() without
// a check of their own.
bool hasWeather()
{
    return weather() != nullptr;
}

// The gate of every "WPart" row: the handlers reach their layer through layer(), which
// dereferences without a test, so a row added without this gate could follow a null pointer.
bool hasLayer()
{
    return weather() && weather()->getNewestLayer();
}

// Needs hasLayer() to hold. The newest layer is looked up anew at each call and not kept, so after
// another initWeather the same script line addresses the layer just appended.
WeatherPart& layer()
{
    return *weather()->getNewestLayer();
}

// Read with no argument, set with one: a plain field of the newest layer.
template <class T, T WeatherPart::*Field> void layerField(WorldCall& c)
{
    // The argument count alone tells a read from a write. The field is a template argument, so
    // each instantiation is a plain function whose address fits a table row.
    if (c.count() == 0) return c.result(layer().*Field);
    T value{};
    // Assigned only when the argument could be read; otherwise the layer keeps its old value.
    if (c.arg(1, value)) layer().*Field = value;
}

// The same through a getter and a setter.
template <class T, auto Get, auto Set> void layerProperty(WorldCall& c)
{
    // The value read back is what the getter computes, which need not be a stored field:
    // fadeInValue is kept as its reciprocal, so the default factor of 100000000 reads as
    // 0.00000001.
    if (c.count() == 0) return c.result(T((layer().*Get)()));
    T value{};
    // Going through the setter keeps its range checks. Its answer is dropped, so a script that
    // sets radius to -1 gets no reply and sees the refusal by reading the property again.
    if (c.arg(1, value)) (layer().*Set)(value);
}

KV_CONSOLE_OBJECT_AS_NAMED(weatherObject, fxConsoleMethods, "Weather", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT_AS_NAMED(partObject, fxConsoleMethods, "WPart", io::ConsoleAccess::Full);

// A row holds the object, the member's name, its kind, the result type, the argument types, the
// gate and the handler.
const WorldMethod weatherMembers[] = {
    {weatherObject,
     "initWeather",
     Kind::Method,
     "void",
     {},
     &hasWeather,
     [](WorldCall&) { weather()->initWeather(); }},
    {weatherObject,
     "removeLastWeather",
     Kind::Method,
     "void",
     {},
     &hasWeather,
     [](WorldCall&) { weather()->removeLastWeather(); }},
    {weatherObject,
     "removeAllWeather",
     Kind::Method,
     "void",
     {},
     &hasWeather,
     [](WorldCall&) { weather()->removeAllWeather(); }},
    {weatherObject,
     "saveAll",
     Kind::Method,
     "bool",
     {"std::string"},
     &hasWeather,
     [](WorldCall& c)
     {
         std::string path, text;
         // The order matters: without a path no text is built, and before the first initWeather
         // writeScript answers false, so no empty file is written.
         bool saved = c.arg(1, path) && weather()->writeScript(text);
         if (saved)
         {
             // The path comes from a script, so it is checked before any file is touched; a fault
             // is logged and turns the answer into false.
             if (PathFault f = findGamePathFault(path); f != PathFault::None)
             {
                 KV_LOG_AT(LogWarning) << "Weather.saveAll: refused \"" << path << "\": " << pathFaultText(f);
                 saved = false;
             }
             else
             {
                 // Into the per-user copy: the install is the program's to read.
                 io::FileManager* files = io::fileManager();
                 // False as well when there is no file manager or the write fails.
                 saved =
                     files && files->writeFile(io::perUserPath(path), text.data(), u32(text.size()), true);
             }
         }
         // Reached on every path, so the script gets an answer for a refusal too.
         c.result(saved);
     }},
    {weatherObject,
     "crossFade",
     Kind::Method,
     "void",
     {"int", "int", "float"},
     &hasWeather,
     [](WorldCall& c)
     {
         i32 from = 0, to = 0;
         float time = 0.0f;
         // All three arguments must be readable; one bad value leaves the weather's stored fade as
         // it is.
         if (c.arg(1, from) && c.arg(2, to) && c.arg(3, time)) weather()->crossFade(from, to, time);
     }},
};

// Property rows serve reading and writing with one handler. Plain fields use layerField; values
// whose change needs a check or further work go through layerProperty or a handler written out in
// the row.
const WorldMethod partMembers[] = {
    {partObject, "close", Kind::Method, "void", {}, &hasLayer, [](WorldCall&) { layer().close(); }},
    {partObject, "removeAll", Kind::Method, "void", {}, &hasLayer, [](WorldCall&) { layer().removeAll(); }},
    {partObject,
     "setTexture",
     Kind::Method,
     "void",
     {"uint", "std::string"},
     &hasLayer,
     [](WorldCall& c)
     {
         u32 index = 0;
         std::string name;
         // The saved script writes every slot, an empty one as "WPart.setTexture 1 ".
         if (c.arg(1, index) && (c.count() < 2 || c.arg(2, name))) layer().setTexture(index, name);
     },
     1},
    {partObject,
     "getTexture",
     Kind::Method,
     "std::string",
     {"uint"},
     &hasLayer,
     [](WorldCall& c)
     {
         u32 index = 0;
         // An index of 8 or more still gets an answer, the text "Wrong index!"; an argument that
         // is no number gets none.
         if (c.arg(1, index)) c.result(layer().getTexture(index));
     }},
    {partObject,
     "type",
     Kind::Property,
     "int",
     {"int"},
     &hasLayer,
     &layerProperty<i32, &WeatherPart::getType, &WeatherPart::setType>},
    {partObject,
     "radius",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerProperty<float, &WeatherPart::getRadius, &WeatherPart::setRadius>},
    {partObject,
     "partSize",
     Kind::Property,
     "Vec2",
     {"Vec2"},
     &hasLayer,
     &layerField<Vec2, &WeatherPart::partSize>},
    {partObject,
     "speed",
     Kind::Property,
     "Vec3",
     {"Vec3"},
     &hasLayer,
     &layerField<Vec3, &WeatherPart::speed>},
    {partObject,
     "scale",
     Kind::Property,
     "Vec3",
     {"Vec3"},
     &hasLayer,
     [](WorldCall& c)
     {
         if (c.count() == 0) return c.result(layer().getScale());
         Vec3 v;
         // Through setScale and not straight into a field, because the particles were scattered
         // for the old scale and must be regenerated.
         if (c.arg(1, v)) layer().setScale(v);
     }},
    {partObject,
     "fadeZ",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerField<float, &WeatherPart::fadeZ>},
    {partObject,
     "color",
     Kind::Property,
     "Vec4",
     {"Vec4"},
     &hasLayer,
     [](WorldCall& c)
     {
         if (c.count() == 0) return c.result(layer().getColor());
         Vec4 v;
         // The four components are packed into one 32-bit value, x in the lowest byte: (1, 0, 0,
         // 1) becomes 0xFF0000FF. A colour read back therefore moves in steps of one byte and may
         // differ slightly from the one set.
         if (c.arg(1, v)) layer().setColor(v);
     }},
    {partObject,
     "numParticles",
     Kind::Property,
     "int",
     {"int"},
     &hasLayer,
     &layerProperty<i32, &WeatherPart::getNumParticles, &WeatherPart::setNumParticles>},
    {partObject,
     "active",
     Kind::Property,
     "bool",
     {"bool"},
     &hasLayer,
     &layerField<bool, &WeatherPart::active>},
    {partObject,
     "random",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerProperty<float, &WeatherPart::getRandom, &WeatherPart::setRandom>},
    {partObject,
     "displacement",
     Kind::Property,
     "Vec3",
     {"Vec3"},
     &hasLayer,
     &layerField<Vec3, &WeatherPart::displacement>},
    {partObject,
     "acceleration",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerField<float, &WeatherPart::acceleration>},
    {partObject,
     "fadeInValue",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerProperty<float, &WeatherPart::getFadeInValue, &WeatherPart::setFadeInValue>},
    {partObject,
     "pointSpriteMinSize",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerProperty<float, &WeatherPart::getPointSpriteMinSize, &WeatherPart::setPointSpriteMinSize>},
    {partObject,
     "pointSpriteMaxSize",
     Kind::Property,
     "float",
     {"float"},
     &hasLayer,
     &layerProperty<float, &WeatherPart::getPointSpriteMaxSize, &WeatherPart::setPointSpriteMaxSize>},
    {partObject,
     "centerAroundObject",
     Kind::Property,
     "std::string",
     {"std::string"},
     &hasLayer,
     &layerField<std::string, &WeatherPart::centerAroundObject>},
};
} // namespace
} // namespace vesk::tyr3::fx
