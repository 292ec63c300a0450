/*
 * Appends to a class list the id, name and creation function of the shader manager and of the
 * shader handler, one entry each.
 */
#include "ENGINE/RendPCDX8/ShaderHandler.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/TextureModule.h"

namespace vesk::tyr3::rend
{
void addShaderClasses(std::vector<ClassListEntry>& list)
{
    list.push_back(
        {CLSID_ShaderManager, "vesk.tyr3.rend.ShaderManager.Standard", &createClass<ShaderManager>});
    list.push_back(
        {CLSID_ShaderHandler, "vesk.tyr3.rend.ShaderHandler.Standard", &createClass<ShaderHandler>});
}
} // namespace vesk::tyr3::rend
