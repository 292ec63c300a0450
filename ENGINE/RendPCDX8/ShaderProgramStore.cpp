/*
 * Turns program names into Direct3D 8 vertex and pixel shaders and shares one program object
 * between callers of the same name. A create call looks in the name map first, then loads tokens
 * from a compiled file or assembles the source, makes the device shader and registers the program
 * with a watch on its source. The maps hold bare pointers without a reference, so a program's last
 * release calls back into the store to delete the device shader and drop the entry. A reported
 * file change swaps a new handle into the living program. Shutdown cuts the programs' links to the
 * store, then gives up the device.
 */
#include "ENGINE/RendPCDX8/ShaderProgramStore.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/ShaderAssembler.h"
#include "platform/d3d8/ShaderTokens.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <bitset>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// Both extension tables are indexed by Kind, so pixel (0) must stay before vertex (1).
const char* const compiledExtension[2] = {".pso", ".vso"};
const char* const sourceExtension[2] = {".ps", ".vs"};
// Where compiled programs go: the install keeps only what it ships.
const char* const userCacheFolder = "user:/cache/";
// Larger program files are refused unread (a 1.x function is a few hundred words).
constexpr u32 MaxProgramFileBytes = 1u << 20;
constexpr u32 SoftwareProcessingUsage = 0x10;
constexpr u32 HardwareVertexShaderConstants = 96;

// One declaration register per format bit, in the order the tokens are appended.
struct FormatRegister
{
    // A bit position, not a mask: the test shifts 1 by it.
    u32 bit;
    u32 reg;
    u32 type;
};
// Row order decides token order, and it isn't bit order: bit 29 comes before bit 4. Rows with the
// same register are alternative sizes of one input. Bits without a row, such as 1 or 3, add no
// token.
constexpr FormatRegister formatRegisters[] = {
    {0, 0, d3d::DeclFloat3},   {2, 0, d3d::DeclFloat4},   {21, 1, d3d::DeclFloat1},
    {22, 1, d3d::DeclFloat2},  {23, 1, d3d::DeclFloat3},  {24, 1, d3d::DeclFloat4},
    {29, 13, d3d::DeclColor},  {4, 3, d3d::DeclFloat3},   {6, 5, d3d::DeclColor},
    {8, 6, d3d::DeclColor},    {9, 7, d3d::DeclFloat1},   {10, 7, d3d::DeclFloat2},
    {11, 7, d3d::DeclFloat3},  {25, 7, d3d::DeclFloat4},  {12, 8, d3d::DeclFloat1},
    {13, 8, d3d::DeclFloat2},  {14, 8, d3d::DeclFloat3},  {26, 8, d3d::DeclFloat4},
    {15, 9, d3d::DeclFloat1},  {16, 9, d3d::DeclFloat2},  {17, 9, d3d::DeclFloat3},
    {27, 9, d3d::DeclFloat4},  {18, 10, d3d::DeclFloat1}, {19, 10, d3d::DeclFloat2},
    {20, 10, d3d::DeclFloat3}, {28, 10, d3d::DeclFloat4},
};

// Distinct constant registers read by a vertex function (a damaged stream counts what it could).
u32 countProgramConstants(const std::vector<u32>& function)
{
    // A bitset counts a register once however often it is read: a function reading c4 twice and c5
    // once gives 2.
    std::bitset<256> used;
    // Word 0 is the version token, so the walk starts behind it. An empty function never enters
    // the loop and counts 0.
    size_t i = 1;
    while (i < function.size())
    {
        const u32 word = function[i++];
        const u32 opcode = word & 0xFFFF;
        if (opcode == d3d::OpEnd) break;
        if (opcode == d3d::OpComment)
        {
            // Bits 16 to 30 of a comment token hold its length in words. They are skipped, as text
            // could look like opcodes.
            i += (word >> 16) & 0x7FFF;
            continue;
        }
        u32 destinations = 0, sources = 0;
        // Without a known shape the instruction's length is unknown too, so the walk can't find
        // the next opcode and stops with the count so far.
        if (!d3d::shaderOpcodeShape(opcode, &destinations, &sources)) break;
        if (opcode == d3d::OpDef)
        {
            // A def writes its constant instead of reading it, and its operands are raw float
            // values that must not be taken for register tokens.
            i += destinations + sources;
            continue;
        }
        // Destinations come first, so only operands from index "destinations" on are reads. The
        // second bound ends the walk when the stream is cut inside an instruction.
        for (u32 k = 0; k < destinations + sources && i < function.size(); ++k, ++i)
            if (k >= destinations && d3d::paramType(function[i]) == d3d::RegConst)
                used.set(d3d::paramRegister(function[i]) & 0xFF);
    }
    return u32(used.count());
}
} // namespace

