#include "net/replication/StreamManager.h"

#include "foundation/Log.h"
#include "net/BitStream.h"

#include <new>

namespace vesk::tyr3::net
{
namespace
{
class NullStreamManagerFactory final : public IStreamManagerFactory
{
public:
    StreamManager* createStreamManager(StreamKind) override { return new (std::nothrow) NullStreamManager; }
};

IStreamManagerFactory*& installedFactory()
{
    static IStreamManagerFactory* factory = nullptr;
    return factory;
}
} // namespace

u32 StreamManager::release()
{
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* StreamManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IID ? this : nullptr;
}

i32 StreamManager::grownBytes(const BitStream& stream, u32 before)
{
    const u32 now = stream.getByteSize();
    return now > before ? i32(now - before) : 0;
}

StreamBudget::StreamBudget(BitStream& stream, u32 budgetBytes) : stream(stream)
{
    if (budgetBytes == 0) return;
    previousLimit = stream.getWriteLimitBytes();
    const u32 used = (stream.getWritePosition() + 7) / 8;
    const u32 limit = used + budgetBytes;
    if (previousLimit != 0 && previousLimit <= limit) return;
    stream.setWriteLimit(limit);
    lowered = true;
}

StreamBudget::~StreamBudget()
{
    if (lowered) stream.setWriteLimit(previousLimit);
}

bool NullStreamManager::read(BitStream*)
{
    KV_LOG_ERROR << "Section of stream " << getStreamId() << " received, but the stream has no manager";
    return false;
}

IStreamManagerFactory& streamManagerFactory()
{
    static NullStreamManagerFactory standIn;
    IStreamManagerFactory* factory = installedFactory();
    return factory ? *factory : standIn;
}

void setStreamManagerFactory(IStreamManagerFactory* factory)
{
    installedFactory() = factory;
}

IStreamManagerFactory* installedStreamManagerFactory()
{
    return installedFactory();
}
} // namespace vesk::tyr3::net
