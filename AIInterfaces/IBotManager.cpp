#include "AIInterfaces/IBotManager.h"

#include "AIInterfaces/PublishedInterface.h"

namespace vesk::tyr3::ai
{
IBotManager::IBotManager()
{
    PublishedInterface<IBotManager>::publish(this);
}

IBotManager::~IBotManager()
{
    PublishedInterface<IBotManager>::withdraw(this);
}

IBotManagerSettings::IBotManagerSettings()
{
    PublishedInterface<IBotManagerSettings>::publish(this);
}

IBotManagerSettings::~IBotManagerSettings()
{
    PublishedInterface<IBotManagerSettings>::withdraw(this);
}

IBotManager* botManager()
{
    return PublishedInterface<IBotManager>::get();
}

IBotManagerSettings* botManagerSettings()
{
    return PublishedInterface<IBotManagerSettings>::get();
}
} // namespace vesk::tyr3::ai