// ---- programs ----

VertexShaderProgram::VertexShaderProgram(ShaderProgramStore* store, u32 handle, std::vector<u32> function,
                                         std::vector<u32> declaration)
    : store(store), handle(handle), function(std::move(function)), declaration(std::move(declaration))
{
    // The parameter of the same name has already been moved from, so the member must be read
    // through "this".
    constantCount = countProgramConstants(this->function);
}

IBase* VertexShaderProgram::queryInterface(u32 id)
{
    // The base interface ids are answered as well as the program's own. No reference is added for
    // the caller here.
    const bool answers = id == IBase::IID || id == IID_IShaderProgram || id == IID_IVertexShaderProgramBase ||
                         id == IVertexShaderProgram::IID;
    return answers ? this : nullptr;
}

u32 VertexShaderProgram::release()
{
    // The store needs the handle and the pointer, so it is told while the last reference still
    // stands. After shutdown the store is null and the device shader is already deleted.
    if (getRefCount() == 1 && store) store->releaseVertexShader(this);
    return RefCounted<IVertexShaderProgram>::release();
}

void VertexShaderProgram::replace(u32 newHandle, std::vector<u32> newFunction)
{
    // The handle is overwritten in place, so a pointer from getHandlePointer sees the new shader.
    // The declaration stays, and the caller has to delete the old handle.
    handle = newHandle;
    function = std::move(newFunction);
    constantCount = countProgramConstants(function);
}

PixelShaderProgram::PixelShaderProgram(ShaderProgramStore* store, u32 handle, std::vector<u32> function)
    : store(store), handle(handle), function(std::move(function))
{
}

IBase* PixelShaderProgram::queryInterface(u32 id)
{
    const bool answers = id == IBase::IID || id == IID_IShaderProgram || id == IID_IPixelShaderProgramBase ||
                         id == IPixelShaderProgram::IID;
    return answers ? this : nullptr;
}

u32 PixelShaderProgram::release()
{
    // As for vertex programs, the store must hear of the last release before the count drops.
    if (getRefCount() == 1 && store) store->releasePixelShader(this);
    return RefCounted<IPixelShaderProgram>::release();
}

void PixelShaderProgram::replace(u32 newHandle, std::vector<u32> newFunction)
{
    // Pixel handles are given out by value, so a user who kept the number has to ask again after a
    // rebuild.
    handle = newHandle;
    function = std::move(newFunction);
}

// ---- the store ----

ShaderProgramStore::ShaderProgramStore(IRenderer* renderer) : renderer(renderer)
{
    // The device stays null when the renderer doesn't answer to the internal interface. Programs
    // are then still loaded, with handle 0.
    if (renderer && renderer->queryInterface(IID_IRendererInternal)) device = renderer->getD3DDevice();
    if (device) device->addRef();
}

ShaderProgramStore::~ShaderProgramStore()
{
    // After an explicit shutdown this finds empty containers and a null device, so no shader is
    // deleted twice.
    shutdown();
}

IBase* ShaderProgramStore::queryInterface(u32 id)
{
    return id == IBase::IID || id == IID_IFileChangeListener ? this : nullptr;
}

void ShaderProgramStore::shutdown()
{
    for (VertexShaderProgram* program : unnamedVertexPrograms)
    {
        // Once detached, a later last release no longer calls into the store. The program itself
        // lives on, as its references belong to its users.
        program->detachStore();
        if (device) device->deleteVertexShader(program->getHandle());
    }
    unnamedVertexPrograms.clear();
    for (auto& [name, program] : vertexPrograms)
    {
        program->detachStore();
        if (device) device->deleteVertexShader(program->getHandle());
    }
    for (auto& [name, program] : pixelPrograms)
    {
        program->detachStore();
        if (device) device->deletePixelShader(program->getHandle());
    }
    vertexPrograms.clear();
    pixelPrograms.clear();
    if (io::FileChangeManager* changes = io::fileChangeManager())
        changes->removeWatches(static_cast<io::FileChangeClient*>(this));
    // The device goes last, because the loops above still delete shaders through it.
    if (device) device->release();
    device = nullptr;
    renderer = nullptr;
}

