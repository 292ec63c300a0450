// Packing a data folder into a flat archive beside it, and the command line's archive
// builder behind the tool handler.
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "io/Archive.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "platform/win32/Files.h"
#include "tools/editor/Editor.h"
#include "tools/editor/EditorPaths.h"
#include "world/ObjectTemplateManager.h"

#include <limits>

namespace vesk::tyr3::tool
{
namespace pw = platform::win32;

namespace
{
constexpr const char* ArchiveOperation = "saveFolderToArchive";

// The disk path of a data-root folder ("Objects/"), found without regard to case; empty when
// the file manager cannot name it.
std::string diskPathOf(const std::string& path)
{
    // getFullPath changes the string it is given, so it works on a copy.
    io::FileManager* files = io::fileManager();
    std::string full = path;
    if (!files || !files->getFullPath(full)) return {};
    return full;
}

// The path must end in a slash, because entry names are appended directly: "Objects/" and "a.txt"
// give "Objects/a.txt", which is later also the name inside the archive. A folder that cannot be
// listed adds nothing and is not reported.
void collect(const std::string& path, std::vector<std::string>& list, bool recursive)
{
    const std::string disk = diskPathOf(path);
    std::vector<pw::DirEntry> entries;
    if (disk.empty() || pw::listDirectory(disk, entries) != 0) return;
    for (const pw::DirEntry& entry : entries)
    {
        // Tested before the directory case, since following a linked folder could lead out of the
        // tree or round in a circle.
        if (pw::isSymbolicLink(disk + "/" + entry.name))
        {
            KV_LOG_AT(LogWarning) << ArchiveOperation << ": " << path << entry.name
                                  << " is a symbolic link and is left out";
            continue;
        }
        if (entry.isDirectory)
        {
            // The dot test keeps "." and ".." from being walked into without end, and leaves out
            // hidden folders too. Files whose names begin with a dot are still collected.
            if (entry.name[0] != '.' && recursive) collect(path + entry.name + "/", list, true);
            continue;
        }
        // The builder reads a file in one call with a 32-bit length, so 4294967295 bytes is the
        // largest size let through.
        if (entry.size > std::numeric_limits<u32>::max())
        {
            KV_LOG_AT(LogWarning) << ArchiveOperation << ": " << path << entry.name
                                  << " is larger than 4 GiB and is left out";
            continue;
        }
        list.push_back(path + entry.name);
    }
}

bool sameFile(const io::FileInfo& a, const io::FileInfo& b)
{
    // Compares the records only, not the contents; the builder takes one before and one after
    // reading.
    return a.size == b.size && a.lastWriteTime == b.lastWriteTime;
}

// The folder named as a data-root path without trailing separators; empty when refused.
std::string archiveFolder(const std::string& folder)
{
    std::string path = dataFilePath(folder, ArchiveOperation);
    // Callers append "/" or ".tya" themselves: "Objects/Trees//" has to become "Objects/Trees" for
    // the archive to be "Objects/Trees.tya".
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    if (path.empty()) return {};
    if (const PathFault fault = io::findResolvedGamePathFault(path); fault != PathFault::None)
    {
        KV_LOG_ERROR << ArchiveOperation << ": refused the folder \"" << folder
                     << "\": " << pathFaultText(fault);
        return {};
    }
    return path;
}
} // namespace

void Editor::saveAllEffects()
{
    const std::string folder = "Objects/Effects/";
    const std::string disk = diskPathOf(folder);
    std::vector<pw::DirEntry> entries;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    if (!templates || disk.empty() || pw::listDirectory(disk, entries) != 0) return;
    for (const pw::DirEntry& entry : entries)
    {
        if (!entry.isDirectory || entry.name[0] == '.' || pw::isSymbolicLink(disk + "/" + entry.name))
            continue;
        // The folder's name is taken as the template's name, so a folder "Smoke" saves the
        // template "Smoke"; a folder without such a template is passed over.
        if (IObjectTemplate* t = templates->findTemplate(entry.name)) saveTemplate(t);
    }
}

i32 Editor::collectFolderFiles(const std::string& path, std::vector<std::string>& list, bool recursive)
{
    // The list is added to, not cleared, and the count covers all of it: three names already there
    // and two found return 5.
    collect(path, list, recursive);
    return i32(list.size());
}

i32 Editor::saveFolderToArchive(const std::string& folder, bool recursive, bool compress)
{
    i32 added = 0;
    // The success flag is dropped here, so a result of 0 can mean an empty folder, a refused one
    // or nothing new to add.
    buildFolderArchive(folder, recursive, compress, &added);
    return added;
}

bool buildFolderArchive(const std::string& folder, bool recursive, bool compress, i32* addedOut)
{
    // Set first, so that every early return leaves the caller a defined count.
    if (addedOut) *addedOut = 0;
    io::FileManager* files = io::fileManager();
    const std::string path = archiveFolder(folder);
    if (!files || path.empty()) return false;
    if (diskPathOf(path).empty() || !files->exists(path))
    {
        KV_LOG_ERROR << ArchiveOperation << ": there is no folder \"" << folder << "\"";
        return false;
    }
    std::vector<std::string> list;
    if (Editor::instance().collectFolderFiles(path + "/", list, recursive) == 0)
    {
        KV_LOG_AT(LogLog) << ArchiveOperation << ": " << path << " holds no file; no archive was written";
        return true;
    }

    // Beside the folder in the per-user copy of its place, as every file the editor writes.
    const std::string archiveName = editorWritePath(path + ".tya");
    // A file already at this place is first opened for reading and let go again. If that fails it
    // is no archive that can be extended, and stopping here keeps the write access below from
    // touching it.
    if (files->exists(archiveName))
    {
        io::FileSystem* existing = files->openArchive(archiveName, 0);
        if (!existing)
        {
            KV_LOG_ERROR << ArchiveOperation << ": " << archiveName
                         << " is not a readable archive and is left as it is";
            return false;
        }
        existing->release();
    }
    io::FileSystem* archive = files->openArchive(archiveName, io::ArchiveOpenWrite);
    auto* writable = archive ? queryInterfaceAs<io::WritableArchive>(archive) : nullptr;
    if (!writable)
    {
        if (archive) archive->release();
        KV_LOG_ERROR << ArchiveOperation << ": could not open " << archiveName << " for writing";
        return false;
    }
    writable->setCompression(compress ? 1 : 0);

    std::vector<u8> buffer;
    i32 added = 0;
    for (const std::string& name : list)
    {
        // Names the archive already holds are kept as they are, not replaced, so a second run adds
        // only new files.
        if (archive->exists(name)) continue;
        io::FileInfo before, after;
        if (!files->getFileInfo(name, before)) continue;
        // The buffer only grows and is shared by all files, so its size says nothing about the
        // current one; read does.
        if (buffer.size() < before.size) buffer.resize(before.size);
        u32 read = 0;
        if (before.size == 0 || !files->readFile(name, buffer.data(), before.size, &read) || read == 0)
            continue;
        // Catches a file that was being written meanwhile: if 80 of 100 expected bytes arrive, or
        // the size or write time differs afterwards, it is left out rather than stored half old
        // and half new.
        if (read != before.size || !files->getFileInfo(name, after) || !sameFile(before, after))
        {
            KV_LOG_AT(LogWarning) << ArchiveOperation << ": " << name
                                  << " changed while it was read and is left out";
            continue;
        }
        if (archive->writeFile(name, buffer.data(), read, true))
            ++added;
        else
            KV_LOG_ERROR << ArchiveOperation << ": could not add " << name << " to " << archiveName;
    }
    // Must come before the release, because writable is another view of the same archive and may
    // not be used after it. The count is handed out even if the flush fails.
    const bool flushed = writable->flush();
    archive->release();
    if (!flushed) KV_LOG_ERROR << ArchiveOperation << ": could not complete " << archiveName;
    if (addedOut) *addedOut = added;
    KV_LOG_AT(LogLog) << ArchiveOperation << ": added " << added << " files to " << archiveName;
    return flushed;
}
} // namespace vesk::tyr3::tool
