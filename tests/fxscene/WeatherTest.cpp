// Weather layers through the console objects "Weather" and "WPart": particle placement and
// directions, vertex blocks, the packed colour and the ranges of the settings, the cross
// fade, and the weather script that Weather.saveAll writes.
#include "EffectsTestSupport.h"

#include "fx/Weather.h"

#include "foundation/Random.h"
#include "support/PerUserFolder.h"
#include "support/TestPaths.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace fxscenetest
{
namespace
{
class WeatherTest : public EffectsFixture
{
protected:
    // Looks the newest layer up again on each call, so after another Weather.initWeather or a
    // removeLastWeather it refers to a different layer. A layer has to exist before it is used.
    fx::WeatherPart& layer() { return *fx::weather()->getNewestLayer(); }
};

TEST_F(WeatherTest, ParticlesLieInTheScaledSphere)
{
    // The scale 1/0/1 flattens the sphere onto the ground plane: y must be exactly 0, while x and
    // z still lie within the radius of 10.
    runText("Weather.initWeather\nWPart.radius 10\nWPart.scale 1/0/1\nWPart.numParticles 200\n");
    ASSERT_EQ(layer().getParticles().size(), 200u);
    for (const fx::WeatherParticle* p : layer().getParticles())
    {
        EXPECT_EQ(p->position.y, 0.0f);
        EXPECT_LE(std::hypot(p->position.x, p->position.z), 10.0f + 1e-4f);
    }
    // A zero radius puts every particle at the origin after one set of three draws.
    const i32 before = globalRandomGenerator.getState();
    line("WPart.random 0");
    line("WPart.radius 0");
    for (const fx::WeatherParticle* p : layer().getParticles())
        EXPECT_EQ(p->position, Vec3(0, 0, 0));
    // 200 particles with three draws each make 600 generator steps for the two commands together.
    // Retrying points at radius 0, or drawing for random 0, would leave the generator in another
    // state.
    i32 expected = before;
    for (int i = 0; i < 200 * 3; ++i)
        expected = RandomGenerator::step(expected);
    EXPECT_EQ(globalRandomGenerator.getState(), expected);
}

TEST_F(WeatherTest, StreaksNeverPointUpwardsAndGetFourVerticesEach)
{
    runText("Weather.initWeather\nWPart.type 1\nWPart.random 2\nWPart.radius 5\nWPart.numParticles 100\n");
    for (const fx::WeatherParticle* p : layer().getParticles())
    {
        // With random 2 the sideways part may lie anywhere from -2 to 2, but y is kept from going
        // negative.
        EXPECT_GE(p->direction.y, 0.0f);
        EXPECT_LE(std::fabs(p->direction.x), 2.0f);
    }
    // A streak takes four vertices, so 100 particles give 400. Type 0 below needs one vertex for
    // each particle and half the stride, so the type decides both numbers.
    EXPECT_EQ(layer().getVertexCount(), 400u);
    EXPECT_EQ(layer().getVertexStride(), 40u);
    line("WPart.type 0");
    line("WPart.numParticles 3");
    EXPECT_EQ(layer().getVertexCount(), 3u);
    EXPECT_EQ(layer().getVertexStride(), 20u);
    line("WPart.type 7"); // ignored
    EXPECT_EQ(line("WPart.type"), "0");

    // Zero is a valid count, unlike a negative one: it empties the layer but leaves it active.
    // Closing is what clears the active flag.
    line("WPart.numParticles 0");
    EXPECT_TRUE(layer().getParticles().empty());
    EXPECT_EQ(layer().getVertexCount(), 0u);
    EXPECT_EQ(line("WPart.active"), "1");
    line("WPart.close");
    EXPECT_EQ(line("WPart.active"), "0");
}

TEST_F(WeatherTest, ValuesOutsideTheirRangesAreRefused)
{
    runText("Weather.initWeather\nWPart.radius 3\nWPart.numParticles 5\n");
    line("WPart.radius -1"); // would never end the placement loop
    EXPECT_EQ(line("WPart.radius"), "3");
    line("WPart.numParticles -4");
    EXPECT_EQ(layer().getParticles().size(), 5u);
    // A count that is too large is refused like a negative one, and the five particles stay. The
    // log is read after both lines, so either of them may have written the message.
    line("WPart.numParticles 100000000");
    EXPECT_EQ(layer().getParticles().size(), 5u);
    EXPECT_TRUE(log.contains("numParticles"));

    // The rows run on one layer in this order, so a refused value shows what the row before it
    // left. The range is 1 to 64 with both ends allowed. 65 reads back as 1 and not 64, which
    // tells refusing from clamping.
    const struct
    {
        const char* value;
        const char* after;
    } sizes[] = {{"0.5", "1"}, {"65", "1"}, {"64", "64"}, {"1", "1"}, {"12.5", "12.5"}};
    for (const auto& s : sizes)
    {
        line(std::string("WPart.pointSpriteMinSize ") + s.value);
        EXPECT_EQ(line("WPart.pointSpriteMinSize"), s.after) << s.value;
    }
    // The slots are 0 to 7, so 8 is the first index outside. The getter answers with a text,
    // whereas the setter reports through the log.
    EXPECT_EQ(line("WPart.getTexture 8"), "Wrong index!");
    line("WPart.setTexture 8 white.tga");
    EXPECT_TRUE(log.contains("no texture slot 8"));
}

TEST_F(WeatherTest, ColourPacksLowestByteFirstAndTruncates)
{
    line("Weather.initWeather");
    EXPECT_EQ(line("WPart.color"), "1/1/1/1");
    line("WPart.color 0.5/0.25/1/1");
    // 0.5 * 255 = 127.5 is cut to 0x7F and 0.25 * 255 = 63.75 to 0x3F. Red sits in the lowest byte
    // and alpha in the highest, which gives 0xFFFF3F7F.
    EXPECT_EQ(layer().getPackedColor(), 0xFFFF3F7Fu);
    const Vec4 c = layer().getColor();
    // The colour is read back from its bytes, so 0.5 returns as 127/255, slightly less than what
    // was set.
    EXPECT_FLOAT_EQ(c.x, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 63.0f / 255.0f);
    line("WPart.color 1.5/0/0/0");
    EXPECT_EQ(layer().getPackedColor() & 0xFFu, 126u); // 382 cut to its low byte
    // This value does not go through a byte as the colour does: 0.5 comes back as exactly 0.5.
    line("WPart.fadeInValue 0.5");
    EXPECT_EQ(line("WPart.fadeInValue"), "0.5");
}

TEST_F(WeatherTest, CrossFadeIsKeptOnceATimeIsStored)
{
    // A stored time of 0 counts as no fade, so the second call replaces the first and the fade
    // starts from 3.
    runText("Weather.crossFade 1 2 0\nWeather.crossFade 3 4 0\n");
    EXPECT_EQ(fx::weather()->getFadeFrom(), 3);
    // Once the time 2 is stored, the later call changes neither the start nor the time.
    runText("Weather.crossFade 5 6 2\nWeather.crossFade 7 8 9\n");
    EXPECT_EQ(fx::weather()->getFadeFrom(), 5);
    EXPECT_EQ(fx::weather()->getFadeTime(), 2.0f);
}

TEST_F(WeatherTest, WPartActsOnTheNewestLayerAndIsMissingWithoutOne)
{
    // Without a layer the line answers with an error text instead of the empty answer of an
    // accepted setting.
    EXPECT_NE(line("WPart.radius 2"), "");
    runText("Weather.initWeather\nWPart.radius 2\nWeather.initWeather\nWPart.radius 7\n");
    EXPECT_EQ(fx::weather()->getLayers()[0]->getRadius(), 2.0f);
    EXPECT_EQ(fx::weather()->getLayers()[1]->getRadius(), 7.0f);
    // Removing the newest layer makes the one before it the target again, with its own radius of 2
    // untouched.
    line("Weather.removeLastWeather");
    EXPECT_EQ(line("WPart.radius"), "2");
}

TEST_F(WeatherTest, SaveAllWritesEveryLayerAndReplaysThem)
{
    useTempFiles();
    // With no layer there is nothing to save, and the answer is 0.
    EXPECT_EQ(line("Weather.saveAll w.con"), "0");
    runText(
        "Weather.initWeather\nWPart.type 1\nWPart.radius 20\nWPart.partSize 0.05/0.8\nWPart.speed 0/-12/0\n"
        "WPart.numParticles 40\nWPart.random 0.5\n"
        "Weather.initWeather\nWPart.radius 1e-5\nWPart.random 0\nWPart.displacement 1/2/3\n");
    ASSERT_EQ(line("Weather.saveAll w.con"), "1");
    // The second layer shows the defaults of what it was not given: type 0, size 0/0, speed 0/-5/0
    // and no particles. Empty texture slots are written too, with a blank after the number, and
    // 1e-5 is written with a three-digit exponent.
    const std::string expected =
        "rem\nrem *** Weather Data Base  ***\nrem\n"
        "Weather.initWeather\n"
        "WPart.type 1\nWPart.radius 20\nWPart.partSize 0.05/0.8\nWPart.speed 0/-12/0\n"
        "WPart.numParticles 40\n"
        "WPart.setTexture 0 \nWPart.setTexture 1 \nWPart.setTexture 2 \n"
        "WPart.setTexture 3 \nWPart.setTexture 4 \nWPart.setTexture 5 \n"
        "WPart.setTexture 6 \nWPart.setTexture 7 \n"
        "WPart.random 0.5\nWPart.displacement 0/0/0\n"
        "Weather.initWeather\n"
        "WPart.type 0\nWPart.radius 1e-005\nWPart.partSize 0/0\nWPart.speed 0/-5/0\n"
        "WPart.numParticles 0\n"
        "WPart.setTexture 0 \nWPart.setTexture 1 \nWPart.setTexture 2 \n"
        "WPart.setTexture 3 \nWPart.setTexture 4 \nWPart.setTexture 5 \n"
        "WPart.setTexture 6 \nWPart.setTexture 7 \n"
        "WPart.random 0\nWPart.displacement 1/2/3\n";
    EXPECT_EQ(readTempFile("w.con"), expected);

    // The old layers must go first, or the replay would add two more to them. Saving the replayed
    // layers has to give the same text again, so nothing is lost or changed on the way.
    fx::weather()->removeAllWeather();
    runText(expected);
    ASSERT_EQ(fx::weather()->getLayers().size(), 2u);
    EXPECT_EQ(fx::weather()->getLayers()[0]->getParticles().size(), 40u);
    ASSERT_EQ(line("Weather.saveAll again.con"), "1");
    EXPECT_EQ(readTempFile("again.con"), expected);
    EXPECT_EQ(line("Weather.saveAll ../out.con"), "0");
}

// With a per-user folder the script goes there, and the install keeps the level's own.
TEST_F(WeatherTest, SaveAllWritesIntoThePerUserFolder)
{
    useTempFiles();
    files->write("Levels/L/Weather.con", "rem shipped\n");
    // Has to exist before the save, since it is what redirects the written file; the shipped
    // script is already in the data folder by then.
    testsupport::PerUserFolder home;
    runText("Weather.initWeather\nWPart.radius 20\n");
    ASSERT_EQ(line("Weather.saveAll Levels/L/Weather.con"), "1");
    EXPECT_NE(home.dir.read("Levels/L/Weather.con").find("WPart.radius 20\n"), std::string::npos);
    EXPECT_EQ(readTempFile("Levels/L/Weather.con"), "rem shipped\n");
}

TEST_F(WeatherTest, TheSampleWeatherScriptMakesRain)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/Kv2031/Levels/Sample/Weather.con", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    // Every line is taken, the empty texture slots too ("WPart.setTexture 1 ").
    std::istringstream lines(text.str());
    for (std::string l; std::getline(lines, l);)
    {
        // Blank lines and rem lines are skipped. An empty answer means that the setting was
        // accepted, so a failing line is named by its own text.
        if (!l.empty() && l.rfind("rem", 0) != 0) { EXPECT_EQ(line(l), "") << l; }
    }
    EXPECT_EQ(layer().getType(), 1);
    EXPECT_EQ(layer().getParticles().size(), 400u);
    EXPECT_EQ(layer().speed, Vec3(0, -12, 0));
}

TEST_F(WeatherTest, UpdatesFallAndWrapInsideTheLayerBox)
{
    runText(
        "Weather.initWeather\nWPart.random 0\nWPart.radius 10\nWPart.speed 0/-4/0\nWPart.numParticles 50\n");
    // The positions are copied because the update moves the particles in place.
    std::vector<Vec3> before;
    for (const fx::WeatherParticle* p : layer().getParticles())
        before.push_back(p->position);
    fx::weather()->update(1.0f);
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        const Vec3& p = layer().getParticles()[i]->position;
        // The box reaches from -10 to 10. A particle at -7 falls to -11, below the floor, and
        // comes back 20 higher at 9; one at 3 just falls to -1.
        const float expectedY = before[i].y - 4.0f < -10.0f ? before[i].y - 4.0f + 20.0f : before[i].y - 4.0f;
        EXPECT_NEAR(p.y, expectedY, 1e-4f);
        // With random 0 and no sideways speed x is not touched, hence the exact comparison.
        EXPECT_EQ(p.x, before[i].x);
    }
}
} // namespace
} // namespace fxscenetest