std::vector<u32> ShaderProgramStore::buildDeclaration(const std::vector<u32>& vertexFormats)
{
    std::vector<u32> tokens;
    for (size_t stream = 0; stream < vertexFormats.size(); ++stream)
    {
        // Each stream gets its token even when its format is 0, so stream numbers match the
        // positions in the list. For the single format 0x41 (bits 0 and 6) the result is stream 0,
        // register 0 as float3, register 5 as colour, end: four tokens.
        tokens.push_back(d3d::declStream(u32(stream)));
        for (const FormatRegister& r : formatRegisters)
            if (vertexFormats[stream] & (1u << r.bit)) tokens.push_back(d3d::declReg(r.reg, r.type));
    }
    tokens.push_back(d3d::declEnd());
    return tokens;
}

bool ShaderProgramStore::readCompiled(const std::string& path, Kind kind, std::vector<u32>& function)
{
    io::FileManager* files = io::fileManager();
    io::Stream* stream = files ? files->open(path, io::OpenExisting, io::Read, 0) : nullptr;
    if (!stream) return false;
    const u32 size = stream->getSize();
    // At least two words are required. Bytes beyond the last whole word are ignored: a file of 10
    // bytes gives 2 words.
    bool ok = size >= 8 && size <= MaxProgramFileBytes;
    std::vector<u32> words(ok ? size / 4 : 0);
    for (u32& word : words)
        ok = ok && io::streamReadU32Exact(stream, &word);
    stream->release();
    // Testing "ok" first matters: for a refused size the vector is empty and has no words[0].
    const bool rightKind = ok && (kind == VertexKind ? d3d::isVertexShaderVersion(words[0])
                                                     : d3d::isPixelShaderVersion(words[0]));
    if (!rightKind)
    {
        KV_LOG_AT(LogLog) << "Shader program " << path << " is no compiled "
                          << (kind == VertexKind ? "vertex" : "pixel") << " shader: refused";
        return false;
    }
    // The caller's vector is touched only on success, so loadFunction can go on to the next
    // candidate with it.
    function = std::move(words);
    return true;
}

bool ShaderProgramStore::assemble(const std::string& name, Kind kind, std::vector<u32>& function)
{
    io::FileManager* files = io::fileManager();
    const std::string source = name + sourceExtension[kind];
    io::Stream* stream = files ? files->open(source, io::OpenExisting, io::Read, 0) : nullptr;
    if (!stream) return false;
    const u32 size = stream->getSize();
    // An oversized file leaves the text empty, and the size test below then stops before anything
    // is read.
    std::string text(size <= MaxProgramFileBytes ? size : 0, '\0');
    const bool read =
        size <= MaxProgramFileBytes && stream->read(text.data(), u32(text.size())) == text.size();
    stream->release();
    if (!read)
    {
        KV_LOG_ERROR << "Shader program source " << source << " cannot be read";
        return false;
    }
    std::vector<u32> tokens;
    std::string messages;
    if (!d3d::assembleShader(text, tokens, messages))
    {
        // Assembler messages go to the debugger output, led by the full path that getFullPath
        // writes into the string.
        std::string fullPath = source;
        files->getFullPath(fullPath);
        platform::win32::outputDebugString(fullPath + ": " + messages +
                                           (messages.ends_with('\n') ? "" : "\n"));
        return false;
    }
    // The version token decides the kind, not the extension, so a vertex shader in a .ps file is
    // refused before it is cached.
    const bool vertex = d3d::isVertexShaderVersion(tokens.front());
    if (vertex != (kind == VertexKind))
    {
        KV_LOG_ERROR << "Shader program source " << source << " holds a " << (vertex ? "vertex" : "pixel")
                     << " shader";
        return false;
    }
    // The compiled file spares the next run the assembly: in the per-user cache; without one
    // the assembly is only done again each run.
    const std::string compiled = name + compiledExtension[kind];
    if (!writeCompiled(userCacheFolder + compiled, tokens))
        KV_LOG_AT(LogLog) << "Shader program " << compiled << " could not be written; it is kept in memory";
    function = std::move(tokens);
    return true;
}

bool ShaderProgramStore::writeCompiled(const std::string& path, const std::vector<u32>& tokens)
{
    io::FileManager* files = io::fileManager();
    if (!files) return false;
    std::vector<u8> bytes;
    bytes.reserve(tokens.size() * 4);
    // Words are written low byte first whatever the host's byte order: 0xFFFE0101 becomes 01 01 FE
    // FF.
    for (u32 word : tokens)
        for (u32 shift : {0u, 8u, 16u, 24u})
            bytes.push_back(u8(word >> shift));
    // The folders on the way are made; a part written is no compiled program.
    if (files->writeFile(path, bytes.data(), u32(bytes.size()), true)) return true;
    // A cut file that still starts with a valid version word could pass readCompiled, and being
    // newer than the source it would be chosen on the next load.
    files->remove(path);
    return false;
}

