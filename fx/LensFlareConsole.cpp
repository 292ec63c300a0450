// The console members of the lens flares, the skid marks and the particle switch: the
// lens-flare members of "ObjectTemplate" (offered while the active template is a lens-flare
// template), "lensFlare.enable", the "skidMark" settings, "Debug.enableParticles", and the
// occlusion-quad members of "Object" (offered while the active object is a lens flare with
// a renderer).
#include "fx/Decals.h"
#include "fx/FxModule.h"
#include "fx/LensFlare.h"

#include "console/ConsoleBinding.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Looks the template up afresh on each call, because scripts change the active template between
// commands and a kept pointer could go stale. The result is null without a manager, without an
// active template, or when castTo finds another class.
LensFlareTemplate* activeFlareTemplate()
{
    ObjectTemplateManager* m = objectTemplateManager();
    IObjectTemplate* t = m ? m->getActiveTemplate() : nullptr;
    return static_cast<LensFlareTemplate*>(t ? t->castTo(LensFlareTemplate::ClassId) : nullptr);
}

// The handlers in the table below use activeFlareTemplate() without a null check, so each entry
// that reaches for the template must carry this guard.
bool hasFlareTemplate()
{
    return activeFlareTemplate() != nullptr;
}

// Follows the active object to its template and asks the template for its class, as the class id
// belongs to the template and not to the object. The result can also be null for a real lens
// flare, when getRenderer() has nothing to give.
FlareRenderer* activeFlareRenderer()
{
    IObjectManager* m = objectManager();
    IObject* o = m ? m->getActiveObject() : nullptr;
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    if (!t || !t->castTo(LensFlareTemplate::ClassId)) return nullptr;
    // This cast is unchecked. It rests on the castTo test above and on templates of that class
    // creating LensFlare objects only.
    return static_cast<LensFlare*>(o)->getRenderer();
}

// Stands in for a null check in the handlers of flareObjectMembers, which call through
// activeFlareRenderer() directly.
bool hasFlareRenderer()
{
    return activeFlareRenderer() != nullptr;
}

// A sprite setter: the value, then the flare (or corona) index.
template <class T, T FlareSprite::*Field, FlareSprite* (LensFlareTemplate::*Pick)(i32)>
void spriteField(WorldCall& c)
{
    // The field and the picking method are template arguments, so one body serves size, rotation,
    // colour and fade factor for flares and coronas alike. Each instantiation is a plain function,
    // whose address can stand in the table as a handler.
    T value{};
    i32 index = 0;
    // Arguments are numbered from 1, and both must be read before anything is written. For
    // "ObjectTemplate.setFlareRot 0.5 2" value is 0.5 and index is 2, so the rotation of flare 2
    // becomes 0.5.
    if (!c.arg(1, value) || !c.arg(2, index)) return;
    // Pick answers null when the index has no record, and the call then changes nothing. Flares
    // and coronas are both indexed from 0, so the same index names different records depending on
    // Pick.
    if (FlareSprite* s = (activeFlareTemplate()->*Pick)(index)) s->*Field = value;
}

// Textures go through a template method and not through spriteField, because a record holds a
// counted texture reference beside the name and the two have to change together.
template <void (LensFlareTemplate::*Op)(const std::string&, i32)> void spriteTexture(WorldCall& c)
{
    std::string name;
    i32 index = 0;
    if (c.arg(1, name) && c.arg(2, index)) (activeFlareTemplate()->*Op)(name, index);
}

// Passes the number on as it was read; the range check and the rule that the first valid count
// wins belong to the template's setters.
template <void (LensFlareTemplate::*Op)(i32)> void templateCount(WorldCall& c)
{
    i32 n = 0;
    if (c.arg(1, n)) (activeFlareTemplate()->*Op)(n);
}

using Flare = LensFlareTemplate;

