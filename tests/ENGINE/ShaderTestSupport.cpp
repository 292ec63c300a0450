/*
 * Puts test versions of the global file and file-change managers in place and turns debugger
 * output and builder calls into text that can be compared. A test writes files with chosen ages,
 * then calls frame, which moves a fake clock and updates the file manager before the change
 * manager. Clock and captured text are shared by the whole file, so two captures must not overlap.
 */
#include "ShaderTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "platform/win32/DebugOutput.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace vesk::tyr3::rend::test
{
namespace
{
void registerIoClasses()
{
    // The static local runs the registration once in the process, however many helpers ask for it.
    static const bool done = []
    {
        classRegistry().registerModule(io::ioCoreModule());
        classRegistry().registerModule(io::ioClassModule());
        classRegistry().registerModule(io::ioResourceModule());
        return true;
    }();
    (void)done;
}

// Not set back between tests, so the time seen by the managers only moves forward.
double shaderTestNow = 1000.0;
double shaderTestClock()
{
    return shaderTestNow;
}

std::mutex debugOutputMutex;
std::string debugOutputText;
void captureDebugOutput(const std::string& text)
{
    std::lock_guard lock(debugOutputMutex);
    debugOutputText += text;
}

// Stream output drops trailing zeros, so 1 reads "1" and not "1.000000" as std::to_string would
// give. The expected texts rely on it.
std::string formatVectorCall(const char* kind, const std::string& key, const Vec4& v)
{
    std::ostringstream out;
    out << kind << ' ' << key << ' ' << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w;
    return out.str();
}
} // namespace

ScopedDiskFiles::ScopedDiskFiles()
{
    registerIoClasses();
    io::FileManager* current = io::fileManager();
    previous = current;
    // Keeps the old manager alive while another one takes its place; the destructor puts it back
    // before giving up this reference.
    if (previous) previous->addRef();
    RefPtr<io::FileManager> manager(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    root->setBaseDirectory(dir.path());
    manager->setRoot(root.get());
    io::setFileManager(manager.get());
}

ScopedDiskFiles::~ScopedDiskFiles()
{
    io::setFileManager(static_cast<io::FileManager*>(previous));
    if (previous) previous->release();
}

void ScopedDiskFiles::write(const std::string& rel, const std::string& bytes, int age) const
{
    dir.write(rel, bytes);
    // The file system's own clock has to be used, as last_write_time takes its times. An age of
    // -100 lies 100 seconds in the past.
    auto when = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(age);
    std::filesystem::last_write_time(dir / rel, when);
}

void ScopedDiskFiles::write(const std::string& rel, const std::vector<u8>& bytes, int age) const
{
    write(rel, std::string(bytes.begin(), bytes.end()), age);
}

ScopedFileChanges::ScopedFileChanges()
{
    registerIoClasses();
    manager = classRegistry().create<io::FileChangeManager>(io::FileChangeManager::ClassId);
    manager->setClock(&shaderTestClock);
    manager->setEnabled(true);
    io::setFileChangeManager(manager);
}

ScopedFileChanges::~ScopedFileChanges()
{
    // Taken out of the global place before the release, so that nobody finds it afterwards.
    io::setFileChangeManager(nullptr);
    manager->setClock(nullptr);
    manager->release();
}

void ScopedFileChanges::frame()
{
    shaderTestNow += 10.0;
    if (io::FileManager* files = io::fileManager()) files->update();
    manager->update();
}

DebugOutputCapture::DebugOutputCapture()
{
    {
        // Text of an earlier capture is cleared before the sink is set, and the lock is dropped
        // first.
        std::lock_guard lock(debugOutputMutex);
        debugOutputText.clear();
    }
    platform::win32::setDebugOutputSink(&captureDebugOutput);
}

DebugOutputCapture::~DebugOutputCapture()
{
    platform::win32::setDebugOutputSink(nullptr);
}

std::string DebugOutputCapture::text() const
{
    std::lock_guard lock(debugOutputMutex);
    return debugOutputText;
}

bool RecordingBuilder::beginSubShader(const std::string& shader, const std::string& argument)
{
    // Recorded before the answer is given, so a refused block still shows its begin line.
    calls.push_back("begin " + shader + " " + argument);
    current = shader;
    return accept;
}

IShader* RecordingBuilder::endSubShader()
{
    calls.push_back("end " + current);
    // The name tells both builder and block, as in "StandardMesh:Body". The caller receives the
    // new shader's reference.
    return produce ? new NamedShader(name + ":" + current) : nullptr;
}

void RecordingBuilder::setString(const std::string& key, const std::string& value)
{
    calls.push_back("string " + key + " " + value);
}

void RecordingBuilder::setFloat(const std::string& key, float value)
{
    std::ostringstream out;
    out << "float " << key << ' ' << value;
    calls.push_back(out.str());
}

void RecordingBuilder::setInteger(const std::string& key, i32 value)
{
    calls.push_back("integer " + key + " " + std::to_string(value));
}

void RecordingBuilder::setBool(const std::string& key, bool value)
{
    calls.push_back("bool " + key + (value ? " 1" : " 0"));
}

void RecordingBuilder::setVector(const std::string& key, const Vec4& value)
{
    calls.push_back(formatVectorCall("vector", key, value));
}
} // namespace vesk::tyr3::rend::test
