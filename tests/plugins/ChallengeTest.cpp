#include "plugins/common/Challenge.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

using namespace vesk::matchmaking::lobby;

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    if (hex == "-") return bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string text(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

struct Vector
{
    std::string kind, key, input, expected;
};

std::vector<Vector> readVectors()
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/plugins/ChallengeVectors.txt");
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Vector v;
        fields >> v.kind >> v.key >> v.input >> v.expected;
        vectors.push_back(v);
    }
    return vectors;
}

// The list reply deciphered by startListReply and then apply in chunks of the size.
Bytes decipherInChunks(Bytes reply, const std::string& key, std::size_t chunk)
{
    ListDecoder decoder;
    std::size_t header = 0;
    const std::size_t first = std::min(reply.size(), std::size_t(reply[0] ^ 0xEC) + 1);
    EXPECT_EQ(startListReply(decoder, reply.data(), first, key, header), ListReplyStart::Started);
    for (std::size_t at = first; at < reply.size(); at += chunk)
        decoder.apply(reply.data() + at, std::min(chunk, reply.size() - at));
    return Bytes(reply.begin() + std::ptrdiff_t(header), reply.end());
}
} // namespace

TEST(Challenge, WorkedVectors)
{
    std::vector<Vector> vectors = readVectors();
    ASSERT_GE(vectors.size(), 14u);
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.kind + " " + v.input);
        Bytes key = fromHex(v.key), input = fromHex(v.input);
        if (v.kind == "base64")
            EXPECT_EQ(base64Encode(input.data(), input.size()), v.expected == "-" ? "" : v.expected);
        else if (v.kind == "encode")
        {
            encodeChallenge(key.data(), key.size(), input.data(), input.size());
            EXPECT_EQ(input, fromHex(v.expected));
        }
        else if (v.kind == "master")
            EXPECT_EQ(masterChallengeResponse(text(key), text(input)), v.expected);
        else if (v.kind == "query")
            EXPECT_EQ(queryChallengeResponse(text(key), text(input)), v.expected);
        else if (v.kind == "keystream")
        {
            Bytes zeros(fromHex(v.expected).size(), 0);
            ListDecoder decoder;
            decoder.init(input.data(), input.size());
            decoder.apply(zeros.data(), zeros.size());
            EXPECT_EQ(zeros, fromHex(v.expected));
        }
        else if (v.kind == "reply")
            EXPECT_EQ(decipherInChunks(input, text(key), 1000), fromHex(v.expected));
        else
            ADD_FAILURE() << "unknown kind";
    }
}

TEST(Challenge, Base64LengthsAndZeroBits)
{
    const std::uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(base64Encode(six, 6).size(), 8u);
    const std::uint8_t one[1] = {0xFC};
    EXPECT_EQ(base64Encode(one, 1), "/AAA"); // the last two stand for zero bits
    for (std::size_t n = 0; n < 10; ++n)
        EXPECT_EQ(base64Encode(six, std::min<std::size_t>(n, 6)).size(),
                  (std::min<std::size_t>(n, 6) + 2) / 3 * 4);
}