// The entries below name these handles as their first value. They have to stay above the tables,
// since objects of one source file that need run-time initialisation are set up in the order of
// their definition.
KV_CONSOLE_OBJECT(flareTemplateFront, fx::fxConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT(lensFlareFront, fx::fxConsoleMethods, "lensFlare", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT(skidMarkFront, fx::fxConsoleMethods, "skidMark", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT(particleDebugFront, fx::fxConsoleMethods, "Debug", io::ConsoleAccess::Full);
KV_CONSOLE_OBJECT(flareObjectFront, fx::fxConsoleMethods, "Object", io::ConsoleAccess::Full);

// Each entry gives the console object, the member name, its kind, the result type, the argument
// types, the guard and the handler. The argument list must agree with the handler: the first type
// listed is what it reads with arg(1), the second with arg(2).
const WorldMethod flareTemplateMembers[] = {
    {flareTemplateFront,
     "setFlareTexture",
     Kind::Method,
     "void",
     {"std::string", "int"},
     &hasFlareTemplate,
     &spriteTexture<&Flare::setFlareTexture>},
    {flareTemplateFront,
     "setFlareSize",
     Kind::Method,
     "void",
     {"Vec2", "int"},
     &hasFlareTemplate,
     &spriteField<Vec2, &FlareSprite::size, &Flare::flare>},
    {flareTemplateFront,
     "setFlareSize2",
     Kind::Method,
     "void",
     {"Vec2", "int"},
     &hasFlareTemplate,
     &spriteField<Vec2, &FlareSprite::size2, &Flare::flare>},
    {flareTemplateFront,
     "setFlareRot",
     Kind::Method,
     "void",
     {"float", "int"},
     &hasFlareTemplate,
     &spriteField<float, &FlareSprite::rotation, &Flare::flare>},
    {flareTemplateFront,
     "setFlareColor",
     Kind::Method,
     "void",
     {"Vec4", "int"},
     &hasFlareTemplate,
     &spriteField<Vec4, &FlareSprite::color, &Flare::flare>},
    {flareTemplateFront,
     "setFlareColor2",
     Kind::Method,
     "void",
     {"Vec4", "int"},
     &hasFlareTemplate,
     &spriteField<Vec4, &FlareSprite::color2, &Flare::flare>},
    {flareTemplateFront,
     "setFlareFadeAngleFactor",
     Kind::Method,
     "void",
     {"float", "int"},
     &hasFlareTemplate,
     &spriteField<float, &FlareSprite::fadeAngleFactor, &Flare::flare>},
    {flareTemplateFront,
     "setCoronaTexture",
     Kind::Method,
     "void",
     {"std::string", "int"},
     &hasFlareTemplate,
     &spriteTexture<&Flare::setCoronaTexture>},
    {flareTemplateFront,
     "setCoronaSize",
     Kind::Method,
     "void",
     {"Vec2", "int"},
     &hasFlareTemplate,
     &spriteField<Vec2, &FlareSprite::size, &Flare::corona>},
    {flareTemplateFront,
     "setCoronaSize2",
     Kind::Method,
     "void",
     {"Vec2", "int"},
     &hasFlareTemplate,
     &spriteField<Vec2, &FlareSprite::size2, &Flare::corona>},
    {flareTemplateFront,
     "setCoronaRot",
     Kind::Method,
     "void",
     {"float", "int"},
     &hasFlareTemplate,
     &spriteField<float, &FlareSprite::rotation, &Flare::corona>},
    {flareTemplateFront,
     "setCoronaColor",
     Kind::Method,
     "void",
     {"Vec4", "int"},
     &hasFlareTemplate,
     &spriteField<Vec4, &FlareSprite::color, &Flare::corona>},
    {flareTemplateFront,
     "setCoronaColor2",
     Kind::Method,
     "void",
     {"Vec4", "int"},
     &hasFlareTemplate,
     &spriteField<Vec4, &FlareSprite::color2, &Flare::corona>},
    {flareTemplateFront,
     "setCoronaFadeAngleFactor",
     Kind::Method,
     "void",
     {"float", "int"},
     &hasFlareTemplate,
     &spriteField<float, &FlareSprite::fadeAngleFactor, &Flare::corona>},
    {flareTemplateFront,
     "setLensFlareCount",
     Kind::Method,
     "void",
     {"int"},
     &hasFlareTemplate,
     &templateCount<&Flare::setLensFlareCount>},
    {flareTemplateFront,
     "setCoronaCount",
     Kind::Method,
     "void",
     {"int"},
     &hasFlareTemplate,
     &templateCount<&Flare::setCoronaCount>},
    {flareTemplateFront,
     "setIsSun",
     Kind::Method,
     "void",
     {"bool"},
     &hasFlareTemplate,
     [](WorldCall& c)
     {
         // The starting value only gives arg() somewhere to write. When the argument can't be read
         // the setter is skipped, so this false never reaches the template.
         bool on = false;
         if (c.arg(1, on)) activeFlareTemplate()->setIsSun(on);
     }},
    {flareTemplateFront,
     "getNumFlares",
     Kind::Method,
     "int",
     {},
     &hasFlareTemplate,
     [](WorldCall& c) { c.result(activeFlareTemplate()->getFlareCount()); }},
    {flareTemplateFront,
     "getNumCoronas",
     Kind::Method,
     "int",
     {},
     &hasFlareTemplate,
     [](WorldCall& c) { c.result(activeFlareTemplate()->getCoronaCount()); }},
    {flareTemplateFront,
     "getTotSprites",
     Kind::Method,
     "int",
     {},
     &hasFlareTemplate,
     [](WorldCall& c) { c.result(activeFlareTemplate()->getTotalSprites()); }},
    {flareTemplateFront,
     "initLensFlares",
     Kind::Method,
     "void",
     {},
     &hasFlareTemplate,
     [](WorldCall&) { activeFlareTemplate()->initLensFlares(); }},
    {flareTemplateFront,
     "flareScaleDistance",
     Kind::Property,
     "float",
     {"float"},
     &hasFlareTemplate,
     [](WorldCall& c)
     {
         // One handler serves both uses of a property: no arguments means a read, otherwise the
         // first argument is the new value. The result call yields void, so returning it answers
         // the read and leaves before the write part.
         if (c.count() == 0) return c.result(activeFlareTemplate()->getFlareScaleDistance());
         float v = 0.0f;
         if (c.arg(1, v)) activeFlareTemplate()->setFlareScaleDistance(v);
     }},
    {flareTemplateFront,
     "enable",
     Kind::Property,
     "bool",
     {"bool"},
     &hasFlareTemplate,
     [](WorldCall& c)
     {
         // This switch belongs to the active template alone; "lensFlare.enable" below is a
         // separate one, kept in the registry for the whole process.
         if (c.count() == 0) return c.result(activeFlareTemplate()->getEnabled());
         bool on = false;
         if (c.arg(1, on)) activeFlareTemplate()->setEnabled(on);
     }},
};

// The guard is null because the registry exists without any active template or object, so the
// handler has nothing to test first.
const WorldMethod lensFlareEnableMember(lensFlareFront, "enable", Kind::Property, "bool", {"bool"}, nullptr,
                                        [](WorldCall& c)
                                        {
                                            if (c.count() == 0)
                                                return c.result(lensFlareRegistry().getEnable());
                                            bool on = false;
                                            if (c.arg(1, on)) lensFlareRegistry().setEnable(on);
                                        });

// Joins a getter and setter pair of the settings into one property handler. T must match both
// signatures exactly, a const getter by value and a setter taking T by value, or the instantiation
// doesn't compile.
template <class T, T (SkidMarkSettings::*Get)() const, void (SkidMarkSettings::*Set)(T)>
void skidProperty(WorldCall& c)
{
    // The inner parentheses are needed: a function call binds tighter than the member-pointer
    // operator.
    if (c.count() == 0) return c.result((skidMarkSettings().*Get)());
    T value{};
    if (c.arg(1, value)) (skidMarkSettings().*Set)(value);
}

// The text members are write-only methods, so there is no read branch here as in skidProperty.
// Nothing is set when the name can't be read.
template <void (SkidMarkSettings::*Set)(const std::string&)> void skidText(WorldCall& c)
{
    std::string name;
    if (c.arg(1, name)) (skidMarkSettings().*Set)(name);
}

// The skid-mark settings are shared by the whole process and not tied to an active template or
// object, so these entries carry no guard.
const WorldMethod skidMarkMembers[] = {
    {skidMarkFront,
     "numSkidMarks",
     Kind::Property,
     "uint",
     {"uint"},
     nullptr,
     [](WorldCall& c)
     {
         // numSkidMarks() is a free function that returns a reference, read here and assigned
         // below. It has no getter and setter pair in SkidMarkSettings, so skidProperty can't
         // serve it.
         if (c.count() == 0) return c.result(numSkidMarks());
         u32 v = 0;
         if (c.arg(1, v)) numSkidMarks() = v;
     }},
    {skidMarkFront,
     "patchSize",
     Kind::Property,
     "float",
     {"float"},
     nullptr,
     &skidProperty<float, &SkidMarkSettings::getPatchSize, &SkidMarkSettings::setPatchSize>},
    {skidMarkFront,
     "numPatches",
     Kind::Property,
     "uint",
     {"uint"},
     nullptr,
     &skidProperty<u32, &SkidMarkSettings::getNumPatches, &SkidMarkSettings::setNumPatches>},
    {skidMarkFront,
     "showBump",
     Kind::Property,
     "bool",
     {"bool"},
     nullptr,
     &skidProperty<bool, &SkidMarkSettings::getShowBump, &SkidMarkSettings::setShowBump>},
    {skidMarkFront,
     "setTexture",
     Kind::Method,
     "void",
     {"std::string"},
     nullptr,
     &skidText<&SkidMarkSettings::setTexture>},
    {skidMarkFront,
     "setBumpTexture",
     Kind::Method,
     "void",
     {"std::string"},
     nullptr,
     &skidText<&SkidMarkSettings::setBumpTexture>},
    {skidMarkFront,
     "setMaterialSkidMarkExtraWidth",
     Kind::Method,
     "void",
     {"float", "float"},
     nullptr,
     [](WorldCall& c)
     {
         // The material number arrives as a float here, whereas setMaterialTrigLevels takes it as
         // an unsigned integer. That is why only this handler has to check and convert it.
         float material = 0.0f, width = 0.0f;
         if (!c.arg(1, material) || !c.arg(2, width)) return;
         // Converting a float outside the range of u32 is undefined in C++, so the bounds are
         // tested first; 4294967296 is 2 to the power 32, one past the largest u32. Writing the
         // test as a negated range also refuses NaN, for which both comparisons are false.
         if (!(material >= 0.0f && material < 4294967296.0f)) return; // no such material
         // Fractions are cut off towards zero, so 3.9 selects material 3.
         skidMarkSettings().setMaterialExtraWidth(u32(std::trunc(material)), width);
     }},
    {skidMarkFront,
     "setMaterialTrigLevels",
     Kind::Method,
     "void",
     {"uint", "float", "float", "float", "float"},
     nullptr,
     [](WorldCall& c)
     {
         u32 material = 0;
         float v[4] = {};
         if (!c.arg(1, material)) return;
         // Arguments 2 to 5 fill v[0] to v[3]. A bad one leaves before the setter is called, so a
         // material never receives only some of its four levels.
         for (int i = 0; i < 4; ++i)
             if (!c.arg(i + 2, v[i])) return;
         skidMarkSettings().setMaterialTrigLevels(material, v[0], v[1], v[2], v[3]);
     }},
    {skidMarkFront,
     "enable",
     Kind::Property,
     "bool",
     {"bool"},
     nullptr,
     [](WorldCall& c)
     {
         if (c.count() == 0) return c.result(skidMarkSettings().isEnabled());
         bool on = false;
         if (c.arg(1, on)) skidMarkSettings().setEnabled(on);
     }},
};

// The console speaks of enabling while the stored flag says disabled, so the value is negated both
// ways. Writing false calls setParticlesDisabled(true), and a later read turns that back into
// false. Dropping just one of the negations would make reads contradict writes.
const WorldMethod enableParticlesMember(particleDebugFront, "enableParticles", Kind::Property, "bool",
                                        {"bool"}, nullptr,
                                        [](WorldCall& c)
                                        {
                                            if (c.count() == 0) return c.result(!fx::getParticlesDisabled());
                                            bool on = false;
                                            if (c.arg(1, on)) fx::setParticlesDisabled(!on);
                                        });

// These members act on the renderer of the active object, not on its template, so two flares made
// from one template keep separate quad settings.
const WorldMethod flareObjectMembers[] = {
    {flareObjectFront,
     "occlusionQuadVisible",
     Kind::Property,
     "bool",
     {"bool"},
     &hasFlareRenderer,
     [](WorldCall& c)
     {
         if (c.count() == 0) return c.result(activeFlareRenderer()->isOcclusionQuadVisible());
         bool on = false;
         if (c.arg(1, on)) activeFlareRenderer()->setOcclusionQuadVisible(on);
     }},
    {flareObjectFront,
     "setOcclusionQuadWidthHeight",
     Kind::Method,
     "void",
     {"float", "float"},
     &hasFlareRenderer,
     [](WorldCall& c)
     {
         float w = 0.0f, h = 0.0f;
         // Both numbers must be read before the renderer is touched, so a bad height leaves the
         // width unchanged too.
         if (c.arg(1, w) && c.arg(2, h)) activeFlareRenderer()->setOcclusionQuadSize(w, h);
     }},
};
} // namespace
} // namespace vesk::tyr3::world
