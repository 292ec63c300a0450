// The change-only setters the 2D drawing uses, under the one name per state: recording and
// unrecorded forms share the render-state cache's last-sent value, and a recording setter
// takes back a restore still pending for its state.
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "platform/d3d8/Types.h"

#include <gtest/gtest.h>

#include <vector>

namespace fxtest
{
using namespace vesk::tyr3;
namespace d3d = platform::d3d8;

namespace
{
std::vector<rend::DeviceCall>* setterCalls = nullptr;
void observeSetterCall(const rend::DeviceCall& call)
{
    if (setterCalls) setterCalls->push_back(call);
}

class StateSettersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rend::setDeviceCallObserver(&observeSetterCall);
        setterCalls = &calls;
        rend::initStates(nullptr);
        rend::setSceneOpen(true);
        calls.clear();
    }
    void TearDown() override
    {
        rend::applyStates();
        rend::setSceneOpen(false);
        setterCalls = nullptr;
        rend::setDeviceCallObserver(nullptr);
    }
    size_t sentCount(u32 renderState) const
    {
        size_t n = 0;
        for (const rend::DeviceCall& c : calls)
            n += c.kind == rend::DeviceCall::RenderState && c.index == renderState;
        return n;
    }
    std::vector<rend::DeviceCall> calls;
};
} // namespace

TEST_F(StateSettersTest, DepthFunctionAndAlphaReferenceAreSentOnlyWhenTheyChange)
{
    EXPECT_TRUE(rend::unrecorded::setDepthFunc(d3d::CmpGreater));
    EXPECT_FALSE(rend::unrecorded::setDepthFunc(d3d::CmpGreater));
    rend::recording::setDepthFunc(d3d::CmpGreater);
    EXPECT_EQ(sentCount(d3d::RsZFunc), 1u);

    rend::recording::setAlphaRef(77);
    EXPECT_FALSE(rend::unrecorded::setAlphaRef(77));
    EXPECT_EQ(sentCount(d3d::RsAlphaRef), 1u);
}

TEST_F(StateSettersTest, RecordingSetterTakesBackAPendingRestore)
{
    rend::pushStates();
    rend::recording::setAlphaRef(40);
    rend::popStates();
    EXPECT_TRUE(rend::RenderStateCache::isPending(rend::SAlphaTestRef));
    rend::recording::setAlphaRef(40);
    EXPECT_FALSE(rend::RenderStateCache::isPending(rend::SAlphaTestRef));
    EXPECT_TRUE(rend::RenderStateCache::currentFrame().changed[rend::SAlphaTestRef]);

    // An unrecorded setter leaves the restore pending: the next state application wins.
    rend::pushStates();
    rend::recording::setDepthFunc(d3d::CmpEqual);
    rend::popStates();
    rend::unrecorded::setDepthFunc(d3d::CmpNotEqual);
    EXPECT_TRUE(rend::RenderStateCache::isPending(rend::SDepthFunc));
    calls.clear();
    rend::applyStates();
    EXPECT_EQ(sentCount(d3d::RsZFunc), 1u);
}
} // namespace fxtest
