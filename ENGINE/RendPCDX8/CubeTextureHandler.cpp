/*
 * Loads a cube map by handing each of its six named faces to the texture manager, so the face
 * files can be of whatever format the manager reads. Both load and describe start with
 * readFaceNames, which checks the text and collects the names before a face is touched. The
 * description is derived from the first face alone.
 */
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "io/Stream.h"

namespace vesk::tyr3::rend
{
namespace
{
constexpr const char* cubeWhat = "Cube map file refused";
constexpr u32 cubeLineLimit = 4095;

// One line without its line feed (and a carriage return before it); false at the end of
// the file or for a line longer than the limit.
bool readCubeLine(io::Stream& stream, std::string& line)
{
    line.clear();
    char c = 0;
    bool any = false;
    // A last line without a line feed still counts, and an empty line returns true with empty
    // text; only a read that gets no byte at all reports the end of the file.
    while (stream.read(&c, 1) == 1)
    {
        any = true;
        if (c == '\n') break;
        // Tested before the append, so 4095 characters pass and one more fails; a carriage return
        // counts too.
        if (line.size() >= cubeLineLimit) return false;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}
} // namespace

const std::string& CubeTextureHandler::getExtension()
{
    static const std::string extension = "RCM";
    return extension;
}

bool CubeTextureHandler::readFaceNames(io::Stream& stream, std::array<std::string, 6>& names)
{
    std::string line;
    if (!readCubeLine(stream, line) || line != "[CubeMap]")
        return texturefile::refuse(cubeWhat, "the first line is not [CubeMap]");
    for (std::string& name : names)
    {
        if (!readCubeLine(stream, line))
            return texturefile::refuse(cubeWhat, "a face line is missing or too long");
        // Only the first '=' separates, so a name may itself contain one.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return texturefile::refuse(cubeWhat, "a face line has no '='");
        // Only leading spaces go: "px=  a.tga" gives "a.tga", while trailing spaces stay in the
        // name. With nothing but spaces after the '=' the result is npos and the name is refused
        // as empty.
        const size_t start = line.find_first_not_of(' ', equals + 1);
        name = start == std::string::npos ? std::string() : line.substr(start);
        if (name.empty()) return texturefile::refuse(cubeWhat, "a face has no texture name");
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and count as control characters.
        for (char c : name)
            if (u8(c) < 0x20) return texturefile::refuse(cubeWhat, "a face name holds a control character");
    }
    return true;
}

bool CubeTextureHandler::load(io::Stream& stream, IBase* object)
{
    ICubeTexture* cube = queryInterfaceAs<ICubeTexture>(object);
    if (!cube) return texturefile::refuse(cubeWhat, "the texture is not a cube texture");
    std::array<std::string, 6> names;
    if (!readFaceNames(stream, names)) return false;
    ITextureManager* manager = getTextureManager();
    if (!manager) return texturefile::refuse(cubeWhat, "there is no texture manager to load the faces");
    // Stops at the first face that fails; the faces loaded before it keep their new contents.
    for (u32 face = 0; face < 6; ++face)
        if (!manager->loadInto(names[face], cube->getFace(face)))
            return texturefile::refuse(cubeWhat, "face " + names[face] + " did not load");
    return true;
}

TextureDescription* CubeTextureHandler::describe(io::Stream& stream)
{
    std::array<std::string, 6> names;
    if (!readFaceNames(stream, names)) return nullptr;
    ITextureManager* manager = getTextureManager();
    TextureDescription* face = manager ? manager->loadDescription(names[0]) : nullptr;
    if (!face) return nullptr;
    // Stays null when the first face is not a 2D texture. Its width becomes the cube's edge.
    TextureDescription* cube = nullptr;
    if (face->queryInterface(TextureDescription2DId))
        cube = makeTextureDescriptionCube(face->getFormat(), face->getLevels(), face->getWidth());
    face->release();
    return cube;
}
} // namespace vesk::tyr3::rend
