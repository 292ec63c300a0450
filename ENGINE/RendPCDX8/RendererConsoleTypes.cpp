/*
 * Converts the multisample and device behaviour modes to and from their names, for streams and for
 * console arguments. Two tables pair values with names; the stream operators search them, and the
 * read and write functions wrap the operators in string streams for the console registry. A read
 * reports success through the stream's fail state, so what an operator does with an unknown word
 * decides whether the console accepts the argument.
 */
#include "ENGINE/RendPCDX8/RendererConsoleTypes.h"

#include "console/ConsoleTypes.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::tyr3::rend
{
namespace
{
struct NamedMode
{
    u32 value;
    const char* name;
};

// Both directions use this table, so a new mode needs an entry here to be printed or read.
// MSMUnknown is absent and therefore prints as nothing.
const NamedMode multiSampleNames[] = {
    {MSMNone, "MSMNone"},
    {MSM2SamplesMultiSampleLinear, "MSM2SamplesMultiSampleLinear"},
    {MSM2SamplesMultiSampleLinearQuinCunx, "MSM2SamplesMultiSampleLinearQuinCunx"},
    {MSM2SamplesSuperSampleHorizontalLinear, "MSM2SamplesSuperSampleHorizontalLinear"},
    {MSM2SamplesSuperSampleVerticalLinear, "MSM2SamplesSuperSampleVerticalLinear"},
    {MSM4SamplesMultiSampleLinear, "MSM4SamplesMultiSampleLinear"},
    {MSM4SamplesMultiSampleGaussian, "MSM4SamplesMultiSampleGaussian"},
    {MSM4SamplesSuperSampleLinear, "MSM4SamplesSuperSampleLinear"},
    {MSM4SamplesSuperSampleGaussian, "MSM4SamplesSuperSampleGaussian"},
    {MSM9SamplesMultiSampleGaussian, "MSM9SamplesMultiSampleGaussian"},
    {MSM9SamplesSuperSampleGaussian, "MSM9SamplesSuperSampleGaussian"},
    {MSMPrefilterDefault, "MSMPrefilterDefault"},
    {MSMPrefilter_XRGB_1555, "MSMPrefilter_XRGB_1555"},
    {MSMPrefilter_RGB_565, "MSMPrefilter_RGB_565"},
    {MSMPrefilter_XRBG_8888, "MSMPrefilter_XRBG_8888"},
    {MSMPrefilter_ARGB_8888, "MSMPrefilter_ARGB_8888"},
};

const NamedMode behaviourNames[] = {
    {DBMHardwareVertexProcessing, "DBMHardwareVertexProcessing"},
    {DBMMixedVertexProcessing, "DBMMixedVertexProcessing"},
    {DBMPureDevice, "DBMPureDevice"},
    {DBMSoftwareVertexProcessing, "DBMSoftwareVertexProcessing"},
};

// Fails only when the text holds no word at all. An unknown word counts as read, with MSMUnknown
// as its value.
bool readMultiSample(const std::string& text, MultiSampleMode& mode)
{
    std::istringstream in(text);
    in >> mode;
    return !in.fail();
}
void writeMultiSample(const MultiSampleMode& mode, std::string& text)
{
    std::ostringstream out;
    out << mode;
    text = out.str();
}
bool readBehaviour(const std::string& text, DeviceBehaviourMode& mode)
{
    std::istringstream in(text);
    in >> mode;
    return !in.fail();
}
void writeBehaviour(const DeviceBehaviourMode& mode, std::string& text)
{
    std::ostringstream out;
    out << mode;
    text = out.str();
}
} // namespace

std::ostream& operator<<(std::ostream& out, MultiSampleMode mode)
{
    // Compares whole values and not bits, so a combination such as 3 (1 and 2) prints nothing.
    // Without this overload the unscoped enum would print as a number.
    for (const NamedMode& m : multiSampleNames)
        if (m.value == u32(mode)) return out << m.name;
    return out;
}

std::istream& operator>>(std::istream& in, MultiSampleMode& mode)
{
    std::string word;
    // With no word to read, the stream is already failed and the mode keeps its old value.
    if (!(in >> word)) return in;
    // Set before the search, so it remains when no name matches.
    mode = MSMUnknown;
    for (const NamedMode& m : multiSampleNames)
        if (word == m.name) mode = MultiSampleMode(m.value);
    return in;
}

std::ostream& operator<<(std::ostream& out, DeviceBehaviourMode mode)
{
    for (const NamedMode& m : behaviourNames)
        if (m.value == u32(mode)) return out << m.name;
    return out;
}

std::istream& operator>>(std::istream& in, DeviceBehaviourMode& mode)
{
    std::string word;
    if (!(in >> word)) return in;
    // Case is ignored here, so "dbmpuredevice" gives DBMPureDevice (3), while the multisample
    // reader needs the exact spelling.
    for (const NamedMode& m : behaviourNames)
        if (equalsNoCase(word, m.name))
        {
            mode = DeviceBehaviourMode(m.value);
            return in;
        }
    // Reached only when no name matched. The word itself was extracted successfully, so the
    // failure must be set by hand for readBehaviour to return false.
    in.setstate(std::ios::failbit);
    return in;
}

void registerRendererConsoleTypes()
{
    // The static makes the work happen once, whether the start-up initialiser below or
    // registerRendererConsoleMethods calls first.
    static const bool done = []
    {
        io::registerConsoleType<MultiSampleMode, &readMultiSample, &writeMultiSample>("MultiSampleMode");
        io::registerConsoleType<DeviceBehaviourMode, &readBehaviour, &writeBehaviour>("DeviceBehaviourMode");
        return true;
    }();
    (void)done;
}

namespace
{
// Entered with the other static registrations, so that scripts can use them at once.
const bool typesRegistered = (registerRendererConsoleTypes(), true);
} // namespace
} // namespace vesk::tyr3::rend
