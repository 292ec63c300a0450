// The light-map samples of one placed mesh: the ".samples" file that ships with the mesh
// (u32 width, u32 height, then per texel, row after row, position xyz and normal xyz as
// f32) handed to the light-map ray tracer in batches, and the 8-bit image its results fill.
// The last release fills the gaps (three passes, each giving an uncovered interior texel
// the average of its covered neighbours) and writes the image as a palettised Targa file.
//
//   ILightmapSamples* s = LightmapSampleSet::load("StandardMesh/bunker.samples",
//                                                 "Levels/x/ObjectLightmaps/bunker_1-2-3.tga");
//   LightmapSample batch[64];
//   while (u32 n = s->getSamples(0, 64, batch)) { trace(batch, n); s->setResults(); }
//   s->release();                                    // writes the map
#pragma once

#include "geom/mesh/MeshInterfaces.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
class LightmapSampleSet final : public RefCounted<ILightmapSamples>
{
public:
    // Texel records read from a file at most (a larger file is refused).
    static constexpr u64 MaxSamples = 16u * 1024u * 1024u;

    // The set of a samples file, writing to destination; null (with a log line) when the file
    // does not open, is cut short, or a path leaves the game folders.
    static LightmapSampleSet* load(const std::string& samplesFile, const std::string& destination);
    // The set of the samples in the stream (named samplesFile in log lines); null, with a log
    // line, when the stream is cut short or holds more samples than a set takes.
    static LightmapSampleSet* read(io::Stream* stream, const std::string& samplesFile,
                                   const std::string& destination);

    IBase* queryInterface(u32 iid) override;
    bool isValid() override { return true; }
    void getInfo(LightmapSample* out, u32 ignored) override;
    u32 getSamples(u32 ignored, u32 maxCount, LightmapSample* out) override;
    void setResults() override;

    u32 getWidth() const { return width; }
    u32 getHeight() const { return height; }
    u32 getValidCount() const { return validCount; }
    const std::vector<u8>& getImage() const { return image; }
    // Three gap-filling passes over an image of width x height bytes.
    static void fillGaps(std::vector<u8>& image, u32 width, u32 height);
    // Writes the image; false when the texture could not be made or saved.
    bool writeImage();

private:
    LightmapSampleSet() = default;
    ~LightmapSampleSet() override;

    struct Record
    {
        Vec3 position;
        Vec3 normal;
    };
    bool isValidRecord(u32 index) const;

    std::vector<Record> records;
    u32 width = 0, height = 0;
    u32 validCount = 0;
    std::vector<u8> image;
    u32 cursor = 0;
    u32 batchStart = 0;
    u32 batchSize = 0;
    LightmapSample* batchOutput = nullptr;
    std::string destination;
};
} // namespace vesk::tyr3::geom
