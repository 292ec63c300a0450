/*
 * Turns bytes into Base64 text and back, with each group of up to three bytes standing as four
 * characters. Both directions pass a group through one 24-bit word, first byte highest. Decoding
 * filters the text first and then needs the kept length to be a multiple of four.
 */
#include "net/Base64.h"

namespace vesk::tyr3::net
{
namespace
{
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

u32 valueOf(char c)
{
    if (c >= 'A' && c <= 'Z') return u32(c - 'A');
    if (c >= 'a' && c <= 'z') return u32(c - 'a' + 26);
    if (c >= '0' && c <= '9') return u32(c - '0' + 52);
    return c == '+' ? 62 : 63;
}
} // namespace

std::string base64Encode(const u8* data, int length)
{
    std::string text;
    if (data == nullptr || length < 1) return text;
    text.reserve(size_t((length + 2) / 3 * 4));
    for (int at = 0; at < length; at += 3)
    {
        const int left = length - at;
        // Missing bytes count as zero bits: a lone 0x41 gives the group 0x410000, whose two upper
        // sextets are both 16, so the text is "QQ==".
        const u32 group = u32(data[at]) << 16 | (left > 1 ? u32(data[at + 1]) << 8 : 0) |
                          (left > 2 ? u32(data[at + 2]) : 0);
        text += Alphabet[group >> 18];
        text += Alphabet[(group >> 12) & 63];
        text += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? Alphabet[group & 63] : '=';
    }
    return text;
}

bool base64Decode(const std::string& text, u8* output, u32 capacity, u32* written)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c >= '+' && c <= 'z') kept += c;
    if (written != nullptr) *written = 0;
    if (kept.empty()) return false;
    // Keeps the four reads per group inside the string. The filler counts as data, not as padding:
    // "QUI" becomes "QUIA" and yields 0x41, 0x42 and 0x00.
    while (kept.size() % 4 != 0)
        kept += 'A';
    u32 count = 0;
    auto put = [&](u32 byte)
    {
        if (count < capacity) output[count++] = u8(byte);
    };
    for (size_t at = 0; at < kept.size(); at += 4)
    {
        const u32 group = valueOf(kept[at]) << 18 | valueOf(kept[at + 1]) << 12 | valueOf(kept[at + 2]) << 6 |
                          valueOf(kept[at + 3]);
        put(group >> 16);
        if (kept[at + 2] != '=') put((group >> 8) & 0xFF);
        if (kept[at + 3] != '=') put(group & 0xFF);
    }
    if (written != nullptr) *written = count;
    return true;
}
} // namespace vesk::tyr3::net
