// System information: computer name, language and locale, memory, and the start-up calls
// that have nothing to do here (COM, the input method editor), which succeed.
//
//   std::string name;
//   if (!getComputerName(name)) log("Unable to retrive computername");
//   ProcessMemoryInfo memory;
//   if (getProcessMemoryInfo(memory)) show(memory.workingSetSize);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::win32
{
// The host name up to its first '.', at most maxLength characters; false when it cannot be
// read or is empty.
bool getComputerName(std::string& name, std::size_t maxLength = 15);

// Locale of the user: LC_ALL, else LC_MESSAGES, else LANG ("de_DE.UTF-8"); "C" when unset.
std::string getSystemLocaleName();
// Language id of a locale name: primary language in bits 0-9, sub-language in bits 10-15
// (0x0409 English (US), 0x0407 German, 0x040C French, 0x0410 Italian, 0x0C0A Spanish,
// 0x041D Swedish, 0x0411 Japanese, 0x0412 Korean, 0x0804 Chinese (PRC)); English (US) for
// "C", "POSIX" and unknown names.
std::uint16_t languageIdForLocale(std::string_view localeName);
std::uint16_t getSystemLanguageId();
// The machine's default locale id: its language id with the default sort order.
std::uint32_t getSystemDefaultLcid();

// Memory of this process, in bytes.
struct ProcessMemoryInfo
{
    std::uint64_t pageFaultCount = 0;     // minor and major faults so far
    std::uint64_t workingSetSize = 0;     // resident now (VmRSS)
    std::uint64_t peakWorkingSetSize = 0; // resident at most (VmHWM)
    std::uint64_t pagefileUsage = 0;      // private memory in use: anonymous resident + swapped
    std::uint64_t peakPagefileUsage = 0;  // the most private memory this call has seen
};
// Reads /proc/self/status and the fault counts; false with *error when it cannot.
bool getProcessMemoryInfo(ProcessMemoryInfo& info, std::string* error = nullptr);
// The status fields of such a text ("VmRSS:   1234 kB"); false when none is found.
bool parseProcessStatus(std::string_view text, ProcessMemoryInfo& info);

// Memory of the machine, in bytes (64-bit: callers with 32-bit fields saturate).
struct MemoryStatus
{
    std::uint32_t memoryLoad = 0; // percent in use
    std::uint64_t totalPhysical = 0;
    std::uint64_t availablePhysical = 0;
};
bool globalMemoryStatus(MemoryStatus& status);

// Nothing to start or switch off here: these succeed.
bool coInitialize();
void coUninitialize();
bool disableInputMethodEditor();
} // namespace platform::win32
