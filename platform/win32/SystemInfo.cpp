/*
 * Answers questions about the machine and this process from POSIX calls, environment variables and
 * text under /proc. Both memory queries read a whole /proc file into a string and pick fields from
 * it with one shared line scanner, which also turns kB into bytes. The language calls form a
 * chain: environment to locale name, name to language id through a fixed table, id to LCID. The
 * one value kept between calls is an atomic peak of private memory.
 */
#include "platform/win32/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::win32
{
namespace
{
// The number after a "Name:" field of a /proc text, in bytes (the value is in kB).
bool statusField(std::string_view text, std::string_view name, std::uint64_t& bytes)
{
    // bytes is written only on success, so callers preset it and can ignore the result.
    std::size_t pos = 0;
    while (pos < text.size())
    {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // The size test keeps line[name.size()] in range; the colon rules out longer field names
        // that merely begin with name.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':')
            continue;
        std::size_t digit = line.find_first_of("0123456789", name.size());
        if (digit == std::string_view::npos) return false;
        std::uint64_t value = 0;
        for (; digit < line.size() && line[digit] >= '0' && line[digit] <= '9'; ++digit)
            value = value * 10 + std::uint64_t(line[digit] - '0');
        // "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616.
        bytes = value * 1024;
        return true;
    }
    return false;
}

std::string readFile(const char* path)
{
    // A file that cannot be opened gives an empty string, in which no field is found.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::atomic<std::uint64_t> peakPrivate{0};
} // namespace

bool getComputerName(std::string& name, std::size_t maxLength)
{
    // The last byte is never offered to gethostname, so the text stays terminated even when cut.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) return false;
    std::string host(buffer);
    host = host.substr(0, host.find('.'));
    if (host.empty()) return false;
    name = host.substr(0, maxLength);
    return true;
}

std::string getSystemLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset.
        if (value != nullptr && value[0] != 0) return value;
    }
    return "C";
}

std::uint16_t languageIdForLocale(std::string_view localeName)
{
    // "de_AT.UTF-8" becomes "de_AT", then "de" and "AT", which gives 0x0C07.
    std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    std::string_view language = base.substr(0, base.find('_'));
    std::string_view country =
        base.find('_') == std::string_view::npos ? "" : base.substr(base.find('_') + 1);
    struct Entry
    {
        std::string_view language;
        std::string_view country; // empty: any country
        std::uint16_t id;
    };
    // The first match wins, so the entry without a country must stay last for its language; placed
    // earlier, it would hide the others.
    static constexpr Entry table[] = {
        {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009}, {"en", "", 0x0409},
        {"de", "AT", 0x0C07}, {"de", "CH", 0x0807}, {"de", "", 0x0407},   {"fr", "BE", 0x080C},
        {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C}, {"fr", "", 0x040C},   {"it", "", 0x0410},
        {"es", "MX", 0x080A}, {"es", "", 0x0C0A},   {"sv", "", 0x041D},   {"ja", "", 0x0411},
        {"ko", "", 0x0412},   {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "", 0x0804},
    };
    for (const Entry& entry : table)
        if (entry.language == language && (entry.country.empty() || entry.country == country))
            return entry.id;
    return 0x0409;
}

std::uint16_t getSystemLanguageId()
{
    return languageIdForLocale(getSystemLocaleName());
}

std::uint32_t getSystemDefaultLcid()
{
    return getSystemLanguageId();
}

bool parseProcessStatus(std::string_view text, ProcessMemoryInfo& info)
{
    std::uint64_t anon = 0, swap = 0;
    bool found = statusField(text, "VmRSS", info.workingSetSize);
    // The call stands left of || so that it runs even when VmRSS was found.
    found = statusField(text, "VmHWM", info.peakWorkingSetSize) || found;
    bool hasAnon = statusField(text, "RssAnon", anon);
    bool hasSwap = statusField(text, "VmSwap", swap);
    if (hasAnon || hasSwap) info.pagefileUsage = anon + swap;
    info.peakWorkingSetSize = std::max(info.peakWorkingSetSize, info.workingSetSize);
    return found || hasAnon || hasSwap;
}

bool getProcessMemoryInfo(ProcessMemoryInfo& info, std::string* error)
{
    // Parsing leaves absent fields alone, so old values must be cleared first.
    info = ProcessMemoryInfo{};
    if (!parseProcessStatus(readFile("/proc/self/status"), info))
    {
        if (error != nullptr) *error = "cannot read the memory of the process from /proc/self/status";
        return false;
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        info.pageFaultCount = std::uint64_t(usage.ru_minflt) + std::uint64_t(usage.ru_majflt);
    std::uint64_t peak = peakPrivate.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored as much.
    // After a successful one peak still holds the old value, hence the max below: stored 100,
    // usage 150, result 150.
    while (info.pagefileUsage > peak && !peakPrivate.compare_exchange_weak(peak, info.pagefileUsage))
    {
    }
    info.peakPagefileUsage = std::max(peak, info.pagefileUsage);
    return true;
}

bool globalMemoryStatus(MemoryStatus& status)
{
    status = MemoryStatus{};
    std::string text = readFile("/proc/meminfo");
    std::uint64_t total = 0, available = 0;
    // A zero total also takes the fallback, because total is the divisor below.
    if (!statusField(text, "MemTotal", total) || total == 0)
    {
        long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || size <= 0) return false;
        total = std::uint64_t(pages) * std::uint64_t(size);
    }
    if (!statusField(text, "MemAvailable", available)) statusField(text, "MemFree", available);
    // The cap keeps total - available from wrapping below zero.
    available = std::min(available, total);
    status.totalPhysical = total;
    status.availablePhysical = available;
    // Rounds down: 8000 total with 2500 available gives 68.
    status.memoryLoad = std::uint32_t((total - available) * 100 / total);
    return true;
}

bool coInitialize()
{
    return true;
}
void coUninitialize() {}
bool disableInputMethodEditor()
{
    return true;
}
} // namespace platform::win32
