/*
 * Publishes the renderer's classes and singletons to the class registry and gives the rest of the
 * program access to them. The singleton list carries the addresses of four file-level variables,
 * and the getters read those same variables, so they answer null until a variable has been filled.
 * The null-device switch must be set before the singleton list is taken, and init enters the
 * console members.
 */
#include "ENGINE/RendPCDX8/RendererModule.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererConsoleTypes.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "ENGINE/RendPCDX8/TextureModule.h"

namespace vesk::tyr3::rend
{
KV_MODULE_CLASS_LIST(rendererClasses)

namespace
{
IBase* rendererInstance = nullptr;
IBase* renderViewInstance = nullptr;
IBase* textureManagerInstance = nullptr;
IBase* shaderManagerInstance = nullptr;
bool nullDevice = false;
BoolQuery allowAllRefreshRatesQuery = nullptr;

class RendererModuleObject final : public RefCounted<ClassModule>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == IID_ModuleBase || id == ClassModule::IID ? this : nullptr;
    }

    // Appends to the caller's list and leaves existing entries alone. The statically collected
    // classes come first, then the texture classes.
    void getClassList(std::vector<ClassListEntry>& list) override
    {
        const std::vector<ClassListEntry>& classes = rendererClasses().classes;
        list.insert(list.end(), classes.begin(), classes.end());
        addTextureClasses(list);
    }

    void getSingletonList(std::vector<SingletonListEntry>& list) override
    {
        // Either class goes under the same name, variable and interface id, so callers of
        // getRenderer need not know which was chosen. A later setNullDevice does not alter a list
        // already taken.
        list.push_back({"Renderer", &rendererInstance, IID_IRenderer,
                        nullDevice ? CLSID_NullDevice : CLSID_PCDX8Renderer});
        list.push_back({"RenderView", &renderViewInstance, IID_IRenderView, CLSID_RenderView});
        list.push_back(
            {"TextureManager", &textureManagerInstance, ITextureManager::IID, CLSID_TextureManager});
        list.push_back({"ShaderManager", &shaderManagerInstance, IShaderManager::IID, CLSID_ShaderManager});
    }

    // A repeated init returns the result of the first registration.
    bool init() override { return registerRendererConsoleMethods(); }
    bool shutdown() override { return true; }
};
} // namespace

ClassModule* rendererModule()
{
    static ClassModule* module = new RendererModuleObject;
    return module;
}

void setNullDevice(bool on)
{
    nullDevice = on;
}

bool getNullDevice()
{
    return nullDevice;
}

// Returns a reference to the pointer itself: an assignment through it changes what getRenderer
// sees from then on.
IBase*& rendererSingletonVariable()
{
    return rendererInstance;
}

IRenderer* getRenderer()
{
    return interfaceCast<IRenderer>(rendererInstance);
}

IRenderView* getMainRenderView()
{
    return interfaceCast<IRenderView>(renderViewInstance);
}

IBase*& textureManagerSingletonVariable()
{
    return textureManagerInstance;
}

IBase*& shaderManagerSingletonVariable()
{
    return shaderManagerInstance;
}

ITextureManager* getTextureManager()
{
    return interfaceCast<ITextureManager>(textureManagerInstance);
}

IShaderManager* getShaderManager()
{
    return interfaceCast<IShaderManager>(shaderManagerInstance);
}

// Null when there is no shader manager; otherwise the builder found under "PatchTerrain" is asked
// for the patch interface.
IPatchSubShaderBuilder* getPatchTerrainBuilder()
{
    IShaderManager* shaders = getShaderManager();
    return shaders ? queryInterfaceAs<IPatchSubShaderBuilder>(shaders->getSubShaderBuilder("PatchTerrain"))
                   : nullptr;
}

void setAllowAllRefreshRatesQuery(BoolQuery query)
{
    allowAllRefreshRatesQuery = query;
}

bool getAllowAllRefreshRates()
{
    // The null test comes first, so an unset query reads as false. The query is called each time,
    // so a changed setting is seen at the next call.
    return allowAllRefreshRatesQuery && allowAllRefreshRatesQuery();
}
} // namespace vesk::tyr3::rend
