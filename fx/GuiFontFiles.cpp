/*
 * Parses text font descriptions and supplies the file streams of the font code. The parser walks
 * through whitespace-separated tokens and acts on the keywords it knows; the texture and the
 * character height it has read so far decide how the glyph entries after them are converted. The
 * input stream copies the whole file into memory when constructed and then serves reads from that
 * copy, while the output stream passes writes straight to the file it holds open.
 */
#include "fx/GuiFontFiles.h"

#include "fx/GuiTexture.h"

#include "foundation/Log.h"
#include "io/FileManager.h"

#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::fx
{
namespace
{
constexpr u32 MaxFontTokenLength = 255;

// Reads the whitespace-separated tokens of a text font description.
class FontTokenReader
{
public:
    FontTokenReader(const u8* data, u32 size) : data(data), size(size) {}

    // Blanks are bytes that read as signed 8-bit numbers of at most 32, including 0x80-0xFF.
    static bool isBlank(u8 byte) { return i8(byte) <= 32; }

    // The next token, or false at the end; `tooLong` is set for a token over the limit.
    bool next(std::string& token)
    {
        while (position < size && isBlank(data[position]))
            ++position;
        if (position >= size) return false;
        const u32 start = position;
        while (position < size && !isBlank(data[position]))
            ++position;
        if (position - start > MaxFontTokenLength)
        {
            // The flag stays set and the position is already behind the token. A caller that reads
            // on through nextOrEmpty therefore continues normally, and the parser refuses the
            // description at its end.
            tooLong = true;
            return false;
        }
        token.assign(reinterpret_cast<const char*>(data + start), position - start);
        return true;
    }
    // An empty text at the end.
    std::string nextOrEmpty()
    {
        std::string token;
        if (!next(token)) token.clear();
        return token;
    }
    // Stops on the line feed itself, which the next token read skips as a blank.
    void skipLine()
    {
        while (position < size && data[position] != '\n')
            ++position;
    }

    bool tooLong = false;

private:
    const u8* data;
    u32 size;
    u32 position = 0;
};

// Text without digits gives 0 and trailing characters are ignored: "12px" is 12. The clamping
// matters where long is wider than 32 bits.
i32 decimalValue(const std::string& token)
{
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > 0x7FFFFFFFL) return 0x7FFFFFFF;
    if (value < -0x7FFFFFFFL) return -0x7FFFFFFF;
    return i32(value);
}

// Destroys the texture read so far, so a refused description leaves the caller nothing to free.
// The result is always false, for use in a return statement.
bool failDescription(TextFontDescription& out, const char* why)
{
    KV_LOG_ERROR << "font description refused: " << why;
    GuiTexture::destroy(out.texture);
    out.texture = nullptr;
    return false;
}
} // namespace