bool ShaderProgramStore::loadFunction(const std::string& name, Kind kind, std::vector<u32>& function)
{
    io::FileManager* files = io::fileManager();
    if (!files) return false;
    io::FileInfo sourceInfo;
    const bool hasSource =
        files->getFileInfo(name + sourceExtension[kind], sourceInfo) && !sourceInfo.isDirectory;
    // A compiled file is read when it is not older than the source: the one beside the
    // source, else the per-user copy. One that is damaged is refused and the source assembled.
    const std::string compiled = name + compiledExtension[kind];
    for (const std::string& path : {compiled, userCacheFolder + compiled})
    {
        io::FileInfo info;
        if (!files->getFileInfo(path, info) || info.isDirectory) continue;
        // Equal times count as up to date. With a source at time 100, a compiled file at 90 is
        // skipped and one at 100 is read. Without a source, age doesn't matter.
        if (hasSource && sourceInfo.lastWriteTime.value() > info.lastWriteTime.value()) continue;
        if (readCompiled(path, kind, function)) return true;
    }
    // A source that does not assemble leaves the last compiled file in place.
    return hasSource && assemble(name, kind, function);
}

bool ShaderProgramStore::createVertexShaderHandle(const std::string& name,
                                                  const std::vector<u32>& declaration, u32& handle,
                                                  std::vector<u32>& function)
{
    handle = 0;
    // An empty name means a declaration-only shader: no file is loaded, "function" stays as it
    // was, and the device gets a null function.
    if (name.empty())
    {
        if (!device) return true;
        if (d3d::failed(
                device->createVertexShader(declaration.data(), declaration.size(), nullptr, 0, &handle, 0)))
        {
            KV_LOG_ERROR << "Error create NULL vertex shader";
            return false;
        }
        return true;
    }
    if (!loadFunction(name, VertexKind, function)) return false;
    // Without a device the tokens alone count as success, and the handle stays 0.
    if (!device) return true;
    u32 usage = 0;
    // Only mixed mode chooses per shader. Software processing is asked for when neither version
    // bit is set or fewer than 96 constants are reported: 95 gives software, 96 with bit 16 set
    // leaves usage 0.
    if (renderer && renderer->getDeviceBehaviour() == DBMMixedVertexProcessing)
    {
        const u32 version = renderer->getVertexShaderVersion();
        if ((version & ((1u << 24) | (1u << 16))) == 0 ||
            renderer->getSupportedMaxVertexShaderConstants() < HardwareVertexShaderConstants)
            usage = SoftwareProcessingUsage;
    }
    if (d3d::failed(device->createVertexShader(declaration.data(), declaration.size(), function.data(),
                                               function.size(), &handle, usage)))
    {
        KV_LOG_ERROR << "Vertex shader " << name << " refused: " << device->lastError();
        handle = 0;
        return false;
    }
    return true;
}

VertexShaderProgram* ShaderProgramStore::createVertexShader(const std::string& name,
                                                            const std::vector<u32>& vertexFormats)
{
    const std::string key = slashPath(name);
    // A hit returns the program with the declaration of its first creation, and the formats passed
    // now are not looked at. Empty names skip the lookup, as each such call may bring other
    // formats.
    if (!key.empty())
    {
        auto found = vertexPrograms.find(key);
        if (found != vertexPrograms.end())
        {
            found->second->addRef();
            return found->second;
        }
    }
    std::vector<u32> declaration = buildDeclaration(vertexFormats);
    std::vector<u32> function;
    u32 handle = 0;
    if (!createVertexShaderHandle(key, declaration, handle, function)) return nullptr;
    auto* program = new VertexShaderProgram(this, handle, std::move(function), std::move(declaration));
    if (key.empty())
    {
        // Kept in a list so that shutdown can still reach it. It has no file, so there is nothing
        // to watch.
        unnamedVertexPrograms.push_back(program);
        return program;
    }
    // Entered only after everything succeeded, so a failed name leaves no entry and the next call
    // tries again.
    vertexPrograms[key] = program;
    if (io::FileChangeManager* changes = io::fileChangeManager())
        changes->addWatch(static_cast<io::FileChangeClient*>(this), key + ".vs", 0);
    return program;
}

