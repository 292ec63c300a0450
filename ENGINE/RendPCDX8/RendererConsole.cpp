// The console objects of the renderer module: `renderer`, `textureList`, `TextureManager`
// and `ShaderManager`. Every member forwards to the renderer or its managers; the members of
// an object are active only while its singleton exists.
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererConsoleTypes.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/ConsoleTypes.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

#include <sstream>

namespace vesk::tyr3::rend
{
// Collects the console members of the renderer module in one list and hands that list to the
// console registry on the first registerRendererConsoleMethods call. A forwarding member fetches
// its singleton anew at each call and repeats the presence test that its active hook makes, so
// without the singleton a setter does nothing and a getter returns a fixed fallback. The shader
// parameter members carry no hook and log an error instead. Filter and texture arguments arrive as
// text, are turned into objects by the read functions near the top, and bring a reference that the
// receiving member releases.
KV_CONSOLE_METHOD_LIST(rendererMethodList)

namespace
{
using io::ConsoleAccess::EndUser;
using io::ConsoleAccess::Full;

// Serves both as the active hook and as the guard inside the lambdas. The singleton is looked up
// again each time, so a renderer created or removed later is noticed without registering the
// members again.
bool hasRenderer()
{
    return getRenderer() != nullptr;
}
bool hasTextureList()
{
    return false; // no renderer of this program supplies a texture list
}
bool hasTextureManager()
{
    return getTextureManager() != nullptr;
}
bool hasShaderManager()
{
    return getShaderManager() != nullptr;
}

// ---- "IScaleFilter*" and "ITexture*" arguments ----

bool readScaleFilter(const std::string& text, IScaleFilter*& filter)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    // The word is only the last part of the class name: " Box 2" asks for
    // "vesk.tyr3.rend.ScaleFilter.Box", because extraction skips leading blanks and stops at the
    // next one. The reference to the new object passes to the caller.
    filter = interfaceCast<IScaleFilter>(
        classRegistry().createInstanceByName("vesk.tyr3.rend.ScaleFilter." + word, IScaleFilter::IID));
    return true; // no such class: no filter
}
// A filter has no text form, so a result of this type prints as empty text whether or not a filter
// is set.
void writeScaleFilter(IScaleFilter* const&, std::string& text)
{
    text.clear();
}
bool readTexture(const std::string& text, ITexture*& texture)
{
    std::istringstream in(text);
    std::string name;
    in >> name;
    ITextureManager* manager = getTextureManager();
    // The name is tested as well as the manager, so blank text never reaches getTexture.
    texture = manager && !name.empty() ? manager->getTexture(name) : nullptr;
    // Reading succeeds even without a texture: the member then receives a null pointer instead of
    // a failed argument, and has to test for it before releasing.
    return true;
}
void writeTexture(ITexture* const&, std::string& text)
{
    text.clear();
}

// Ties the two type names to their read and write functions during static initialisation. The
// members below that state a pointer type use these same spellings.
const bool pointerTypesRegistered = []
{
    io::registerConsoleType<IScaleFilter*, &readScaleFilter, &writeScaleFilter>("IScaleFilter*");
    io::registerConsoleType<ITexture*, &readTexture, &writeTexture>("ITexture*");
    return true;
}();

// ---- renderer ----

KV_CONSOLE_OBJECT(rendererObject, rendererMethodList, "Renderer", Full);

// The fallback 0 is none of the named behaviours 1 to 4, so it prints as empty text. A word that
// names no behaviour fails to read and gives the setter no new mode.
KV_CONSOLE_PROPERTY(
    rendererObject, "deviceBehaviour",
    [] { return hasRenderer() ? getRenderer()->getDeviceBehaviour() : DeviceBehaviourMode(0); },
    [](DeviceBehaviourMode mode)
    {
        if (hasRenderer()) getRenderer()->setDeviceBehaviour(mode);
    },
    {.active = &hasRenderer, .returnType = "DeviceBehaviourMode"});
KV_CONSOLE_METHOD(rendererObject, "enableCenteredMultiSampling",
                  [](bool on)
                  {
                      if (hasRenderer()) getRenderer()->enableCenteredMultiSampling(on);
                  },
                  {.active = &hasRenderer});
KV_CONSOLE_METHOD(rendererObject, "isMultiSamplingCentered",
                  [] { return hasRenderer() && getRenderer()->isMultiSamplingCentered(); },
                  {.active = &hasRenderer});
// Without a renderer this reads MSMNone (1). A word that names no mode still reads successfully,
// as MSMUnknown (65536), and the setter passes that value on to the renderer.
KV_CONSOLE_PROPERTY(
    rendererObject, "multiSampleMode",
    [] { return hasRenderer() ? getRenderer()->getMultiSampleMode() : MSMNone; },
    [](MultiSampleMode mode)
    {
        if (hasRenderer()) getRenderer()->setMultiSampleMode(mode);
    },
    {.active = &hasRenderer, .returnType = "MultiSampleMode"});
// Shares its enum and text reader with multiSampleMode, though the prefilter values start at 2048,
// above the sampling modes. The fallback is therefore MSMPrefilterDefault and not MSMNone.
KV_CONSOLE_PROPERTY(
    rendererObject, "multiSamplePrefilter",
    [] { return hasRenderer() ? getRenderer()->getMultiSamplePrefilter() : MSMPrefilterDefault; },
    [](MultiSampleMode mode)
    {
        if (hasRenderer()) getRenderer()->setMultiSamplePrefilter(mode);
    },
    {.active = &hasRenderer, .returnType = "MultiSampleMode"});
// A result of 0 can mean that there is no renderer. The unsigned literal keeps both branches u32,
// the type the setter takes.
KV_CONSOLE_PROPERTY(
    rendererObject, "numBackbuffers", [] { return hasRenderer() ? getRenderer()->getNumBackbuffers() : 0u; },
    [](u32 count)
    {
        if (hasRenderer()) getRenderer()->setNumBackbuffers(count);
    },
    {.active = &hasRenderer});
// The && yields a plain bool, so false stands for a missing renderer as well as for a setting that
// is off.
KV_CONSOLE_PROPERTY(
    rendererObject, "hWProgramableTransformEnabled",
    [] { return hasRenderer() && getRenderer()->getHWProgramableTransformEnabled(); },
    [](bool on)
    {
        if (hasRenderer()) getRenderer()->setHWProgramableTransformEnabled(on);
    },
    {.active = &hasRenderer});
// The three LOD properties pass their float through without scaling or clamping, and read 0 when
// there is no renderer.
KV_CONSOLE_PROPERTY(
    rendererObject, "globalLodPercent",
    [] { return hasRenderer() ? getRenderer()->getGlobalLodPercent() : 0.0f; },
    [](float value)
    {
        if (hasRenderer()) getRenderer()->setGlobalLodPercent(value);
    },
    {.active = &hasRenderer});
KV_CONSOLE_PROPERTY(
    rendererObject, "globalLodRadius",
    [] { return hasRenderer() ? getRenderer()->getGlobalLodRadius() : 0.0f; },
    [](float value)
    {
        if (hasRenderer()) getRenderer()->setGlobalLodRadius(value);
    },
    {.active = &hasRenderer});
KV_CONSOLE_PROPERTY(
    rendererObject, "globalLodRadiusScaleFactor",
    [] { return hasRenderer() ? getRenderer()->getGlobalLodRadiusScaleFactor() : 0.0f; },
    [](float value)
    {
        if (hasRenderer()) getRenderer()->setGlobalLodRadiusScaleFactor(value);
    },
    {.active = &hasRenderer});
// Whether a cluster is open is not tracked here; this call and endGlobalCluster, which takes no
// name, reach the renderer in the order the script makes them.
KV_CONSOLE_METHOD(rendererObject, "beginGlobalCluster",
                  [](const std::string& name)
                  {
                      if (hasRenderer()) getRenderer()->beginGlobalCluster(name);
                  },
                  {.active = &hasRenderer});
KV_CONSOLE_METHOD(rendererObject, "endGlobalCluster",
                  []
                  {
                      if (hasRenderer()) getRenderer()->endGlobalCluster();
                  },
                  {.active = &hasRenderer});
KV_CONSOLE_PROPERTY(
    rendererObject, "drawEnable", [] { return hasRenderer() && getRenderer()->getDrawEnable(); },
    [](bool on)
    {
        if (hasRenderer()) getRenderer()->setDrawEnable(on);
    },
    {.active = &hasRenderer});

// Same console name as rendererObject, but with EndUser access. The object named in a member's
// macro decides which of the two access levels it gets, so check it when adding or moving a
// member.
KV_CONSOLE_OBJECT(rendererEndUserObject, rendererMethodList, "Renderer", EndUser);

// Both flags go through unchanged. getVSyncEnabled answers with a single bool, so the second flag
// cannot be read back on its own.
KV_CONSOLE_METHOD(rendererEndUserObject, "setVSyncEnabled",
                  [](bool on, bool second)
                  {
                      if (hasRenderer()) getRenderer()->setVSyncEnabled(on, second);
                  },
                  {.active = &hasRenderer});
KV_CONSOLE_METHOD(rendererEndUserObject, "getVSyncEnabled",
                  [] { return hasRenderer() && getRenderer()->getVSyncEnabled(); }, {.active = &hasRenderer});

// ---- textureList (never active) ----

KV_CONSOLE_OBJECT(textureListObject, rendererMethodList, "textureList", Full);

// With a hook that always answers false, the empty bodies only hold the place of the names and
// argument lists. Letting hasTextureList answer true would expose commands that do nothing.
KV_CONSOLE_METHOD(textureListObject, "print", [](const std::string&) {}, {.active = &hasTextureList});
KV_CONSOLE_METHOD(textureListObject, "skipMipmap", [](const std::string&, u32, u32) {},
                  {.active = &hasTextureList});
KV_CONSOLE_METHOD(textureListObject, "printNames", [] {}, {.active = &hasTextureList});
KV_CONSOLE_METHOD(textureListObject, "printLoaded", [] {}, {.active = &hasTextureList});

// ---- TextureManager ----

KV_CONSOLE_OBJECT(textureManagerObject, rendererMethodList, "TextureManager", Full);

// The getter returns a std::string by value, so the console works on a copy and not on the
// manager's own path.
KV_CONSOLE_PROPERTY(
    textureManagerObject, "alternativePath",
    [] { return hasTextureManager() ? getTextureManager()->getAlternativePath() : std::string(); },
    [](std::string path)
    {
        if (hasTextureManager()) getTextureManager()->setAlternativePath(path);
    },
    {.active = &hasTextureManager});
KV_CONSOLE_PROPERTY(
    textureManagerObject, "skipMipmaps",
    [] { return hasTextureManager() ? getTextureManager()->getSkipMipmaps() : 0u; },
    [](u32 count)
    {
        if (hasTextureManager()) getTextureManager()->setSkipMipmaps(count);
    },
    {.active = &hasTextureManager});
KV_CONSOLE_PROPERTY(
    textureManagerObject, "mipmaps", [] { return hasTextureManager() && getTextureManager()->getMipmaps(); },
    [](bool on)
    {
        if (hasTextureManager()) getTextureManager()->setMipmaps(on);
    },
    {.active = &hasTextureManager});
KV_CONSOLE_PROPERTY(
    textureManagerObject, "mipmapFilter",
    []
    {
        return hasTextureManager() ? getTextureManager()->getMipmapFilter()
                                   : static_cast<IScaleFilter*>(nullptr);
    },
    [](IScaleFilter* filter)
    {
        if (hasTextureManager()) getTextureManager()->setMipmapFilter(filter);
        // Stands outside the manager test so that the reference is dropped even when there was no
        // manager to take the filter. It has to follow setMipmapFilter, and a manager that keeps
        // the filter needs a reference of its own.
        if (filter) filter->release(); // the argument's creation reference
    },
    {.active = &hasTextureManager, .returnType = "IScaleFilter*"});
KV_CONSOLE_METHOD(textureManagerObject, "unload",
                  [](const std::string& name)
                  {
                      if (hasTextureManager()) getTextureManager()->unload(name);
                  },
                  {.active = &hasTextureManager});
KV_CONSOLE_METHOD(textureManagerObject, "unloadAll",
                  []
                  {
                      if (hasTextureManager()) getTextureManager()->unloadAll();
                  },
                  {.active = &hasTextureManager});
// False covers two cases: there is no manager, or the manager's own reload answered false.
KV_CONSOLE_METHOD(textureManagerObject, "reload",
                  [](const std::string& name)
                  { return hasTextureManager() && getTextureManager()->reload(name); },
                  {.active = &hasTextureManager});
KV_CONSOLE_METHOD(textureManagerObject, "reloadAll",
                  []
                  {
                      if (hasTextureManager()) getTextureManager()->reloadAll();
                  },
                  {.active = &hasTextureManager});

// ---- ShaderManager ----

KV_CONSOLE_OBJECT(shaderManagerObject, rendererMethodList, "ShaderManager", Full);
// A second object under the same console name holds the parameter members. They are declared
// without an active hook, so their bodies can run while no manager exists and must do their own
// check through shaderManagerFor.
KV_CONSOLE_OBJECT_AS_NAMED(shaderParamObject, rendererMethodList, "ShaderManager", Full);

// The free parameter members need the manager; without it they refuse with a log line.
IShaderManager* shaderManagerFor(const char* member)
{
    // Fetched once and returned, so the caller uses the same pointer that was tested. The member
    // name serves only the log text, as in "ShaderManager.setFloatParam: there is no shader
    // manager".
    IShaderManager* manager = getShaderManager();
    if (!manager) KV_LOG_ERROR << "ShaderManager." << member << ": there is no shader manager";
    return manager;
}

KV_CONSOLE_METHOD(shaderManagerObject, "unloadAll",
                  []
                  {
                      if (hasShaderManager()) getShaderManager()->unloadAll();
                  },
                  {.active = &hasShaderManager});
// Works in two steps: getParamIndex turns the name into an index, and the value is stored by that
// index. The index is looked up at each call and not kept, so it cannot outlive the manager that
// gave it.
KV_CONSOLE_METHOD(shaderParamObject, "setVectorParam",
                  [](const std::string& name, Vec4 value)
                  {
                      if (IShaderManager* m = shaderManagerFor("setVectorParam"))
                          m->setParamVector(m->getParamIndex(name), value);
                  });
// The vector is copied out through the pointer, so the result does not follow later changes of the
// parameter.
KV_CONSOLE_METHOD(shaderParamObject, "getVectorParam",
                  [](const std::string& name)
                  {
                      IShaderManager* m = shaderManagerFor("getVectorParam");
                      return m ? *m->getParamVector(m->getParamIndex(name)) : Vec4();
                  });
KV_CONSOLE_METHOD(shaderParamObject, "setFloatParam",
                  [](const std::string& name, float value)
                  {
                      if (IShaderManager* m = shaderManagerFor("setFloatParam"))
                          m->setParamFloat(m->getParamIndex(name), value);
                  });
// Returns 0 without a manager, which a parameter may also hold; only the log line tells the two
// apart. The same goes for getIntegerParam.
KV_CONSOLE_METHOD(shaderParamObject, "getFloatParam",
                  [](const std::string& name)
                  {
                      IShaderManager* m = shaderManagerFor("getFloatParam");
                      return m ? m->getParamFloat(m->getParamIndex(name)) : 0.0f;
                  });
KV_CONSOLE_METHOD(shaderParamObject, "setIntegerParam",
                  [](const std::string& name, i32 value)
                  {
                      if (IShaderManager* m = shaderManagerFor("setIntegerParam"))
                          m->setParamInteger(m->getParamIndex(name), value);
                  });
KV_CONSOLE_METHOD(shaderParamObject, "getIntegerParam",
                  [](const std::string& name)
                  {
                      IShaderManager* m = shaderManagerFor("getIntegerParam");
                      return m ? m->getParamInteger(m->getParamIndex(name)) : 0;
                  });
KV_CONSOLE_METHOD(shaderParamObject, "setTextureParam",
                  [](const std::string& name, ITexture* texture)
                  {
                      if (IShaderManager* m = shaderManagerFor("setTextureParam"))
                          m->setParamTexture(m->getParamIndex(name), texture);
                      // Runs after the parameter is stored, and also when the manager is missing,
                      // since the argument was fetched before this body began. Inside the if
                      // above, each refused call would leave one reference behind.
                      if (texture) texture->release(); // the argument's reference from the texture manager
                  },
                  {.argumentTypes = {nullptr, "ITexture*"}});
// True means that the shader is off. Without a manager the property reads false, the same as for a
// shader left on.
KV_CONSOLE_PROPERTY(
    shaderManagerObject, "disableStandardMeshShader",
    [] { return hasShaderManager() && getShaderManager()->isStandardMeshShaderDisabled(); },
    [](bool on)
    {
        if (hasShaderManager()) getShaderManager()->setStandardMeshShaderDisabled(on);
    },
    {.active = &hasShaderManager});
// The vector is unpacked into three floats: (1, 0.5, 0) arrives as the arguments 1, 0.5 and 0.
KV_CONSOLE_METHOD(shaderManagerObject, "setDefaultShaderSolidColor",
                  [](Vec3 color)
                  {
                      if (hasShaderManager())
                          getShaderManager()->setDefaultShaderSolidColor(color.x, color.y, color.z);
                  },
                  {.active = &hasShaderManager});
} // namespace

// Gives the list itself and not a copy, so a change made through the reference before the first
// registration affects what is registered.
std::vector<io::ConsoleMethod*>& rendererConsoleMethods()
{
    return rendererMethodList();
}

bool registerRendererConsoleMethods()
{
    // The body runs once and later calls return the stored result. If the registry answers false,
    // that answer is kept and registration is not tried again.
    static const bool registered = []
    {
        // The value types are entered before the methods whose arguments and results name them.
        // This is harmless if start-up has already done it.
        registerRendererConsoleTypes();
        (void)pointerTypesRegistered;
        return io::consoleRegistry().registerMethods(rendererMethodList());
    }();
    return registered;
}
} // namespace vesk::tyr3::rend
