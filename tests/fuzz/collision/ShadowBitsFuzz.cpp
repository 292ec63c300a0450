// Fuzz target of the terrain's shadow-bit file: the input is a whole
// "LightmapShadowBits.lsb". Records are read tile by tile until one does not read; each
// record read is looked up at a few texels, written back and read again to the same runs.
#include "geom/terrain/ShadowBits.h"
#include "io/MemoryStream.h"

#include "foundation/Log.h"

#include <cstdlib>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
void quietShadowLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
                    const std::string&)
{
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        for (int l = 0; l < LogLevelCount; ++l)
            setLogSink(l, &quietShadowLog);
        return true;
    }();
    (void)quiet;
    RefPtr<io::MemoryStream> in(io::newMemoryStream());
    in->write(data, u32(size));
    in->seek(0, 0);
    for (int tile = 0; tile < 64; ++tile)
    {
        ShadowBits bits;
        if (!bits.read(*in)) break;
        for (u32 y = 0; y < bits.getRowCount(); y += 7)
            for (u32 x = 0; x <= bits.getWidth(); x += 5)
                (void)bits.isShadowed(x, y);
        RefPtr<io::MemoryStream> out(io::newMemoryStream());
        if (!bits.write(*out)) abort();
        out->seek(0, 0);
        ShadowBits again;
        if (!again.read(*out) || again.getWidth() != bits.getWidth() || again.getRowCount() != bits.getRowCount())
            abort();
        for (u32 r = 0; r < bits.getRowCount(); ++r)
            if (again.getRuns(r) != bits.getRuns(r)) abort();
    }
    return 0;
}