PixelShaderProgram* ShaderProgramStore::createPixelShader(const std::string& name)
{
    const std::string key = slashPath(name);
    // There is no declaration-only form here, so every name goes through the map and the files.
    auto found = pixelPrograms.find(key);
    if (found != pixelPrograms.end())
    {
        found->second->addRef();
        return found->second;
    }
    std::vector<u32> function;
    if (!loadFunction(key, PixelKind, function)) return nullptr;
    u32 handle = 0;
    if (device && d3d::failed(device->createPixelShader(function.data(), function.size(), &handle)))
    {
        KV_LOG_ERROR << "Pixel shader " << key << " refused: " << device->lastError();
        return nullptr;
    }
    // The new program's first reference goes to the caller, and the map adds none. Otherwise the
    // count could never fall to the last release that removes the entry.
    auto* program = new PixelShaderProgram(this, handle, std::move(function));
    pixelPrograms[key] = program;
    if (io::FileChangeManager* changes = io::fileChangeManager())
        changes->addWatch(static_cast<io::FileChangeClient*>(this), key + ".ps", 0);
    return program;
}

void ShaderProgramStore::releaseVertexShader(VertexShaderProgram* program)
{
    if (device) device->deleteVertexShader(program->getHandle());
    // Has no effect for a named program, which is found in the map below instead.
    std::erase(unnamedVertexPrograms, program);
    // The program doesn't know its name, so the entry is searched by pointer.
    for (auto it = vertexPrograms.begin(); it != vertexPrograms.end(); ++it)
    {
        if (it->second != program) continue;
        // The watch must go before the entry, because its path is built from the entry's key.
        if (io::FileChangeManager* changes = io::fileChangeManager())
            changes->removeWatch(static_cast<io::FileChangeClient*>(this), it->first + ".vs");
        vertexPrograms.erase(it);
        return;
    }
}

void ShaderProgramStore::releasePixelShader(PixelShaderProgram* program)
{
    // The handle is read from the program, which is still alive because its release calls here
    // before giving up the last reference.
    if (device) device->deletePixelShader(program->getHandle());
    for (auto it = pixelPrograms.begin(); it != pixelPrograms.end(); ++it)
    {
        if (it->second != program) continue;
        if (io::FileChangeManager* changes = io::fileChangeManager())
            changes->removeWatch(static_cast<io::FileChangeClient*>(this), it->first + ".ps");
        pixelPrograms.erase(it);
        return;
    }
}

void ShaderProgramStore::onFileChanged(const std::string& path, u32)
{
    // The extension picks the map and the rest is the lookup name: a change to "Shaders/Sprite.vs"
    // rebuilds the vertex program "Shaders/Sprite". Other extensions are ignored.
    const std::string extension = getFileExtension(path);
    const std::string name = stripFileExtension(path.c_str());
    if (equalsNoCase(extension, "vso") || equalsNoCase(extension, "vs"))
        reloadVertexShader(name);
    else if (equalsNoCase(extension, "pso") || equalsNoCase(extension, "ps"))
        reloadPixelShader(name);
}

void ShaderProgramStore::reloadVertexShader(const std::string& name)
{
    auto found = vertexPrograms.find(name);
    // A name without a living program needs no work, as its next creation reads the files anyway.
    if (found == vertexPrograms.end()) return;
    VertexShaderProgram* program = found->second;
    u32 handle = 0;
    std::vector<u32> function;
    // The stored declaration is used again, since a file change brings no vertex formats. On
    // failure the program keeps its running handle and function.
    if (!createVertexShaderHandle(found->first, program->getDeclaration(), handle, function)) return;
    const u32 old = program->getHandle();
    // The new handle goes in before the old shader is deleted, so the program never points to a
    // deleted one. With old handle 7 and new handle 9, it holds 9 by the time 7 is deleted.
    program->replace(handle, std::move(function));
    if (device) device->deleteVertexShader(old);
}

void ShaderProgramStore::reloadPixelShader(const std::string& name)
{
    auto found = pixelPrograms.find(name);
    if (found == pixelPrograms.end()) return;
    std::vector<u32> function;
    if (!loadFunction(found->first, PixelKind, function)) return;
    u32 handle = 0;
    // The program hasn't been touched yet, so a refusal by the device leaves the old shader in
    // use.
    if (device && d3d::failed(device->createPixelShader(function.data(), function.size(), &handle))) return;
    PixelShaderProgram* program = found->second;
    const u32 old = program->getHandle();
    program->replace(handle, std::move(function));
    // Deleted last, for the same reason as in the vertex reload.
    if (device) device->deletePixelShader(old);
}
} // namespace vesk::tyr3::rend
