/*
 * Turns shader names into script files, parses them and keeps the resulting shaders by full name.
 * A request that misses the map goes from loadShader to loadFile and the parser, which hands
 * finished shaders back through addShader, after which the map is searched again. The map owns one
 * reference to each shader, and loadedFiles decides whether a file may be parsed as a first load
 * or as a reload.
 */
#include "ENGINE/RendPCDX8/ShaderHandler.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "platform/win32/DebugOutput.h"

namespace vesk::tyr3::rend
{
namespace
{
// Larger script files are refused before anything is read.
constexpr u32 MaxShaderScriptBytes = 16u << 20;
} // namespace

// The parser's file reading lives with the handler, so that the parser itself needs no files.
bool ShaderScriptParser::parseFile(const std::string& path)
{
    // A ParserException from parseText is not caught here but passes on to loadFile, which reports
    // it.
    io::FileHandle file;
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return false;
    const u32 size = file.getSize();
    if (size == 0) return false;
    // Checked before the string is allocated, so an oversized file costs no memory.
    if (size > MaxShaderScriptBytes)
    {
        KV_LOG_ERROR << "Shader script " << path << " is too large (" << size << " bytes)";
        return false;
    }
    std::string text(size, '\0');
    if (file.read(text.data(), size) != size) return false;
    file.close();
    // The parser gets the path without its extension: A/B.rs is passed as A/B, the part of a
    // shader's name that stands before its block.
    parseText(text, stripFileExtension(path.c_str()));
    return true;
}

KV_REGISTER_CLASS(rendererClasses, ShaderHandler, CLSID_ShaderHandler,
                  "vesk.tyr3.rend.ShaderHandler.Standard");

// The file-change manager's watches hold references: it runs once they are gone.
ShaderHandler::~ShaderHandler()
{
    for (auto& [name, shader] : shaders)
        shader->release();
}

IBase* ShaderHandler::queryInterface(u32 id)
{
    // Both bases lead to IBase, so each answer is cast to a particular one. No reference is added
    // here.
    if (id == IBase::IID || id == IShaderHandler::IID) return static_cast<IShaderHandler*>(this);
    if (id == IID_IFileChangeListener) return static_cast<io::FileChangeClient*>(this);
    return nullptr;
}

IShader* ShaderHandler::loadShader(const std::string& name)
{
    const std::string key = slashPath(name);
    auto found = shaders.find(key);
    if (found == shaders.end())
    {
        // The last component names the block and the rest the file: "StandardMesh/tank/body" looks
        // in "StandardMesh/tank.rs". A name without a slash has no file and gives null.
        const size_t slash = key.rfind('/');
        if (slash == std::string::npos) return nullptr;
        // For a file that is already loaded this returns false, so asking for a block it does not
        // contain does not parse it again.
        if (!loadFile(key.substr(0, slash), false)) return nullptr;
        found = shaders.find(key);
        if (found == shaders.end()) return nullptr;
    }
    // This reference is the caller's; the map keeps its own.
    found->second->addRef();
    return found->second;
}

void ShaderHandler::unloadAll()
{
    for (auto& [name, shader] : shaders)
        shader->release();
    shaders.clear();
    loadedFiles.clear();
}

void ShaderHandler::onFileChanged(const std::string& path, u32)
{
    // Changes to a file that unloadAll has forgotten are ignored until it is loaded again.
    loadFile(path, true);
}

bool ShaderHandler::loadFile(const std::string& fileName, bool reload)
{
    std::string path = fileName;
    if (path.size() < 3 || !equalsNoCase(path.substr(path.size() - 3), ".rs")) path += ".rs";
    path = slashPath(path);
    if (PathFault fault = findRelativePathFault(path); fault != PathFault::None)
    {
        KV_LOG_ERROR << "Shader script " << path << " refused: " << pathFaultText(fault);
        return false;
    }
    // A first load needs the file to be absent from loadedFiles and a reload needs it present; the
    // other two cases stop here.
    if (loadedFiles.contains(path) != reload) return false;

    ShaderScriptParser parser(*this);
    try
    {
        if (!parser.parseFile(path)) return false;
    }
    catch (const ParserException& e)
    {
        std::string fullPath = path;
        if (io::FileManager* files = io::fileManager()) files->getFullPath(fullPath);
        platform::win32::outputDebugString(fullPath + "(" + std::to_string(e.getLine()) +
                                           "): Shader Error: " + e.getMessage() + "\n");
        // A failed first load is not entered in loadedFiles, so the next request parses again;
        // after a failed reload the map still holds the earlier shaders that were not replaced.
        return false;
    }
    if (!reload)
    {
        loadedFiles.insert(path);
        if (io::FileChangeManager* changes = io::fileChangeManager())
            changes->addWatch(static_cast<io::FileChangeClient*>(this), path, 0);
    }
    return true;
}

ISubShaderBuilder* ShaderHandler::findSubShaderBuilder(const std::string& name)
{
    IShaderManager* manager = getShaderManager();
    return manager ? manager->getSubShaderBuilder(name) : nullptr;
}

void ShaderHandler::addShader(const std::string& fullName, IShader* shader)
{
    IShader*& slot = shaders[fullName];
    // The map takes over the reference passed in and gives up that of the shader it replaces;
    // users of the old shader keep theirs.
    if (slot) slot->release();
    slot = shader;
}
} // namespace vesk::tyr3::rend
