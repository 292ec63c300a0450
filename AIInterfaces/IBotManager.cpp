#include "AIInterfaces/IBotManager.h"

namespace vesk::tyr3::ai
{
namespace
{
IBotManager* publishedBotManager = nullptr;
IBotManagerSettings* publishedBotManagerSettings = nullptr;
} // namespace

IBotManager::IBotManager()
{
    publishedBotManager = this;
}

IBotManager::~IBotManager()
{
    if (publishedBotManager == this) publishedBotManager = nullptr;
}

IBotManagerSettings::IBotManagerSettings()
{
    publishedBotManagerSettings = this;
}

IBotManagerSettings::~IBotManagerSettings()
{
    if (publishedBotManagerSettings == this) publishedBotManagerSettings = nullptr;
}

IBotManager* botManager()
{
    return publishedBotManager;
}

IBotManagerSettings* botManagerSettings()
{
    return publishedBotManagerSettings;
}
} // namespace vesk::tyr3::ai
