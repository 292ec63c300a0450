// The console objects "Sky" and "Cloud": every member forwards to the program's sky. "Sky"
// members are offered while the sky exists, "Cloud" members while it has a current cloud.
// "Sky.saveAll" writes the sky script through the file manager; its file name stays inside
// the game folders.
#include "fx/FxModule.h"
#include "fx/Sky.h"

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

// Gate for the "Sky" rows. Since sky() makes the object on first use, asking is enough to create
// it. The handlers call through sky() without a null test, so a row without this gate could
// dereference null.
bool hasSky()
{
    return sky() != nullptr;
}

// Gate for the "Cloud" rows. The left side must come first, as the right side dereferences the
// sky. A new sky has no current cloud, so a script has to call Sky.addCloud before its Cloud
// lines.
bool hasCurrentCloud()
{
    return sky() && sky()->getCurrentCloud();
}

// A whole text written to a game path; false (with a log line) for a path that would leave
// the game folders or a failed write.
bool writeScriptFile(const char* who, const std::string& path, const std::string& text)
{
    // The path is tested before the file manager is asked for, so a refused path causes no write
    // at all. The fault found here also supplies the reason in the log line.
    if (PathFault f = findGamePathFault(path); f != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << who << ": refused \"" << path << "\": " << pathFaultText(f);
        return false;
    }
    // Into the per-user copy: the install is the program's to read.
    io::FileManager* files = io::fileManager();
    // Without a file manager the result is false, just as for a failed write; neither case logs
    // here.
    return files && files->writeFile(io::perUserPath(path), text.data(), u32(text.size()), true);
}

// The member is a template argument, not a captured value, so each instance is a plain function
// whose address fits in the table below. It relies on hasSky having passed in the same row.
template <void (Sky::*Op)()> void skyAction(WorldCall&)
{
    (sky()->*Op)();
}

// Same scheme for members taking one float. Arguments count from 1, and when the first cannot be
// read the sky keeps its old value.
template <void (Sky::*Op)(float)> void skyFloat(WorldCall& c)
{
    float v = 0.0f;
    if (c.arg(1, v)) (sky()->*Op)(v);
}

// Serves setSpeed and setTexPos. Both numbers are read before the cloud is touched, so a call with
// only one usable number changes neither component.
template <void (Cloud::*Op)(float, float)> void cloudPair(WorldCall& c)
{
    float a = 0.0f, b = 0.0f;
    if (c.arg(1, a) && c.arg(2, b)) (sky()->getCurrentCloud()->*Op)(a, b);
}

// Only a failed read stops the call. A number outside 1..11 still reaches the setter, which stores
// 1: passing 12 selects factor 1 and does not keep the previous one.
template <void (Cloud::*Op)(BlendMode)> void cloudBlend(WorldCall& c)
{
    BlendMode mode = 0;
    if (c.arg(1, mode)) (sky()->getCurrentCloud()->*Op)(mode);
}

