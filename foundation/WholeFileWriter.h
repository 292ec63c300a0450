// Writing a file whole or not at all. The bytes go to a new hidden file beside the target
// (".<name>.new"), which takes the target's name only once every byte is written and on the
// disk; a write that fails (a full disk, a lost device) is logged with the target's name and
// leaves the old file as it was, and the temporary file goes. Paths are operating-system
// paths (platform/win32/Files.h); results are 0 or the error.
//
//   WholeFileWriter out;
//   if (out.begin(path) == 0 && out.write(text.data(), text.size())) error = out.commit(true);
//   error = writeWholeFile(path, text.data(), text.size(), true);
#pragma once

#include "platform/win32/Files.h"

#include <cstddef>
#include <string>

namespace vesk::tyr3
{
class WholeFileWriter
{
public:
    WholeFileWriter() = default;
    ~WholeFileWriter() { abandon(); }
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Opens the temporary file of osTarget.
    int begin(const std::string& osTarget);
    // Appends; false (and the commit fails) when not every byte was written.
    bool write(const void* data, std::size_t size);
    // Puts the file on the disk and gives it the target's name: over an existing target when
    // replace is set, else only when there is none (EEXIST, not logged).
    int commit(bool replace);
    // Removes the temporary file; the target stays as it was.
    void abandon();

    bool isOpen() const { return file.isOpen(); }
    const std::string& getTemporaryPath() const { return temporary; }

private:
    int fail(int error, const char* step);

    platform::win32::File file;
    std::string target;
    std::string temporary;
    int writeError = 0;
};

// The whole of data as the file osTarget (see WholeFileWriter::commit for replace).
int writeWholeFile(const std::string& osTarget, const void* data, std::size_t size, bool replace);
// A copy of osFrom (its bytes and last-write time) as the file osTo; with failIfExists an
// existing target gives EEXIST and is left alone. A missing source is not logged.
int copyWholeFile(const std::string& osFrom, const std::string& osTo, bool failIfExists);
} // namespace vesk::tyr3
