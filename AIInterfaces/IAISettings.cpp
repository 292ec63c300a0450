/*
 * Keeps one pointer per settings base, set by the constructor and cleared by the destructor; the
 * newest object wins.
 */
#include "AIInterfaces/IAISettings.h"

namespace vesk::tyr3::ai
{
namespace
{
IAISettings* publishedSettings = nullptr;
IAISettingsSetup* publishedSetup = nullptr;
} // namespace

IAISettings::IAISettings()
{
    publishedSettings = this;
}

IAISettings::~IAISettings()
{
    // If B was built after A, destroying A leaves B published; destroying B leaves null, not A.
    if (publishedSettings == this) publishedSettings = nullptr;
}

IAISettingsSetup::IAISettingsSetup()
{
    publishedSetup = this;
}

IAISettingsSetup::~IAISettingsSetup()
{
    if (publishedSetup == this) publishedSetup = nullptr;
}

IAISettings* getAISettings()
{
    return publishedSettings;
}

IAISettingsSetup* getAISettingsSetup()
{
    return publishedSetup;
}
} // namespace vesk::tyr3::ai
