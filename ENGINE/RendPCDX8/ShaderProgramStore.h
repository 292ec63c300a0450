// The renderer's vertex and pixel shader programs, by name.
//
// A program name P stands for the assembly source P.vs / P.ps and the compiled token file
// P.vso / P.pso beside it (or, when that cannot be written, in the per-user cache folder
// "user:/cache/"). When the source is newer than the compiled file (or the compiled file is
// missing or damaged) the source is assembled in-process and the compiled file written
// again; otherwise the compiled file is read. Programs are shared by name and rebuilt on the
// device when their source changes (through the file-change manager); a rebuild that
// fails keeps the running program.
//
//   IVertexShaderProgram* p = renderer->createVertexShader("Shaders/Sprite", {0x142});
//   rend::setVertexShader(p); ... p->release();
#pragma once

#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/ResourceNames.h"
#include "io/FileChangeManager.h"

#include <map>
#include <string>
#include <vector>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::rend
{
class IRenderer;
class ShaderProgramStore;

class VertexShaderProgram final : public RefCounted<IVertexShaderProgram>
{
public:
    VertexShaderProgram(ShaderProgramStore* store, u32 handle, std::vector<u32> function,
                        std::vector<u32> declaration);

    IBase* queryInterface(u32 id) override;
    u32 release() override;
    u32* getHandlePointer() override { return &handle; }
    // Distinct constant registers the function reads (0 for a declaration-only program).
    u32 getConstantCount() override { return constantCount; }

    u32 getHandle() const { return handle; }
    const std::vector<u32>& getFunction() const { return function; }
    const std::vector<u32>& getDeclaration() const { return declaration; }
    // Takes a rebuilt device shader.
    void replace(u32 newHandle, std::vector<u32> newFunction);
    void detachStore() { store = nullptr; }

private:
    ShaderProgramStore* store;
    u32 handle;
    std::vector<u32> function;
    std::vector<u32> declaration;
    u32 constantCount = 0;
};

class PixelShaderProgram final : public RefCounted<IPixelShaderProgram>
{
public:
    PixelShaderProgram(ShaderProgramStore* store, u32 handle, std::vector<u32> function);

    IBase* queryInterface(u32 id) override;
    u32 release() override;
    u32 getHandle() override { return handle; }

    const std::vector<u32>& getFunction() const { return function; }
    void replace(u32 newHandle, std::vector<u32> newFunction);
    void detachStore() { store = nullptr; }

private:
    ShaderProgramStore* store;
    u32 handle;
    std::vector<u32> function;
};

class ShaderProgramStore final : public RefCounted<io::FileChangeClient>
{
public:
    // Kinds of program file.
    enum Kind : u32
    {
        PixelKind = 0,
        VertexKind = 1,
    };

    // Takes the renderer's device (one reference), or none when it has no device.
    explicit ShaderProgramStore(IRenderer* renderer);

    IBase* queryInterface(u32 id) override;

    // A new reference, or null when the program's files are missing or do not build.
    VertexShaderProgram* createVertexShader(const std::string& name, const std::vector<u32>& vertexFormats);
    PixelShaderProgram* createPixelShader(const std::string& name);

    // A watched source was rewritten: the program of that name is rebuilt.
    void onFileChanged(const std::string& path, u32 cookie) override;

    // Called by the programs when their last reference goes.
    void releaseVertexShader(VertexShaderProgram* program);
    void releasePixelShader(PixelShaderProgram* program);

    // The renderer is going away: programs keep living without a store or device shader,
    // the watches and the device are let go.
    void shutdown();

    // The declaration tokens for one stream format word per stream, stream 0 first.
    static std::vector<u32> buildDeclaration(const std::vector<u32>& vertexFormats);
    // The function tokens of a program: the compiled file, or the source assembled (and the
    // compiled file written again) when the source is newer. False when neither gives one.
    bool loadFunction(const std::string& name, Kind kind, std::vector<u32>& function);

private:
    ~ShaderProgramStore() override;
    bool createVertexShaderHandle(const std::string& name, const std::vector<u32>& declaration, u32& handle,
                                  std::vector<u32>& function);
    bool assemble(const std::string& name, Kind kind, std::vector<u32>& function);
    bool readCompiled(const std::string& path, Kind kind, std::vector<u32>& function);
    // False when the file could not be written whole (nothing is left of it then).
    bool writeCompiled(const std::string& path, const std::vector<u32>& tokens);
    void reloadVertexShader(const std::string& name);
    void reloadPixelShader(const std::string& name);

    IRenderer* renderer;
    platform::d3d8::Device* device = nullptr;
    std::map<std::string, VertexShaderProgram*, ResourceNameLess> vertexPrograms;
    // Declaration-only programs: not shared by name, but let go of at shutdown all the same.
    std::vector<VertexShaderProgram*> unnamedVertexPrograms;
    std::map<std::string, PixelShaderProgram*, ResourceNameLess> pixelPrograms;
};
} // namespace vesk::tyr3::rend
