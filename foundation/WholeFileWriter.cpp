/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. A writer
 * goes through begin, any number of writes, and commit or abandon; a write error is remembered and
 * surfaces at commit. Failures in begin and commit end in abandon, which the destructor also
 * calls, so an uncommitted temporary file does not outlive its writer. writeWholeFile and
 * copyWholeFile run that sequence in one call.
 */
#include "foundation/WholeFileWriter.h"

#include "foundation/Log.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace vesk::tyr3
{
namespace pw = platform::win32;

namespace
{
constexpr int MaxTemporaryNames = 16;

// ".<name>.new", then ".<name>.new2" and on: hidden from directory listings.
std::string temporaryName(const std::string& target, int attempt)
{
    // The dot goes after the last '/', so the temporary file stays in the target's directory:
    // "save/a.txt" gives "save/.a.txt.new", and attempt 1 gives "save/.a.txt.new2".
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".new";
    if (attempt > 0) name += std::to_string(attempt + 1);
    return name;
}
} // namespace

int WholeFileWriter::begin(const std::string& osTarget)
{
    // A writer can be used again; whatever an earlier begin left uncommitted is dropped first.
    abandon();
    target = pw::findPathNoCase(osTarget);
    writeError = 0;
    // Starting with EEXIST lets the loop run its first pass. Only a name clash moves on to the
    // next name; another error, or the sixteenth clash, leaves the loop with the error to report.
    int error = EEXIST;
    for (int attempt = 0; attempt < MaxTemporaryNames && error == EEXIST; ++attempt)
    {
        temporary = temporaryName(target, attempt);
        error = file.open(temporary, pw::Disposition::CreateNew, pw::Access::Write);
    }
    if (error == 0) return 0;
    // Cleared before fail, because abandon would otherwise remove the last name tried, and after a
    // clash that file is not this writer's.
    temporary.clear();
    return fail(error, "cannot make its temporary file");
}

bool WholeFileWriter::write(const void* data, std::size_t size)
{
    // The first error sticks: later writes add nothing, and commit returns that error.
    if (writeError) return false;
    if (!file.isOpen())
        writeError = EBADF;
    else if (size > 0 && file.write(data, size) != std::int64_t(size))
        writeError = errno ? errno : EIO;
    return writeError == 0;
}

int WholeFileWriter::commit(bool replace)
{
    if (!file.isOpen()) return fail(EBADF, "was not begun");
    if (writeError) return fail(writeError, "failed");
    // Flushed before the rename, so the target's name does not pass to data that has not been
    // written out.
    if (const int error = file.flush()) return fail(error, "did not reach the disk");
    file.close();
    const int error = replace ? pw::moveReplacing(temporary, target) : pw::moveNoReplace(temporary, target);
    // With replace off, an existing target is an expected answer, so this path cleans up without
    // the log entry that fail makes.
    if (error == EEXIST && !replace)
    {
        abandon();
        return error;
    }
    if (error) return fail(error, "could not take its name");
    // The temporary name is gone after the rename; with it cleared, the destructor's abandon has
    // nothing to remove.
    temporary.clear();
    return 0;
}

void WholeFileWriter::abandon()
{
    file.close();
    if (!temporary.empty()) pw::removeFile(temporary);
    temporary.clear();
}

int WholeFileWriter::fail(int error, const char* step)
{
    // Logged before abandon; the error comes back unchanged so callers can return fail(...)
    // directly.
    KV_LOG_AT(LogWarning) << "Writing " << target << " " << step << ": " << pw::errorText(error)
                          << "; the file stays as it was";
    abandon();
    return error;
}

int writeWholeFile(const std::string& osTarget, const void* data, std::size_t size, bool replace)
{
    WholeFileWriter out;
    if (const int error = out.begin(osTarget)) return error;
    // The result can be ignored here because commit checks the remembered error.
    out.write(data, size);
    return out.commit(replace);
}

int copyWholeFile(const std::string& osFrom, const std::string& osTo, bool failIfExists)
{
    pw::DirEntry entry;
    if (const int error = pw::findFirst(osFrom, entry)) return error;
    // An early answer that spares the copying; commit with replace off still catches a target that
    // appears in the meantime.
    if (failIfExists && pw::findFirst(osTo, entry) == 0) return EEXIST;
    // A file is not copied onto itself, under any of its names.
    std::error_code error;
    // The overload with an error code does not throw, and a target that does not exist yet
    // compares as not equivalent, so the copy goes on.
    if (std::filesystem::equivalent(pw::findPathNoCase(osFrom), pw::findPathNoCase(osTo), error))
        return EINVAL;
    WholeFileWriter out;
    if (const int error = out.begin(osTo)) return error;
    // The copy replaces the empty temporary file by path; the open one still names it.
    if (const int error = pw::copyFile(osFrom, out.getTemporaryPath(), false))
    {
        out.abandon();
        KV_LOG_AT(LogWarning) << "Copying " << osFrom << " to " << osTo << " failed: " << pw::errorText(error)
                              << "; the file stays as it was";
        return error;
    }
    return out.commit(!failIfExists);
}
} // namespace vesk::tyr3
