// The matchmaking protocol's keyed exchanges: the challenge encoder that proves knowledge of
// the game key, the base64 form of a response, the stream cipher of the master server's
// list reply, and the keyed hash behind the host's source cookies. All are pure functions of
// their inputs, fixed by the peers that check them.
//
//   std::string v = masterChallengeResponse(settings.gameKey, challenge); // 8 characters
//   ListDecoder decoder;
//   std::size_t used = 0;
//   if (startListReply(decoder, buffer, filled, key, used) == ListReplyStart::Started)
//       decoder.apply(buffer + used, filled - used);   // then every later chunk
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::matchmaking::lobby
{
// Encodes length bytes of data in place with the key (1 to 255 bytes); each output byte
// depends on the data before it. A key of no bytes leaves the data as it is.
void encodeChallenge(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length);
// Standard base64 without '=' padding: 4 characters for every 3 bytes or part of 3.
std::string base64Encode(const std::uint8_t* data, std::size_t length);

// The answer to the master server's "\secure\" challenge of 6 characters: encoded with
// the game key, each byte xored with the key's, in base64.
std::string masterChallengeResponse(std::string_view gameKey, std::string_view challenge);
// The answer to a query's "\secure\" challenge: encoded with the game key, in base64.
std::string queryChallengeResponse(std::string_view gameKey, std::string_view challenge);

// SipHash-2-4 of the data under a 16-byte key: a 64-bit keyed hash that no one without the
// key can predict.
std::uint64_t keyedHash(const std::array<std::uint8_t, 16>& key, const std::uint8_t* data,
                        std::size_t length);

// The list reply's stream cipher: init with the reply's header, then apply to the bytes
// after it, in one call or in chunks of any size.
class ListDecoder
{
public:
    void init(const std::uint8_t* header, std::size_t length);
    void apply(std::uint8_t* data, std::size_t length);

private:
    void zeroStep();
    void oneStep();
    void push();
    void descend();
    void generateBlock();

    std::array<std::uint32_t, 256> table{};
    std::array<std::uint32_t, 16> stackX{}, stackY{}, stackN{};
    std::size_t depth = 0;
    std::uint32_t x = 0, y = 0, n = 0;
    std::array<std::uint8_t, 64> block{};
    int position = -1; // none before the first block
};

// Header lengths a master's list reply may announce.
inline constexpr int MinListHeader = 6;
inline constexpr int MaxListHeader = 127;

enum class ListReplyStart
{
    NeedMore, // the header has not all arrived
    Started,  // the decoder is ready; consumed bytes were the header
    BadHeader // the announced header length is outside 6 to 127: the list's error 5
};

// Reads the start of a list reply: byte 0 is the header length h xor 0xEC, then h header
// bytes whose first six are xored with the game key. Once more than h bytes are there, it
// restores the header in place, starts the decoder with it and deciphers the bytes after
// it; consumed is then h + 1.
ListReplyStart startListReply(ListDecoder& decoder, std::uint8_t* buffer, std::size_t filled,
                              std::string_view gameKey, std::size_t& consumed);
} // namespace vesk::matchmaking::lobby
