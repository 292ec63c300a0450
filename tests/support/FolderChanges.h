// What a run did to a folder: its files with their sizes and last write times before and
// after, and the files made, changed or removed in between, one a line. The install tree is
// the program's to read, so a run leaves it unchanged. A folder made read-only stops a
// program that tries to write there; the super-user it does not stop, so the listing is the
// check.
//
//   EXPECT_EQ(changesWhileReadOnly(install, "Tests", [&] { result = run(...); }), "")
//       << "the run wrote into the install";
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

namespace testsupport
{
using FolderListing = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

// True for the top-level folder `skipped` and what lies below it (never for an empty one).
inline bool isBelowSkipped(const std::string& relative, const std::string& skipped)
{
    return !skipped.empty() && (relative == skipped || relative.rfind(skipped + "/", 0) == 0);
}

// Every file and folder below the folder (folders with size 0), but those below the top-level
// folder `skipped` (a test's own scripts, for example).
inline FolderListing listFolder(const std::filesystem::path& folder, const std::string& skipped = {})
{
    namespace fs = std::filesystem;
    FolderListing files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (isBelowSkipped(relative, skipped)) continue;
        files[relative] = {it->is_regular_file() ? it->file_size() : 0, it->last_write_time()};
    }
    return files;
}

// Takes the write permissions of everything below the folder (but the top-level folder
// `skipped`) away, or gives them back.
inline void setFolderWritable(const std::filesystem::path& folder, bool writable,
                              const std::string& skipped = {})
{
    namespace fs = std::filesystem;
    const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        if (isBelowSkipped(it->path().lexically_relative(folder).generic_string(), skipped)) continue;
        fs::permissions(it->path(), perms, how, ec);
    }
}

// The files made, changed or removed between two listings, one a line ("made a/b.con").
inline std::string folderChanges(const FolderListing& before, const FolderListing& after)
{
    std::string text;
    for (const auto& [name, state] : after)
    {
        const auto it = before.find(name);
        if (it == before.end())
            text += "made " + name + "\n";
        else if (it->second != state)
            text += "changed " + name + "\n";
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) text += "removed " + entry.first + "\n";
    return text;
}

// Runs the function with the folder (but its top-level folder `skipped`) read-only, makes it
// writable again and answers what changed in it meanwhile (folderChanges).
template <class Function>
std::string changesWhileReadOnly(const std::filesystem::path& folder, const std::string& skipped,
                                 Function&& run)
{
    const FolderListing before = listFolder(folder, skipped);
    setFolderWritable(folder, false, skipped);
    run();
    setFolderWritable(folder, true, skipped);
    return folderChanges(before, listFolder(folder, skipped));
}
} // namespace testsupport
