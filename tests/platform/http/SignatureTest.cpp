// Ed25519 signatures of downloads: the key's text form and the check of a signature.
#include "platform/http/Signature.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using platform::http::PublicKey;

// A key and its signature of "PK\x03\x04 patch bytes", made with the openssl tool.
constexpr const char* KeyHex = "6c4f83eebbc1e6e4177a09ea305a12a14b085f58b459d264e0406cc83cad21cf";
constexpr const char* SignatureHex = "45bdeeb44c79b29ea5b0214562a28fca738f103b5416bba087832645279b2919"
                                     "c11a663b057701aa1c8440817e02d7053843b92bd00cfeeffab35e75c5f88008";

std::string bytesOf(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(SignatureTest, KeysAreSixtyFourHexDigits)
{
    PublicKey key{};
    EXPECT_TRUE(platform::http::parsePublicKeyHex(KeyHex, key));
    EXPECT_EQ(key[0], 0x6c);
    EXPECT_EQ(key[31], 0xcf);
    EXPECT_TRUE(platform::http::parsePublicKeyHex(std::string(64, 'F'), key));
    // Built one by one: a concatenated temporary in the list trips GCC's -Warray-bounds at -O3.
    std::string blankInside(64, 'a');
    blankInside[62] = ' ';
    const std::string bad[] = {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                               std::string(64, 'g'), blankInside};
    for (const std::string& text : bad)
        EXPECT_FALSE(platform::http::parsePublicKeyHex(text, key)) << text;
}

TEST(SignatureTest, OnlyTheSignedBytesUnderTheirKeyPass)
{
    PublicKey key{};
    ASSERT_TRUE(platform::http::parsePublicKeyHex(KeyHex, key));
    const std::string data = "PK\x03\x04 patch bytes";
    const std::string signature = bytesOf(SignatureHex);
    EXPECT_TRUE(platform::http::verifySignature(key, data, signature));

    std::string flipped = signature;
    flipped[0] = char(flipped[0] ^ 0x80);
    PublicKey other = key;
    other[5] ^= 1;
    EXPECT_FALSE(platform::http::verifySignature(key, data + "!", signature));
    EXPECT_FALSE(platform::http::verifySignature(key, data, flipped));
    EXPECT_FALSE(platform::http::verifySignature(other, data, signature));
    EXPECT_FALSE(platform::http::verifySignature(key, data, signature.substr(0, 63)));
    EXPECT_FALSE(platform::http::verifySignature(key, data, signature + "x"));
    EXPECT_FALSE(platform::http::verifySignature(key, data, ""));
}
} // namespace
