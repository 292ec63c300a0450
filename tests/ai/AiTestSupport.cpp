#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIModule.h"
#include "foundation/ClassRegistry.h"

namespace aitest
{
using namespace vesk::tyr3;

void startAiModule()
{
    servertest::startSession();
    static const bool started = []
    {
        classRegistry().registerModule(ai::aiModule());
        return ai::aiModule()->init();
    }();
    (void)started;
}

FreshAI::FreshAI()
{
    startAiModule();
    ai::shutdownAI();
    ai::startAI();
}

FreshAI::~FreshAI()
{
    ai::shutdownAI();
    ai::startAI();
}

AiFixture::AiFixture()
{
    servertest::startSession();
}

AiServerFixture::AiServerFixture() = default;
} // namespace aitest
