/*
 * Builds clip and skeleton files as byte strings in memory and prepares the global state the
 * animation tests run in. Small helpers append numbers and names to a string; the channel encoder
 * turns floats into 16-bit words, the track writer adds word counts, and the file writers join
 * these parts behind a header. The fixture swaps the main console and then starts the state
 * machine; its destructor stops the machine before it puts the console back.
 */
#include "AnimationTestSupport.h"

#include "console/IConsole.h"
#include "foundation/ByteOrder.h"
#include "geom/animation/AnimationModule.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace geomtest
{
namespace
{
void putU16(std::string& out, u32 v)
{
    u8 b[2];
    writeLE16(b, v);
    // The explicit length keeps zero bytes, at which appending a C string would stop.
    out.append(reinterpret_cast<const char*>(b), 2);
}
void putU32(std::string& out, u32 v)
{
    u8 b[4];
    writeLE32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}
void putF32(std::string& out, float f)
{
    u32 bits;
    // Takes the bit pattern, not the numeric value: 1.0f is stored as 0x3F800000.
    std::memcpy(&bits, &f, 4);
    putU32(out, bits);
}
void putName(std::string& out, const std::string& name)
{
    // The length counts the closing zero byte, so "root" is stored as 5 followed by five bytes.
    putU16(out, u32(name.size() + 1));
    out += name;
    out += '\0';
}

std::vector<u16> encodeChannel(const std::vector<float>& values, u32 precision)
{
    const double scale = std::ldexp(1.0, int(precision)) - 1.0;
    std::vector<u16> words;
    bool constant = true;
    for (float v : values)
        constant = constant && v == values[0];
    // At precision 15 the scale is 32767, so 0.5 becomes 16384 and -1 becomes -32767, stored as
    // 0x8001.
    auto fixed = [scale](float v) { return u16(i16(std::lround(double(v) * scale))); };
    if (constant)
    {
        // The high byte counts the block's words including this header, 0x80 marks a constant
        // block and the low bits hold the frame count: two equal frames give 0x0282 and one value
        // word.
        words.push_back(u16(0x0200 | 0x80 | values.size()));
        words.push_back(fixed(values[0]));
        return words;
    }
    // The frame count has the seven bits below the constant mark, hence the limit of 127. A
    // varying channel of 130 frames becomes two blocks, headed 0x807F and 0x0403.
    for (std::size_t first = 0; first < values.size(); first += 127)
    {
        const std::size_t n = std::min<std::size_t>(127, values.size() - first);
        words.push_back(u16(((n + 1) << 8) | n));
        for (std::size_t i = 0; i < n; ++i)
            words.push_back(fixed(values[first + i]));
    }
    return words;
}

std::string trackBytes(const std::vector<std::vector<u16>>& channels)
{
    std::string out;
    u32 total = 0;
    for (const auto& c : channels)
        total += u32(c.size());
    // The total leaves out the count words themselves: seven constant channels give 14, then a 2
    // before each channel's pair of words.
    putU16(out, total);
    for (const auto& c : channels)
    {
        putU16(out, u32(c.size()));
        for (u16 w : c)
            putU16(out, w);
    }
    return out;
}
} // namespace

// Tracks carry no name, so they must follow in the same order as the names written first.
std::string clipFile(const std::vector<ClipBoneSpec>& bones, u32 frameCount, u32 precision, u32 version)
{
    std::string out;
    putU32(out, version);
    putU16(out, u32(bones.size()));
    for (const ClipBoneSpec& b : bones)
        putName(out, b.name);
    putU32(out, frameCount);
    out += char(precision);
    for (const ClipBoneSpec& b : bones)
    {
        std::vector<std::vector<u16>> channels;
        for (int c = 0; c < 7; ++c)
        {
            std::vector<float> values;
            for (u32 f = 0; f < frameCount; ++f)
            {
                // Past its end a list repeats its last entry, so a bone that stands still needs
                // one position however long the clip is. An empty list is not allowed.
                const Quat& q = b.rotations[std::min<std::size_t>(f, b.rotations.size() - 1)];
                const Vec3& p = b.positions[std::min<std::size_t>(f, b.positions.size() - 1)];
                const float all[7] = {q.x, q.y, q.z, q.w, p.x, p.y, p.z};
                values.push_back(all[c]);
            }
            channels.push_back(encodeChannel(values, precision));
        }
        out += trackBytes(channels);
    }
    return out;
}

// The words bypass encodeChannel, so a test can supply block layouts that it never produces.
std::string rawClipFile(const std::vector<std::vector<u16>>& channels, u32 frameCount, u32 precision)
{
    std::string out;
    putU32(out, 3);
    putU16(out, 1);
    putName(out, "b");
    putU32(out, frameCount);
    out += char(precision);
    out += trackBytes(channels);
    return out;
}

std::string skeletonFile(const std::vector<SkeletonBoneSpec>& bones, u32 version)
{
    std::string out;
    putU32(out, version);
    putU32(out, u32(bones.size()));
    for (const SkeletonBoneSpec& b : bones)
    {
        putName(out, b.name);
        putU16(out, b.parent);
        // Writes the matrix transposed, twelve floats without the fourth column. An offset of (1,
        // 0, 0) without rotation gives 1 0 0 1, 0 1 0 0, 0 0 1 0.
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                putF32(out, b.local.rows[c][r]);
            putF32(out, b.local.rows[3][r]);
        }
    }
    return out;
}