KV_CONSOLE_OBJECT_AS_NAMED(skyObject, fxConsoleMethods, "Sky", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT_AS_NAMED(cloudObject, fxConsoleMethods, "Cloud", io::ConsoleAccess::Full);

// A row holds the object, member name, kind, result type, argument types, gate and handler. The
// handler must read its arguments by the positions and types listed, and needs the gate because it
// does not test for null itself.
const WorldMethod skyMembers[] = {
    {skyObject, "initSky", Kind::Method, "void", {}, &hasSky, &skyAction<&Sky::initSky>},
    {skyObject, "addCloud", Kind::Method, "void", {}, &hasSky, &skyAction<&Sky::addCloud>},
    {skyObject,
     "getNClouds",
     Kind::Method,
     "int",
     {},
     &hasSky,
     [](WorldCall& c) { c.result(sky()->getCloudCount()); }},
    {skyObject, "removeCloud", Kind::Method, "void", {}, &hasSky, &skyAction<&Sky::removeCloud>},
    {skyObject, "removeAll", Kind::Method, "void", {}, &hasSky, &skyAction<&Sky::removeAll>},
    {skyObject, "closeSky", Kind::Method, "void", {}, &hasSky, &skyAction<&Sky::closeSky>},
    {skyObject,
     "setCloudFog",
     Kind::Method,
     "void",
     {"int"},
     &hasSky,
     [](WorldCall& c)
     {
         // Written out because skyFloat only accepts members that take a float.
         i32 v = 0;
         if (c.arg(1, v)) sky()->setCloudFog(v);
     }},
    {skyObject,
     "changeOfsSkyHeight",
     Kind::Method,
     "void",
     {"float"},
     &hasSky,
     &skyFloat<&Sky::changeOfsSkyHeight>},
    {skyObject,
     "changeOfsCloudDist",
     Kind::Method,
     "void",
     {"float"},
     &hasSky,
     &skyFloat<&Sky::changeOfsCloudDist>},
    {skyObject,
     "changeOfsCloudHeight",
     Kind::Method,
     "void",
     {"float"},
     &hasSky,
     &skyFloat<&Sky::changeOfsCloudHeight>},
    {skyObject,
     "changeOfsRndTexPos",
     Kind::Method,
     "void",
     {"float"},
     &hasSky,
     &skyFloat<&Sky::changeOfsRndTexPos>},
    {skyObject, "setRotAngle", Kind::Method, "void", {"float"}, &hasSky, &skyFloat<&Sky::setRotAngle>},
    {skyObject,
     "getCloudbyName",
     Kind::Method,
     "void",
     {"std::string"},
     &hasSky,
     [](WorldCall& c) { sky()->getCloudbyName(c.text(1)); }},
    {skyObject,
     "setTexture",
     Kind::Method,
     "void",
     {"std::string"},
     &hasSky,
     [](WorldCall& c)
     {
         std::string name;
         if (c.arg(1, name)) sky()->setTexture(name);
     }},
    {skyObject,
     "saveAll",
     Kind::Method,
     "bool",
     {"std::string"},
     &hasSky,
     [](WorldCall& c)
     {
         std::string path, text;
         // The order matters: writeScript gives false before initSky, and the && chain then stops
         // before any file is touched. The script is complete in memory before writing starts.
         const bool saved =
             c.arg(1, path) && sky()->writeScript(text) && writeScriptFile("Sky.saveAll", path, text);
         // Reached on failure too, so the caller gets false for a missing path, a sky that is not
         // initialised, a refused path or a failed write.
         c.result(saved);
     }},
    {skyObject,
     "setSun",
     Kind::Method,
     "void",
     {"std::string"},
     &hasSky,
     [](WorldCall& c)
     {
         std::string name;
         // Takes effect once until closeSky; a script that wants another sun has to close the sky
         // first.
         if (c.arg(1, name)) sky()->setSun(name);
     }},
    {skyObject,
     "setSunLightDirection",
     Kind::Method,
     "void",
     {},
     &hasSky,
     &skyAction<&Sky::setSunLightDirection>},
    {skyObject,
     "sunLightDirectionVec",
     Kind::Property,
     "Vec3",
     {"Vec3"},
     &hasSky,
     [](WorldCall& c)
     {
         // One handler serves both directions of the property: no arguments means a read, anything
         // else a write.
         if (c.count() == 0) return c.result(sky()->getSunLightDirection());
         Vec3 v;
         // A value that does not read as a vector leaves the direction as it was.
         if (c.arg(1, v)) sky()->setSunLightDirectionVec(v);
     }},
    {skyObject,
     "setSkyTextures",
     Kind::Method,
     "void",
     {"std::string", "std::string", "std::string", "std::string", "std::string", "std::string"},
     &hasSky,
     [](WorldCall& c)
     { sky()->setSkyTextures(c.text(1), c.text(2), c.text(3), c.text(4), c.text(5), c.text(6)); }},
};

// These handlers look up the current cloud at the time of the call, so the same Cloud line acts on
// a different layer after Sky.addCloud, or after Sky.getCloudbyName has found a match.
const WorldMethod cloudMembers[] = {
    {cloudObject,
     "setName",
     Kind::Method,
     "void",
     {"std::string"},
     &hasCurrentCloud,
     [](WorldCall& c)
     {
         std::string name;
         // This is the name Sky.getCloudbyName compares exactly. Duplicates are accepted, and the
         // newest cloud of that name is then the one found.
         if (c.arg(1, name)) sky()->getCurrentCloud()->setName(name);
     }},
    {cloudObject,
     "setSrcBlend",
     Kind::Method,
     "void",
     {"rend::BlendMode"},
     &hasCurrentCloud,
     &cloudBlend<&Cloud::setSrcBlend>},
    {cloudObject,
     "setDstBlend",
     Kind::Method,
     "void",
     {"rend::BlendMode"},
     &hasCurrentCloud,
     &cloudBlend<&Cloud::setDstBlend>},
    {cloudObject,
     "setTexScale",
     Kind::Method,
     "void",
     {"float"},
     &hasCurrentCloud,
     [](WorldCall& c)
     {
         float v = 0.0f;
         // Setting the scale rebuilds the texture matrix and drops its offset, so a script that
         // wants both must call setTexScale before setTexPos.
         if (c.arg(1, v)) sky()->getCurrentCloud()->setTexScale(v);
     }},
    {cloudObject,
     "setSpeed",
     Kind::Method,
     "void",
     {"float", "float"},
     &hasCurrentCloud,
     &cloudPair<&Cloud::setSpeed>},
    {cloudObject,
     "setTexPos",
     Kind::Method,
     "void",
     {"float", "float"},
     &hasCurrentCloud,
     &cloudPair<&Cloud::setTexPos>},
    // The cloud's texture is its geometry's: the name is accepted and ignored.
    {cloudObject, "setTexture", Kind::Method, "void", {"std::string"}, &hasCurrentCloud, [](WorldCall&) {}},
    {cloudObject,
     "setHeight",
     Kind::Method,
     "void",
     {"float"},
     &hasCurrentCloud,
     [](WorldCall& c)
     {
         float v = 0.0f;
         if (c.arg(1, v)) sky()->getCurrentCloud()->setHeight(v);
     }},
    {cloudObject,
     "getTexScale",
     Kind::Method,
     "float",
     {},
     &hasCurrentCloud,
     [](WorldCall& c) { c.result(sky()->getCurrentCloud()->getTexScale()); }},
};
} // namespace
} // namespace vesk::tyr3::fx
