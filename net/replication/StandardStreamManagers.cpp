#include "net/replication/StandardStreamManagers.h"

#include "net/replication/ChatManager.h"
#include "net/replication/EventManager.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/PlayerActionManager.h"

#include <new>

namespace vesk::tyr3::net
{
StreamManager* StandardStreamManagerFactory::createStreamManager(StreamKind kind)
{
    switch (kind)
    {
    case StreamKind::PlayerActions:
        return new (std::nothrow) PlayerActionManager;
    case StreamKind::NetMessages:
        return new (std::nothrow) NetMessageManager;
    case StreamKind::Ghosts:
        return new (std::nothrow) GhostManager;
    case StreamKind::Chat:
        return new (std::nothrow) ChatManager;
    case StreamKind::Events:
        return new (std::nothrow) EventManager;
    }
    return new (std::nothrow) NullStreamManager;
}

StandardStreamManagerFactory& standardStreamManagers()
{
    static StandardStreamManagerFactory factory;
    return factory;
}

ScopedStreamManagerFactory::ScopedStreamManagerFactory(IStreamManagerFactory* factory)
    : previous(installedStreamManagerFactory())
{
    setStreamManagerFactory(factory);
}

ScopedStreamManagerFactory::~ScopedStreamManagerFactory()
{
    setStreamManagerFactory(previous);
}
} // namespace vesk::tyr3::net