Quat turnZ(float degrees)
{
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives z = w = 0.7071.
    const double half = double(degrees) * 3.14159265358979323846 / 360.0;
    return Quat(0.0f, 0.0f, float(std::sin(half)), float(std::cos(half)));
}

Mat4 translation(const Vec3& t)
{
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(t, 1.0f);
    return m;
}

std::vector<SkeletonBoneSpec> armBones()
{
    // Each matrix is relative to the parent, given as an index into this list, so "lower" ends up
    // at x = 2.
    return {{"root", 0xFFFF, Mat4::identity()},
            {"upper", 0, translation(Vec3(1, 0, 0))},
            {"lower", 1, translation(Vec3(1, 0, 0))}};
}

Skeleton* armSkeleton()
{
    const std::string bytes = skeletonFile(armBones());
    Skeleton* s = Skeleton::create();
    EXPECT_TRUE(s->parse("arm.ske", reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
    return s;
}

void useShippedDataFiles()
{
    RefPtr<io::FileManager> manager(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    // On failure this leaves the function before anything global is changed, but the calling test
    // goes on.
    ASSERT_TRUE(manager && root);
    root->setBaseDirectory(KV_DATA_DIR);
    manager->setRoot(root.get());
    io::setFileManager(manager.get());
    io::setScriptFileRunner(&io::runScriptFileThroughFileManager);
}

void registerAnimationModuleOnce()
{
    // A static local is initialised on the first call, so later fixtures in the same process skip
    // the registration.
    static const bool started = []
    {
        classRegistry().registerModule(geom::animationModule());
        return true;
    }();
    (void)started;
}

AnimationFixture::AnimationFixture()
{
    useTempFiles();
    registerAnimationModuleOnce();
    // The module enters its constants into the main console: ours, while the test runs.
    savedMainConsole = io::mainConsole;
    io::mainConsole = &console;
    geom::animationModule()->init();
    // Read before any test body can change it, so that the destructor can restore it for the next
    // test.
    savedClipsFromCache = AnimationStateMachine::clipsFromCache();
    AnimationStateMachine::init();
}

AnimationFixture::~AnimationFixture()
{
    AnimationStateMachine::shutdown();
    AnimationStateMachine::setClipsFromCache(savedClipsFromCache);
    io::mainConsole = savedMainConsole;
}

void AnimationFixture::writeFile(const std::string& path, const std::string& bytes)
{
    files->write(path, bytes);
}

std::string AnimationFixture::readFile(const std::string& path)
{
    // Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
    // string, so use fileExists to tell it from an empty one.
    std::ifstream in(*files / path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool AnimationFixture::fileExists(const std::string& path)
{
    return std::filesystem::exists(*files / path);
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const Mat4& actual, const Mat4& expected, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.rows[r][c], expected.rows[r][c], tolerance) << "row " << r << " column " << c;
}
} // namespace geomtest
