// The video node on the engine's GUI System and a headless renderer: the stem with ".tga"
// finds the video the renderer plays from "Menu/Texture/<stem>.bik", and a change of stem
// cross-fades from one playing video to the other, read back from the screen.
#include "GraphicsTestSupport.h"

#include "ENGINE/RendPCDX8/BinkTexture.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "fx/GuiTexture.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "support/TestVideo.h"
#include "ui/nodes/KvDataNodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vesk;
using namespace vesk::quil;
using tyr3::menu::Tyr3System;

namespace
{
// Red and blue tell the two clips apart, since their green is the same 0x40. Both differ from the
// grey by at least 64 in each channel, well above the tolerance of 12 used by near.
constexpr tyr3::u32 FirstColour = 0xC04020;
constexpr tyr3::u32 SecondColour = 0x2040C0;
constexpr tyr3::u32 Grey = 0x808080;

// Keeps the pictures and alphas of the quads that reach the engine.
class QuadKeepingGui : public Tyr3System
{
public:
    QuadKeepingGui() : Tyr3System(800.0f, 600.0f) {}
    bool drawPicture(Picture* picture, QuadRecord* quad) override
    {
        // Recorded before the base class draws. The alpha of the first vertex stands for the
        // quad's whole fade level.
        drawn.push_back({picture, quad->vertices[0].a});
        return Tyr3System::drawPicture(picture, quad);
    }
    std::vector<std::pair<Picture*, float>> drawn;
};

// Each channel within 12 of the weighted mix of the colours.
bool near(tyr3::u32 got, const std::vector<std::pair<tyr3::u32, float>>& mix)
{
    // Blue, green and red in turn; the top byte is ignored. A quarter of FirstColour over grey
    // wants red 0.25 * 192 + 0.75 * 128 = 144.
    for (int shift : {0, 8, 16})
    {
        float want = 0.0f;
        for (const auto& [colour, weight] : mix)
            want += weight * float(colour >> shift & 0xFF);
        if (std::abs(float(got >> shift & 0xFF) - want) > 12.0f) return false;
    }
    return true;
}

class VideoNodePixelTest : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so it has to be checked
        // here before the GUI is built on a renderer that may not be there.
        if (HasFatalFailure()) return;
        writeVideo("Clip", FirstColour);
        writeVideo("Other", SecondColour);
        gui = std::make_unique<QuadKeepingGui>();
        ASSERT_TRUE(gui->init());
        ASSERT_TRUE(Object::createInto(gui->getStartNodeField(), KvVideoNode::classInfo()));
        video = static_cast<KvVideoNode*>(gui->getStartNode());
        // With the 0.5 s of frame(), a fade of 2 s moves alpha by 0.25 a frame, which a float
        // holds exactly. The tests can therefore compare alphas with ==.
        video->fadeTime = 2.0f;
        video->videoName = new StringData("Clip", nullptr);
        video->play = new FloatData(1.0f, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when gui may still be null. The GUI goes before
        // the renderer that the base class takes down.
        if (gui) gui->shutdown();
        gui.reset();
        RendererFixture::TearDown();
    }
    void writeVideo(const std::string& stem, tyr3::u32 colour)
    {
        testsupport::TestVideoSpec spec;
        spec.sound = false;
        spec.frames = 20;
        // The same colour for whatever arguments come in, so the centre pixel does not depend on
        // which frame of the clip is showing.
        spec.colour = [colour](tyr3::u32, tyr3::u32, tyr3::u32) { return colour; };
        const std::string path = *folder / ("Menu/Texture/" + stem + ".bik");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(testsupport::writeTestVideo(path, spec, error)) << error;
    }
    // One frame of 0.5 s; the centre pixel as 0xRRGGBB.
    tyr3::u32 frame()
    {
        // Emptied per frame, so drawn holds the quads of the latest paint alone and its size is
        // the number of layers on screen.
        gui->drawn.clear();
        tyr3::rend::IRenderer* renderer = tyr3::rend::getRenderer();
        renderer->beginScene();
        renderer->clear(tyr3::rend::CF_Target | tyr3::rend::CF_Depth, 0xFF000000u | Grey, 1.0f, 0);
        gui->update(0.5f);
        gui->paint();
        renderer->endScene();
        // Drops the alpha byte, leaving a value in the same layout as the colour constants.
        return pixel(320, 240) & 0xFFFFFF;
    }
    static bool isVideo(Picture* picture)
    {
        // The GUI hands pictures around as opaque Picture pointers that are GuiTexture objects
        // underneath. A texture without the Bink interface, or a null picture, counts as no video.
        auto* texture = reinterpret_cast<tyr3::fx::GuiTexture*>(picture);
        return texture && tyr3::queryInterfaceAs<tyr3::rend::IBinkTexture>(texture->texture) != nullptr;
    }

    std::unique_ptr<QuadKeepingGui> gui;
    // Points at the node in the GUI's start field and does not own it; not to be used once gui is
    // shut down.
    KvVideoNode* video = nullptr;
};

TEST_F(VideoNodePixelTest, AChangedStemCrossFadesBetweenPlayingVideos)
{
    tyr3::u32 centre = frame();
    ASSERT_EQ(gui->drawn.size(), 1u);
    EXPECT_TRUE(isVideo(gui->drawn[0].first)) << "Clip.tga is served by the video beside it";
    EXPECT_EQ(gui->drawn[0].second, 0.25f);
    EXPECT_TRUE(near(centre, {{FirstColour, 0.25f}, {Grey, 0.75f}})) << std::hex << centre;
    // Three more steps of 0.25 take the fade from 0.25 to 1.
    for (int i = 0; i < 3; ++i)
        centre = frame();
    EXPECT_EQ(gui->drawn.back().second, 1.0f);
    EXPECT_TRUE(near(centre, {{FirstColour, 1.0f}})) << std::hex << centre;

    // Kept to recognise the outgoing video by identity once two quads are drawn.
    Picture* first = gui->drawn.back().first;
    video->videoName->setString(gui.get(), "Other");
    std::vector<float> incoming;
    for (int i = 0; i < 4; ++i)
    {
        centre = frame();
        incoming.push_back(gui->drawn.back().second);
        // Halfway, after 1 s of 2: the outgoing quad comes first and the incoming one covers it.
        // Red is then 0.5 * 32 + 0.25 * 192 + 0.25 * 128 = 96.
        if (i == 1)
        {
            ASSERT_EQ(gui->drawn.size(), 2u);
            EXPECT_EQ(gui->drawn[0].first, first);
            EXPECT_EQ(gui->drawn[0].second, 0.5f);
            EXPECT_TRUE(isVideo(gui->drawn[1].first));
            // The new video at half over the old one at half over the grey.
            EXPECT_TRUE(near(centre, {{SecondColour, 0.5f}, {FirstColour, 0.25f}, {Grey, 0.25f}}))
                << std::hex << centre;
        }
    }
    EXPECT_EQ(incoming, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // At full alpha the new video is the sole quad; the faded-out one is no longer drawn.
    EXPECT_EQ(gui->drawn.size(), 1u);
    EXPECT_TRUE(near(centre, {{SecondColour, 1.0f}})) << std::hex << centre;
}
} // namespace
