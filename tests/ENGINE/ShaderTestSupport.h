// Shared pieces of the texture-manager, shader and shader-program tests: a file manager over
// a temporary folder, a file-change manager on a clock the test moves, a capture of the
// debugger output, and a sub-shader builder that records what the script parser tells it.
#pragma once

#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "foundation/IBase.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class FileChangeManager;
}

namespace vesk::tyr3::rend::test
{
using testsupport::TempDir;

// Puts an object into a singleton variable for the life of the scope; the object held
// before comes back at the end. No reference changes hands.
class ScopedSingleton
{
public:
    ScopedSingleton(IBase*& variable, IBase* value) : variable(variable), previous(variable)
    {
        variable = value;
    }
    ~ScopedSingleton() { variable = previous; }
    ScopedSingleton(const ScopedSingleton&) = delete;
    ScopedSingleton& operator=(const ScopedSingleton&) = delete;

private:
    IBase*& variable;
    IBase* previous;
};

// A file manager over a fresh temporary folder for the life of the object (the previous
// one is put back afterwards).
class ScopedDiskFiles
{
public:
    ScopedDiskFiles();
    ~ScopedDiskFiles();
    ScopedDiskFiles(const ScopedDiskFiles&) = delete;
    ScopedDiskFiles& operator=(const ScopedDiskFiles&) = delete;

    // Writes a file and gives it a last-write time `age` seconds from now (negative: older),
    // so that comparisons never depend on the file system's time resolution.
    void write(const std::string& rel, const std::string& bytes, int age = 0) const;
    void write(const std::string& rel, const std::vector<u8>& bytes, int age = 0) const;
    TempDir dir;

private:
    IBase* previous = nullptr;
};

// An enabled file-change manager for the life of the object; frame() runs one frame at a
// clock time far enough after the last one that every change has settled.
class ScopedFileChanges
{
public:
    ScopedFileChanges();
    ~ScopedFileChanges();
    ScopedFileChanges(const ScopedFileChanges&) = delete;
    ScopedFileChanges& operator=(const ScopedFileChanges&) = delete;

    void frame();
    io::FileChangeManager* manager = nullptr;
};

// Collects the debugger output while it lives.
class DebugOutputCapture
{
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
    std::string text() const;
};

// A shader that only answers who built it.
class NamedShader final : public RefCounted<IShader>
{
public:
    explicit NamedShader(std::string name) : name(std::move(name)) {}
    IBase* queryInterface(u32 id) override { return id == IBase::IID || id == IShader::IID ? this : nullptr; }
    u32 getPassCount() override { return 1; }
    void beginPass(u32) override {}
    void endPass(u32) override {}
    bool isTransparent() override { return false; }
    std::string name;
};

// Records every call as one line ("begin Body Default", "float alphaTestRef 0.5", ...) and
// builds a NamedShader per block (none when `produce` is false; beginSubShader answers
// `accept`).
class RecordingBuilder final : public RefCounted<ISubShaderBuilder>
{
public:
    explicit RecordingBuilder(std::string name) : name(std::move(name)) {}
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == ISubShaderBuilder::IID ? this : nullptr;
    }
    std::string getName() override { return name; }
    bool beginSubShader(const std::string& shader, const std::string& argument) override;
    IShader* endSubShader() override;
    void setString(const std::string& key, const std::string& value) override;
    void setFloat(const std::string& key, float value) override;
    void setInteger(const std::string& key, i32 value) override;
    void setBool(const std::string& key, bool value) override;
    void setVector(const std::string& key, const Vec4& value) override;

    std::string name;
    std::vector<std::string> calls;
    bool accept = true;
    bool produce = true;

private:
    std::string current;
};
} // namespace vesk::tyr3::rend::test
