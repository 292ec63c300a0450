// The WAV reader and its file loader: the fixed header layout, the format record, short and
// lying files, and the loader's one-file memory copy.
#include "SoundTestSupport.h"

#include "sound/WaveFile.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
using WaveFileTest = SoundFixture;

// Builds small WAV files in the fixture's folder, some with deliberately wrong headers, and reads
// them back through WaveFile or directly through the loader. The reader goes through the header in
// a fixed order: the RIFF and WAVE tags, the format body by its declared length, then the data tag
// directly behind it. A header that breaks this order is refused, while a short format body or an
// oversized data length is tolerated. WaveFile::open depends on the sound device, and openWith
// takes the loader to use.
TEST_F(WaveFileTest, ReadsTheFormatRecordAndTheSamples)
{
    struct Case
    {
        const char* what;
        WavLayout layout;
        std::uint16_t expectedTag;
    };
    WavLayout canonical;
    WavLayout withExtra;
    withExtra.formatBodySize = 18;
    WavLayout extensible; // longer body than the record: the rest is skipped
    extensible.formatBodySize = 40;
    extensible.formatTag = 0xFFFE;
    extensible.channels = 2;
    const Case cases[] = {
        {"44-byte header", canonical, 1},
        {"18-byte body", withExtra, 1},
        {"40-byte body", extensible, 0xFFFE},
    };
    for (const Case& c : cases)
    {
        const std::string samples = sineSamples(1000, c.layout.rate, c.layout.channels);
        dir.write("w.wav", wavFile(samples, c.layout));
        WaveFile wave;
        ASSERT_TRUE(wave.open("w.wav")) << c.what;
        EXPECT_EQ(wave.format.formatTag, c.expectedTag) << c.what;
        EXPECT_EQ(wave.format.channels, c.layout.channels) << c.what;
        EXPECT_EQ(wave.format.samplesPerSec, 22050u) << c.what;
        EXPECT_EQ(wave.format.blockAlign, 2 * c.layout.channels) << c.what;
        EXPECT_EQ(wave.format.bitsPerSample, 16) << c.what;
        // A 16-byte body has no such field, so the value cannot come from the file there; the
        // reader has to supply it.
        EXPECT_EQ(wave.format.extraSize, 18) << c.what;
        ASSERT_EQ(wave.sampleBytes, samples.size()) << c.what;
        // Compared by length, since sample data may contain zero bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(wave.samples), wave.sampleBytes), samples) << c.what;
        EXPECT_EQ(wave.fileName, "w.wav");
        wave.freeSamples();
        EXPECT_EQ(wave.samples, nullptr);
    }
}

TEST_F(WaveFileTest, ShortBodyLeavesTheMissingFieldsZero)
{
    WavLayout l;
    l.formatBodySize = 6; // tag, channels and half the rate
    dir.write("short.wav", wavFile(sineSamples(10, 22050), l));
    WaveFile wave;
    ASSERT_TRUE(wave.open("short.wav"));
    EXPECT_EQ(wave.format.formatTag, 1);
    EXPECT_EQ(wave.format.channels, 1);
    // The body ends after the low two bytes of the rate. 22050 fits in 16 bits, so the value comes
    // out whole with the high bytes left zero; a rate above 65535 would be cut.
    EXPECT_EQ(wave.format.samplesPerSec, 22050u & 0xFFFF);
    EXPECT_EQ(wave.format.bitsPerSample, 0);
    EXPECT_EQ(wave.sampleBytes, 20u);
}

TEST_F(WaveFileTest, DataSizeIsCutToTheBytesPresent)
{
    const std::string samples = sineSamples(100, 22050);
    // The samples take 200 bytes, and both 1200 and 0xFFFFFFFF must be cut to that. The second
    // would also wrap a 32-bit sum of offset and size.
    for (std::int64_t declared : {std::int64_t(samples.size() + 1000), std::int64_t(0xFFFFFFFF)})
    {
        WavLayout l;
        l.declaredDataSize = declared;
        dir.write("long.wav", wavFile(samples, l));
        WaveFile wave;
        ASSERT_TRUE(wave.open("long.wav")) << declared;
        EXPECT_EQ(wave.sampleBytes, samples.size()) << declared;
    }
    // No samples at all is still a valid file: open succeeds with a size of zero.
    WavLayout empty;
    dir.write("empty.wav", wavFile("", empty));
    WaveFile wave;
    ASSERT_TRUE(wave.open("empty.wav"));
    EXPECT_EQ(wave.sampleBytes, 0u);
}