// The keyed hash's published vectors: key 00..0f, the message 00, 01, ... of each length.
TEST(Challenge, KeyedHashVectors)
{
    std::array<std::uint8_t, 16> key{};
    std::uint8_t message[64];
    for (std::uint8_t i = 0; i < 64; ++i)
    {
        message[i] = i;
        if (i < 16) key[i] = i;
    }
    EXPECT_EQ(keyedHash(key, message, 0), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ(keyedHash(key, message, 15), 0xa129ca6149be45e5ull);
    EXPECT_NE(keyedHash(key, message, 8), keyedHash(key, message, 9));
    key[0] ^= 1;
    EXPECT_NE(keyedHash(key, message, 15), 0xa129ca6149be45e5ull);
}

TEST(Challenge, EncodingIsRepeatableAndChainsThroughTheData)
{
    const std::string key = "tK3yQ9";
    const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
    Bytes data(40);
    std::iota(data.begin(), data.end(), std::uint8_t(7));
    Bytes first = data, second = data;
    encodeChallenge(k, key.size(), first.data(), first.size());
    encodeChallenge(k, key.size(), second.data(), second.size());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, data);

    // A changed byte leaves the bytes before it and changes it and every later one (each
    // but by the chance of 1 in 256 that the new value meets the old).
    std::size_t later = 0, differing = 0;
    for (std::size_t changed = 0; changed < data.size(); ++changed)
        for (std::uint8_t flip : {std::uint8_t(1), std::uint8_t(0x80), std::uint8_t(0x5A)})
        {
            Bytes other = data;
            other[changed] ^= flip;
            encodeChallenge(k, key.size(), other.data(), other.size());
            for (std::size_t i = 0; i < changed; ++i)
                EXPECT_EQ(other[i], first[i]) << changed << " " << i;
            for (std::size_t i = changed; i < data.size(); ++i, ++later)
                differing += other[i] != first[i];
        }
    EXPECT_GE(double(differing), 0.98 * double(later)) << differing << " of " << later;

    Bytes untouched = data; // a key of no bytes changes nothing
    encodeChallenge(k, 0, untouched.data(), untouched.size());
    EXPECT_EQ(untouched, data);
}

TEST(Challenge, DecoderInChunksEqualsOneCall)
{
    const Bytes header = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF};
    Bytes plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = std::uint8_t(i * 31 + 7);
    Bytes whole = plain;
    ListDecoder one;
    one.init(header.data(), header.size());
    one.apply(whole.data(), whole.size());
    EXPECT_NE(whole, plain);

    for (std::size_t chunk : {1u, 63u, 64u, 200u})
    {
        SCOPED_TRACE(chunk);
        Bytes pieces = plain;
        ListDecoder decoder;
        decoder.init(header.data(), header.size());
        for (std::size_t at = 0; at < pieces.size(); at += chunk)
            decoder.apply(pieces.data() + at, std::min(chunk, pieces.size() - at));
        EXPECT_EQ(pieces, whole);
    }
}

TEST(Challenge, ListReplyHeaderLengths)
{
    const std::string key = "tK3yQ9";
    struct Case
    {
        int h;
        std::size_t filled;
        ListReplyStart expected;
    };
    const Case cases[] = {
        {0, 200, ListReplyStart::BadHeader},   {5, 200, ListReplyStart::BadHeader},
        {200, 255, ListReplyStart::BadHeader}, {128, 255, ListReplyStart::BadHeader},
        {6, 6, ListReplyStart::NeedMore},      {6, 7, ListReplyStart::Started},
        {127, 127, ListReplyStart::NeedMore},  {127, 128, ListReplyStart::Started},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.h);
        Bytes reply(255, 0x42);
        reply[0] = std::uint8_t(c.h ^ 0xEC);
        ListDecoder decoder;
        std::size_t consumed = 99;
        EXPECT_EQ(startListReply(decoder, reply.data(), c.filled, key, consumed), c.expected);
        EXPECT_EQ(consumed, c.expected == ListReplyStart::Started ? std::size_t(c.h) + 1 : 0u);
    }
    ListDecoder decoder;
    std::size_t consumed = 0;
    EXPECT_EQ(startListReply(decoder, nullptr, 0, key, consumed), ListReplyStart::NeedMore);
}

TEST(Challenge, ReplyInChunksGivesTheSameEntries)
{
    const Vector reply = []
    {
        for (const Vector& v : readVectors())
            if (v.kind == "reply") return v;
        return Vector{};
    }();
    ASSERT_FALSE(reply.kind.empty());
    for (std::size_t chunk : {1u, 5u, 63u, 64u, 200u})
        EXPECT_EQ(decipherInChunks(fromHex(reply.input), text(fromHex(reply.key)), chunk),
                  fromHex(reply.expected))
            << chunk;
}
