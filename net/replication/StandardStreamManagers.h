// The stream manager factory of a real connection: the five managers of a replication
// packet (player actions, net messages, ghosts, chat, events). The game server and the game
// client install it before they make their stream sets; until then the stand-ins answer.
//
//   ScopedStreamManagerFactory managers(&standardStreamManagers());
//   NetStreamConnection link;            // with the five real managers
#pragma once

#include "net/replication/StreamManager.h"

namespace vesk::tyr3::net
{
class StandardStreamManagerFactory final : public IStreamManagerFactory
{
public:
    StreamManager* createStreamManager(StreamKind kind) override;
};

// The one instance.
StandardStreamManagerFactory& standardStreamManagers();

// Installs a factory for its lifetime and puts the previous one back.
class ScopedStreamManagerFactory
{
public:
    explicit ScopedStreamManagerFactory(IStreamManagerFactory* factory);
    ~ScopedStreamManagerFactory();
    ScopedStreamManagerFactory(const ScopedStreamManagerFactory&) = delete;
    ScopedStreamManagerFactory& operator=(const ScopedStreamManagerFactory&) = delete;

private:
    IStreamManagerFactory* previous;
};
} // namespace vesk::tyr3::net
