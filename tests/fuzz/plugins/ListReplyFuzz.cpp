// Fuzz target of the master's list reply decoder: the input is a reply as it arrives (the
// header length byte, the header, the cipher text), taken in pieces whose sizes the input's
// own bytes choose. The start must refuse every length outside 6 to 127 and wait for a cut
// header, and the text deciphered in pieces must equal the text deciphered in one call.
#include "plugins/common/Challenge.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vesk::matchmaking::lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view key = "tK3yQ9";
    std::vector<std::uint8_t> whole(data, data + size), pieces(data, data + size);

    ListDecoder one;
    std::size_t consumed = 0;
    const ListReplyStart started = startListReply(one, whole.data(), whole.size(), key, consumed);
    const int h = size > 0 ? (data[0] ^ 0xEC) : -1;
    const bool goodLength = h >= MinListHeader && h <= MaxListHeader;
    if (size == 0 && started != ListReplyStart::NeedMore) std::abort();
    if (size > 0 && !goodLength && started != ListReplyStart::BadHeader) std::abort();
    if (goodLength && (started == ListReplyStart::Started) != (size > std::size_t(h))) std::abort();
    if (started != ListReplyStart::Started) return 0;
    if (consumed != std::size_t(h) + 1) std::abort();

    // Pieces: the receive buffer grows until the header is there, then each later chunk.
    ListDecoder decoder;
    std::size_t filled = 0, used = 0;
    std::size_t step = 1;
    while (filled < size)
    {
        step = 1 + (step * 31 + pieces[filled]) % 97;
        const std::size_t before = filled;
        filled = std::min(size, filled + step);
        if (used == 0)
        {
            if (startListReply(decoder, pieces.data(), filled, key, used) == ListReplyStart::NeedMore)
                continue;
        }
        else
            decoder.apply(pieces.data() + before, filled - before);
    }
    if (used != consumed || std::memcmp(whole.data(), pieces.data(), size) != 0) std::abort();
    return 0;
}
