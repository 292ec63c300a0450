#include "platform/win32/SystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform::win32;

namespace
{
TEST(SystemInfo, ComputerNameIsTheShortHostName)
{
    std::string name;
    ASSERT_TRUE(getComputerName(name));
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    std::string expected(host);
    expected = expected.substr(0, expected.find('.')).substr(0, 15);
    EXPECT_EQ(name, expected);
    ASSERT_TRUE(getComputerName(name, 3));
    EXPECT_LE(name.size(), 3u);
}

TEST(SystemInfo, LanguageIdsOfLocaleNames)
{
    struct Case
    {
        const char* locale;
        std::uint16_t id;
    };
    const Case cases[] = {{"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"de_DE.UTF-8", 0x0407},
                          {"de_AT", 0x0C07},       {"fr_FR@euro", 0x040C},  {"it_IT", 0x0410},
                          {"es_ES.UTF-8", 0x0C0A}, {"sv_SE", 0x041D},       {"ja_JP.eucJP", 0x0411},
                          {"ko_KR", 0x0412},       {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404},
                          {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
                          {"xx_YY", 0x0409}};
    for (const Case& c : cases)
        EXPECT_EQ(languageIdForLocale(c.locale), c.id) << c.locale;
    EXPECT_EQ(getSystemLanguageId(), languageIdForLocale(getSystemLocaleName()));
    EXPECT_EQ(getSystemDefaultLcid(), getSystemLanguageId()); // the default sort order adds nothing
}

TEST(SystemInfo, ProcessMemoryFromTheStatusText)
{
    ProcessMemoryInfo info;
    EXPECT_TRUE(parseProcessStatus(
        "Name:\tx\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\nRssAnon:\t 512 kB\nVmSwap:\t 4 kB\n", info));
    EXPECT_EQ(info.workingSetSize, 1024u * 1024);
    EXPECT_EQ(info.peakWorkingSetSize, 2048u * 1024);
    EXPECT_EQ(info.pagefileUsage, 516u * 1024);
    ProcessMemoryInfo none;
    EXPECT_FALSE(parseProcessStatus("garbage\nVmRSS\nVmRSSx: 5 kB\n", none));
    EXPECT_EQ(none.workingSetSize, 0u);

    std::string error;
    ASSERT_TRUE(getProcessMemoryInfo(info, &error)) << error;
    EXPECT_GT(info.workingSetSize, 0u);
    EXPECT_GE(info.peakWorkingSetSize, info.workingSetSize);
    EXPECT_GE(info.peakPagefileUsage, info.pagefileUsage);
    EXPECT_GT(info.pageFaultCount, 0u);

    MemoryStatus status;
    ASSERT_TRUE(globalMemoryStatus(status));
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_LE(status.memoryLoad, 100u);
}

TEST(SystemInfo, StartUpCallsWithNothingToDoSucceed)
{
    EXPECT_TRUE(coInitialize());
    coUninitialize();
    EXPECT_TRUE(disableInputMethodEditor());
}
} // namespace