bool parseTextFontDescription(const u8* data, u32 size, TextFontDescription& out)
{
    out = TextFontDescription{};
    FontTokenReader tokens(data, size);
    i32 characterHeight = 0;
    std::string token;
    while (tokens.next(token))
    {
        if (token[0] == '#')
        {
            tokens.skipLine();
        }
        else if (token == "Texture")
        {
            // Drops the "=" between key and value. It has to stand apart: "CharacterHeight=12" is
            // one token, matches no keyword and is passed over.
            tokens.nextOrEmpty();
            const std::string name = tokens.nextOrEmpty();
            // A repeated Texture entry replaces the earlier texture.
            GuiTexture::destroy(out.texture);
            out.texture = GuiTexture::create(name, "", false);
            if (!out.texture) return failDescription(out, "texture cannot be loaded");
            if (out.texture->imageWidth <= 0 || out.texture->imageHeight <= 0)
                return failDescription(out, "texture without size");
            // Texture coordinate per image pixel: an extent of 1 over 256 pixels gives 0.00390625.
            out.uPerPixel = out.texture->uExtent / float(out.texture->imageWidth);
            out.vPerPixel = out.texture->vExtent / float(out.texture->imageHeight);
        }
        else if (token == "CharacterHeight")
        {
            tokens.nextOrEmpty();
            characterHeight = decimalValue(tokens.nextOrEmpty());
        }
        else if (token == "Version")
        {
            tokens.nextOrEmpty();
            if (decimalValue(tokens.nextOrEmpty()) != 1) return failDescription(out, "version is not 1");
        }
        else if (token.size() >= 2 && token[0] == '0' && token[1] == 'x')
        {
            // The steps per pixel come from the texture, so it must be named before the first
            // glyph.
            if (!out.texture) return failDescription(out, "glyph before the texture");
            const unsigned long code = std::strtoul(token.c_str() + 2, nullptr, 16);
            const i32 x = decimalValue(tokens.nextOrEmpty());
            const i32 y = decimalValue(tokens.nextOrEmpty());
            const i32 width = decimalValue(tokens.nextOrEmpty());
            // What follows the three numbers on the line is ignored. This and the reads above come
            // before the range test, so a refused code leaves the reader at the line's end.
            tokens.skipLine();
            if (code > 0xFF)
            {
                KV_LOG_ERROR << "font description: glyph code " << token << " ignored";
                continue;
            }
            TextFontGlyph& glyph = out.glyphs[code];
            glyph.leftU = float(x) * out.uPerPixel;
            glyph.topV = float(y) * out.vPerPixel;
            glyph.uSize = float(width) * out.uPerPixel;
            // Uses the height read so far, so CharacterHeight must precede the glyphs; before it
            // the size is 0. With "0x41 10 20 8", height 16 and a step of 1/256, the glyph gets
            // leftU 0.0390625, uSize 0.03125 and vSize 0.0625.
            glyph.vSize = float(characterHeight) * out.vPerPixel;
        }
    }
    if (tokens.tooLong) return failDescription(out, "token longer than 255 bytes");
    out.height = float(characterHeight);
    return true;
}

// The stream counts as open only once the file has been read; without a file manager, without the
// file or above the size limit it stays closed and empty.
MemoryFileIStream::MemoryFileIStream(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    io::Stream* file = files ? files->open(path, io::OpenExisting, io::Read, 0) : nullptr;
    if (!file) return;
    const u32 size = file->getSize();
    if (size > MaxFileSize)
    {
        KV_LOG_ERROR << "MemoryFileIStream: " << path << " is too large (" << size << " bytes)";
        file->release();
        return;
    }
    data.resize(size);
    u32 done = 0;
    while (done < size)
    {
        // One read may deliver less than asked, so the loop goes on until the size is reached or
        // nothing more comes. The buffer is then cut to the bytes received.
        const u32 got = file->read(data.data() + done, size - done);
        if (got == 0) break;
        done += got;
    }
    data.resize(done);
    file->release();
    opened = true;
}

bool MemoryFileIStream::skip(u32 count)
{
    // Compared with the bytes left, as position + count could overflow. Skipping 5 at position 8
    // of 10 moves to 10 and answers false.
    if (count > bytesLeft())
    {
        position = u32(data.size());
        return false;
    }
    position += count;
    return true;
}

u32 MemoryFileIStream::read(void* buffer, u32 count)
{
    // A request past the end is shortened, so the result can be less than asked and is 0 at the
    // end.
    if (count > bytesLeft()) count = bytesLeft();
    if (count) std::memcpy(buffer, data.data() + position, count);
    position += count;
    return count;
}

bool MemoryFileIStream::seek(u32 absolutePosition)
{
    // The end itself is a valid position; beyond it the position stays unchanged.
    if (absolutePosition > data.size()) return false;
    position = absolutePosition;
    return true;
}

FileOStream::FileOStream(const std::string& path)
{
    // Created anew: a shorter file written over a longer one keeps no stale tail.
    if (io::FileManager* files = io::fileManager())
        stream = files->open(path, io::CreateAlways, io::Write, io::OpenUnbuffered);
    if (!stream) KV_LOG_ERROR << "FileOStream: cannot open " << path << " for writing";
}

FileOStream::~FileOStream()
{
    if (stream) stream->release();
}

u32 FileOStream::write(const void* data, u32 count)
{
    return stream ? stream->write(data, count) : 0;
}

bool FileOStream::seek(u32 absolutePosition)
{
    // The limit keeps the conversion to a signed offset from turning negative.
    return stream && absolutePosition <= 0x7FFFFFFFu && stream->seek(0, i32(absolutePosition));
}
} // namespace vesk::tyr3::fx