TEST_F(WaveFileTest, RefusesOtherLayouts)
{
    const std::string samples = sineSamples(100, 22050);
    struct Case
    {
        const char* what;
        std::string file;
    };
    WavLayout rifx;
    rifx.riffTag = "RIFX";
    WavLayout avi;
    avi.waveTag = "AVI ";
    WavLayout listChunk; // a chunk between format and data
    // The explicit length of 12 keeps the zero bytes of the chunk size, where a plain literal
    // would end early. The chunk is well formed, but the reader does not skip chunks to find the
    // data.
    listChunk.chunkBeforeData = std::string("LIST\4\0\0\0abcd", 12);
    WavLayout hugeBody;
    hugeBody.formatBodySize = 16;
    std::string lyingBody = wavFile(samples, hugeBody);
    // Byte 16 is the low byte of the format body's length. The body starts at 20, so the data tag
    // would be expected at 20 + 240 = 260, past the end of this 244-byte file.
    lyingBody[16] = char(0xF0); // format body claims ~240 bytes: "data" is not where it says
    const Case cases[] = {
        {"big-endian RIFF", wavFile(samples, rifx)},          {"not WAVE", wavFile(samples, avi)},
        {"chunk before data", wavFile(samples, listChunk)},   {"format body past the data tag", lyingBody},
        {"header cut short", wavFile(samples).substr(0, 30)}, {"empty file", ""},
    };
    for (const Case& c : cases)
    {
        dir.write("bad.wav", c.file);
        WaveFile wave;
        EXPECT_FALSE(wave.open("bad.wav")) << c.what;
        // A failed open must leave no sample buffer behind.
        EXPECT_EQ(wave.samples, nullptr) << c.what;
    }
    WaveFile missing;
    EXPECT_FALSE(missing.open("missing.wav"));
}

TEST_F(WaveFileTest, NeedsTheDeviceLoader)
{
    dir.write("w.wav", wavFile(sineSamples(10, 22050)));
    // Without the device open has no loader to use, while the fixture's own loader keeps working.
    destroySoundDevice();
    WaveFile wave;
    EXPECT_FALSE(wave.open("w.wav"));
    EXPECT_TRUE(wave.openWith(loader.get(), "w.wav"));
}

TEST_F(WaveFileTest, LoaderServesOneFileFromMemory)
{
    dir.write("a.bin", "0123456789");
    dir.write("b.bin", "abc");
    ASSERT_TRUE(loader->open("a.bin"));
    EXPECT_EQ(loader->getSize(), 10u);
    char buf[8] = {};
    EXPECT_EQ(loader->read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_TRUE(loader->skip(3));
    EXPECT_EQ(loader->getPosition(), 7u);
    // From 7, skipping 5 would reach 12 of 10 bytes: the call fails but still moves to the end.
    EXPECT_FALSE(loader->skip(5)); // stops at the end
    EXPECT_EQ(loader->getPosition(), 10u);
    EXPECT_TRUE(loader->seek(2));
    // A refused seek, unlike a refused skip, leaves the position alone; the read after close still
    // starts at 2.
    EXPECT_FALSE(loader->seek(11));
    EXPECT_TRUE(loader->close());
    EXPECT_EQ(loader->getSize(), 0u);
    EXPECT_EQ(loader->read(buf, 3), 3u); // the memory copy stays after close
    EXPECT_EQ(std::string(buf, 3), "234");
    // A second file replaces the first copy.
    ASSERT_TRUE(loader->open("b.bin"));
    // Opening starts again at position 0, and a read past the end returns just the 3 bytes there
    // are.
    EXPECT_EQ(loader->read(buf, 8), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_FALSE(loader->open("none.bin"));
}
} // namespace
} // namespace soundtest
