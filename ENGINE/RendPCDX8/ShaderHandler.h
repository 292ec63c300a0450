// ShaderHandler: the standard shader handler ("vesk.tyr3.rend.ShaderHandler.Standard").
//
// It loads shaders from shader script files: the shader A/B/C is the block C of the file
// A/B.rs. A file is parsed at the first request for one of its shaders and watched through
// the file-change manager; a rewritten file is parsed again and its blocks replace the
// shaders of the same names. A file that does not parse reports
// "<full path>(<line>): Shader Error: <message>" on the debugger output and is tried again
// at the next request.
#pragma once

#include "ENGINE/RendPCDX8/ResourceNames.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "ENGINE/RendPCDX8/ShaderScriptParser.h"
#include "io/FileChangeManager.h"

#include <map>
#include <set>
#include <string>

namespace vesk::tyr3::rend
{
class ShaderHandler final : public RefCounted<IShaderHandler, io::FileChangeClient>, public ShaderScriptSink
{
public:
    ShaderHandler() = default;

    IBase* queryInterface(u32 id) override;

    IShader* loadShader(const std::string& name) override;
    void touchShader(const std::string&) override {}
    void unloadAll() override;
    std::string getPrefix() override { return {}; }

    void onFileChanged(const std::string& path, u32 cookie) override;

    // Parses the file ("name" or "name.rs"); reload parses only a file loaded before, a
    // first load only a file not loaded yet.
    bool loadFile(const std::string& fileName, bool reload);

    // ShaderScriptSink: the shader manager's builders; finished shaders go to the map.
    ISubShaderBuilder* findSubShaderBuilder(const std::string& name) override;
    void addShader(const std::string& fullName, IShader* shader) override;

private:
    ~ShaderHandler() override;

    std::map<std::string, IShader*, ResourceNameLess> shaders;
    std::set<std::string, ResourceNameLess> loadedFiles;
};
} // namespace vesk::tyr3::rend
