/*
 * Checks MD5, Blowfish, Base64, big-number, RSA and key-loading code against known answers, round
 * trips and input that must be refused. Keys travel as Base64 text through a parser into a
 * fixed-size record, which RsaCipher takes together with the caller's buffers. A generator seeded
 * with fixed bytes makes the RSA padding, and with it the cipher text, repeatable. That
 * generator's state moves on with use, so a test that expects exact output starts from a fresh
 * seededRandom.
 */
#include "CryptoTestSupport.h"

#include "net/Base64.h"
#include "net/BigNumber.h"
#include "net/Blowfish.h"
#include "net/Md5.h"
#include "net/RandomBytes.h"
#include "net/Rsa.h"
#include "net/SecureKey.h"

#include "platform/win32/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;
using namespace cryptotest;

namespace
{
std::string md5Hex(const std::string& text)
{
    u8 digest[Md5::DigestSize];
    Md5::digest(reinterpret_cast<const u8*>(text.data()), u32(text.size()), digest);
    return toHex(digest, sizeof digest);
}

// Published vectors read each half-block big-endian; this cipher reads them little-endian.
std::vector<u8> swapHalves(std::vector<u8> block)
{
    // Reverses each four-byte half: 01 23 45 67 becomes 67 45 23 01. Doing it twice restores the
    // block, so one helper serves both the plain and the cipher side. Trailing bytes short of four
    // are left as they are.
    for (size_t at = 0; at + 4 <= block.size(); at += 4)
        std::reverse(block.begin() + long(at), block.begin() + long(at) + 4);
    return block;
}

RsaPrivateKey testKey()
{
    RsaPrivateKey key;
    parseRsaPrivateKey(key, TestKeyText);
    return key;
}

RsaRandom seededRandom()
{
    // init comes first and asks for 256 bytes, which the seed 0..255 meets exactly, so generate
    // works on the result. The state is returned by value: a caller gets a generator of its own
    // that starts at the beginning of the same stream.
    RsaRandom random;
    random.init();
    std::vector<u8> seed(256);
    for (int i = 0; i < 256; ++i)
        seed[size_t(i)] = u8(i);
    random.update(seed.data(), u32(seed.size()));
    return random;
}
} // namespace

TEST(Md5, publishedDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    // The 62-character text needs a second block for its padding, since 62 + 1 + 8 is more than
    // 64. The 80 digits fill one block and begin another.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, piecewiseUpdatesGiveTheSameDigest)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += char('a' + i % 26);
    const std::string whole = md5Hex(text);
    // The splits sit round the edges of MD5's 64-byte block and of the 56 bytes that leave room
    // for the length. After 63 the second update has one byte to fill before a block is complete,
    // after 64 nothing is pending, and after 299 it brings a single byte.
    for (u32 split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u})
    {
        Md5 md5;
        md5.init();
        md5.update(reinterpret_cast<const u8*>(text.data()), split);
        md5.update(reinterpret_cast<const u8*>(text.data()) + split, u32(text.size()) - split);
        u8 digest[Md5::DigestSize];
        md5.final(digest);
        EXPECT_EQ(toHex(digest, sizeof digest), whole) << split;
    }
}

TEST(Blowfish, publishedVectorsWithLittleEndianHalves)
{
    struct Case
    {
        std::string key, plain, cipher; // hexadecimal, as published
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        // Keys of 1 and 24 bytes: the schedule wraps round the key.
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
        // The 26 letters as key, "BLOWFISH" as text.
        {"6162636465666768696A6B6C6D6E6F707172737475767778797A", "424C4F5746495348", "324ED0FEF413A203"},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> key = fromHex(c.key);
        Blowfish cipher;
        cipher.setKey(key.data(), int(key.size()));
        // Only the text blocks are swapped; the key goes in as published. The cipher works in
        // place, so the same block is compared with the cipher text and then deciphered back.
        std::vector<u8> block = swapHalves(fromHex(c.plain));
        ASSERT_TRUE(cipher.encrypt(block.data(), 8)) << c.key;
        EXPECT_EQ(block, swapHalves(fromHex(c.cipher))) << c.key;
        ASSERT_TRUE(cipher.decrypt(block.data(), 8)) << c.key;
        EXPECT_EQ(block, swapHalves(fromHex(c.plain))) << c.key;
    }
}

TEST(Blowfish, blocksAreEnciphered_eachOnItsOwn)
{
    u8 key[52];
    for (int i = 0; i < 52; ++i)
        key[i] = u8(i * 7 + 1);
    Blowfish cipher;
    cipher.setKey(key, sizeof key);
    u8 data[24] = {};
    // Blocks 0 and 2 both hold 0..7 and block 1 stays zero. Nothing is chained from one block to
    // the next, so the equal ones must come out equal.
    for (int i = 0; i < 8; ++i)
        data[i] = data[16 + i] = u8(i);
    ASSERT_TRUE(cipher.encrypt(data, sizeof data));
    EXPECT_EQ(std::memcmp(data, data + 16, 8), 0); // equal blocks, equal cipher text
    EXPECT_NE(std::memcmp(data, data + 8, 8), 0);
    ASSERT_TRUE(cipher.decrypt(data, sizeof data));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(data[16 + i], u8(i));
}

TEST(Blowfish, wrongLengthsAndMissingKeysZeroTheData)
{
    struct Case
    {
        const char* name;
        bool keyed;
        int length;
        bool result;
    };
    // A length has to be a multiple of 8: 12 fails, while 0 succeeds with nothing to do. Without a
    // key even a proper length of 16 fails.
    const Case cases[] = {
        {"no bytes", true, 0, true},  {"twelve bytes", true, 12, false}, {"negative", true, -8, false},
        {"no key", false, 16, false}, {"one block", true, 8, true},
    };
    for (const Case& c : cases)
    {
        Blowfish cipher;
        const u8 key[4] = {1, 2, 3, 4};
        if (c.keyed) cipher.setKey(key, 4);
        for (bool decrypting : {false, true})
        {
            u8 data[16];
            // Filled anew for each direction, because the call before has changed the data. The
            // value is not zero, so a wipe can be seen.
            std::memset(data, 0xAB, sizeof data);
            const bool ok = decrypting ? cipher.decrypt(data, c.length) : cipher.encrypt(data, c.length);
            EXPECT_EQ(ok, c.result) << c.name;
            // For a negative length there is nothing to look at, and data + c.length would point
            // before the array.
            if (!c.result && c.length > 0)
            {
                EXPECT_TRUE(std::all_of(data, data + c.length, [](u8 b) { return b == 0; })) << c.name;
            }
        }
    }
    Blowfish empty;
    // A key of no bytes leaves the cipher unkeyed, the same state as in the "no key" case above.
    empty.setKey(nullptr, 0);
    EXPECT_FALSE(empty.isKeyed());
}

TEST(Base64, encodesWithPaddingAndDecodesBack)
{
    struct Case
    {
        std::string bytes;
        const char* text;
    };
    // One byte left over gives two letters and "==", two give three letters and "=". The last row
    // reaches the upper end of the alphabet: its first two groups of six bits are both 63, written
    // as slashes.
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"},
                          {"\xff\xfe\xfd", "//79"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(base64Encode(reinterpret_cast<const u8*>(c.bytes.data()), int(c.bytes.size())), c.text);
        if (c.bytes.empty()) continue;
        u8 out[16] = {};
        u32 written = 0;
        ASSERT_TRUE(base64Decode(c.text, out, sizeof out, &written)) << c.text;
        // Built from the reported count, so this also checks that padding adds no bytes: "Zg=="
        // yields 1 byte and not 3.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), c.bytes) << c.text;
    }
}

TEST(Base64, decodingFiltersAndCompletesGroups)
{
    struct Case
    {
        const char* name;
        std::string text;
        u32 capacity;
        bool result;
        std::string bytes;
    };
    // The letters of "Zm9:" stand for 25, 38, 61 and 63. The last byte joins the low two bits of
    // 61 to the six of 63: 0x40 + 0x3F = 0x7F. "Zg" is read as "ZgAA" and so yields three bytes,
    // where "Zg==" yields one. The explicit length 3 keeps the two zero bytes in the expected
    // string.
    const Case cases[] = {
        {"line breaks and blanks are removed", "Zm9v\r\nYm Fy", 16, true, "foobar"},
        {"a colon counts as 63, like a slash", "Zm9:", 16, true, "fo\x7f"},
        {"a short group is completed with A", "Zg", 16, true, std::string("f\0\0", 3)},
        {"nothing left after filtering", " \n\t", 16, false, ""},
        {"empty text", "", 16, false, ""},
        {"capacity limits what is written", "Zm9vYmFy", 4, true, "foob"},
    };
    for (const Case& c : cases)
    {
        u8 out[16] = {};
        u32 written = 0;
        // Running out of room is not a failure: with a capacity of 4 the call returns true and
        // reports 4 of the 6 bytes. A caller who must notice a cut has to compare the sizes.
        EXPECT_EQ(base64Decode(c.text, out, c.capacity, &written), c.result) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), c.bytes) << c.name;
    }
}

TEST(BigNumber, modularPowersAndReductions)
{
    const BigNumber m = BigNumber::fromWord(1000003); // odd
    // 2^20 mod 1000003 = 1048576 - 1000003.
    EXPECT_EQ(BigNumber::compare(BigNumber::modPow(BigNumber::fromWord(2), BigNumber::fromWord(20), m),
                                 BigNumber::fromWord(48573)),
              0);
    // Fermat: a^(p-1) = 1 mod p for the prime 1000003.
    EXPECT_EQ(
        BigNumber::compare(BigNumber::modPow(BigNumber::fromWord(123456789), BigNumber::fromWord(1000002), m),
                           BigNumber::fromWord(1)),
        0);
    // An even modulus is refused.
    EXPECT_TRUE(
        BigNumber::modPow(BigNumber::fromWord(3), BigNumber::fromWord(3), BigNumber::fromWord(10)).isZero());
    // Byte images: leading zeros allowed in, too small a field refused out.
    const u8 bytes[] = {0, 0, 1, 2, 3};
    // The bytes are big-endian, 0x010203, and the two zeros in front do not count: 1 + 8 + 8 = 17
    // bits. That needs three bytes, so toBytes refuses a field of two and pads a field of four on
    // the left.
    const BigNumber n = BigNumber::fromBytes(bytes, sizeof bytes);
    EXPECT_EQ(n.bitLength(), 17);
    u8 two[2];
    EXPECT_FALSE(n.toBytes(two, 2));
    u8 four[4];
    ASSERT_TRUE(n.toBytes(four, 4));
    EXPECT_EQ(toHex(four, 4), "00010203");
    // mod accepts an even modulus, unlike modPow: 0x010203 mod 256 keeps the last byte, 3.
    EXPECT_EQ(BigNumber::compare(BigNumber::mod(n, BigNumber::fromWord(256)), BigNumber::fromWord(3)), 0);
}

TEST(RsaRandom, needsItsSeedThenFollowsTheDigestChain)
{
    RsaRandom random;
    random.init();
    EXPECT_EQ(random.getBytesNeeded(), 256u);
    u8 out[40];
    // Output is refused while seed bytes are still missing, even for a single byte.
    EXPECT_FALSE(random.generate(out, 1));
    const u8 some[100] = {};
    // The need falls from 256 to 156 and then to 56. The third update brings more than is missing,
    // and the count stops at 0, where a plain unsigned subtraction would wrap to a huge number.
    random.update(some, 100);
    EXPECT_EQ(random.getBytesNeeded(), 156u);
    random.update(some, 100);
    random.update(some, 100);
    EXPECT_EQ(random.getBytesNeeded(), 0u); // not below 0
    // Handed out in pieces, the stream is the same as in one call.
    RsaRandom whole = seededRandom();
    ASSERT_TRUE(whole.generate(out, 40));
    EXPECT_EQ(toHex(out, 40),
              "e4afdfd62981009baaa67923a22b2180a0f3720797efe28821d31bc60643513a90996b6652c557f9");
    RsaRandom pieces = seededRandom();
    u8 part[40];
    // The cuts fall after 7 and 27 bytes, so a later call has to hand out first what the earlier
    // one left over.
    ASSERT_TRUE(pieces.generate(part, 7));
    ASSERT_TRUE(pieces.generate(part + 7, 20));
    ASSERT_TRUE(pieces.generate(part + 27, 13));
    EXPECT_EQ(std::memcmp(out, part, 40), 0);
}

TEST(Rsa, encryptionMatchesAnIndependentComputation)
{
    const RsaPrivateKey key = testKey();
    ASSERT_EQ(key.bits, 512u);
    u8 message[52];
    for (int i = 0; i < 52; ++i)
        message[i] = u8(i + 1);
    // The padding is drawn from this generator, so the expected cipher text holds only for this
    // seed, used from its first byte.
    RsaRandom random = seededRandom();
    // 128 bytes is the size of the key record's modulus field; a 512-bit key fills 64 of them, and
    // size reports how many.
    u8 block[128];
    u32 size = 0;
    ASSERT_TRUE(RsaCipher().publicEncrypt(block, size, message, 52, key, random));
    ASSERT_EQ(size, 64u);
    EXPECT_EQ(toHex(block, 64),
              "82fdfb66b7b8d0815d71e94cf7e8ebedf8618b531ab46b01501432f0b718543c1237ebcb1b927e8cc2"
              "67dd02a02b3f18c4680a888b15a95ad3904c58ec7b4dcc");
    u8 back[128];
    u32 backSize = 0;
    // Decryption strips the padding, so 52 bytes come back out of the 64.
    ASSERT_TRUE(RsaCipher().privateDecrypt(back, backSize, block, size, key));
    ASSERT_EQ(backSize, 52u);
    EXPECT_EQ(std::memcmp(back, message, 52), 0);
}

TEST(Rsa, decryptionChecksThePadding)
{
    const RsaPrivateKey key = testKey();
    struct Case
    {
        const char* name;
        std::string cipherHex;
        bool result;
    };
    // A 512-bit modulus is 64 bytes or 128 digits. 64 bytes of ones are the largest number of that
    // size, so it cannot lie below the modulus. 65 zero bytes are refused for their length,
    // although the number itself is small. The two long texts can be told apart only after
    // deciphering, by the padding.
    const Case cases[] = {
        {"block type 2",
         "34bed59f1dab74d50d2a8c34c94c530e1d3b617def7d8c25902fac3eb67446bbb2f431e6f162abd0d9d5ff5d92744a2f30d"
         "829"
         "7f59593ff72915f137fbe91c54",
         true},
        {"block type 1",
         "6967f6f2834aa3abd0f6a0b6cbe514332b41a8d1d6a79ad5dfaf6efb88438d4b0974cffed610d0918e1e82fd020ae72e56e"
         "001"
         "efbde122f66ee1ebacc828e86c",
         false},
        {"not below the modulus", std::string(128, 'f'), false},
        {"longer than the modulus", std::string(130, '0'), false},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> input = fromHex(c.cipherHex);
        u8 out[128];
        u32 size = 0;
        EXPECT_EQ(RsaCipher().privateDecrypt(out, size, input.data(), u32(input.size()), key), c.result)
            << c.name;
        if (!c.result) continue;
        // The payload of the accepted block is the bytes 100 to 151.
        ASSERT_EQ(size, 52u);
        for (int i = 0; i < 52; ++i)
            EXPECT_EQ(out[i], u8(100 + i));
    }
}

TEST(Rsa, encryptionRefusesWhatDoesNotFit)
{
    const RsaPrivateKey key = testKey();
    u8 input[60] = {};
    u8 out[128];
    u32 size = 0;
    RsaRandom random = seededRandom();
    // PKCS #1 padding takes at least 11 bytes: two in front, eight random ones and a zero. A
    // 64-byte block therefore carries 53 at most, and 54 is one too many.
    EXPECT_TRUE(RsaCipher().publicEncrypt(out, size, input, 53, key, random)); // 53 + 11 = 64
    EXPECT_FALSE(RsaCipher().publicEncrypt(out, size, input, 54, key, random));
    // The padding needs random bytes, so a generator still short of its seed makes encryption fail
    // even for a length that fits.
    RsaRandom unseeded;
    unseeded.init();
    EXPECT_FALSE(RsaCipher().publicEncrypt(out, size, input, 52, key, unseeded));
    // Without a key in the record both directions refuse, even for a single byte.
    RsaPrivateKey none;
    EXPECT_FALSE(RsaCipher().publicEncrypt(out, size, input, 1, none, random));
    EXPECT_FALSE(RsaCipher().privateDecrypt(out, size, input, 0, none));
}

TEST(RsaKeyText, parsesTheNineFields)
{
    const std::string text = TestKeyText;
    // The text is a row of Base64 fields joined by '@'. Checking its length first tells a damaged
    // constant from an error in the parser.
    EXPECT_EQ(text.size(), 972u);
    const RsaPrivateKey key = testKey();
    EXPECT_EQ(key.bits, 512u);
    // A 512-bit modulus sits right-aligned in its 128-byte field.
    EXPECT_TRUE(std::all_of(key.modulus, key.modulus + 64, [](u8 b) { return b == 0; }));
    // The top bit of the first used byte is set, so the modulus has the full 512 bits.
    EXPECT_GE(key.modulus[64], 0x80);
    // The exponent is right-aligned too: 01 00 01, which is 65537, fills the last bytes of its
    // field.
    EXPECT_EQ(toHex(key.publicExponent + 125, 3), "010001");
    RsaPublicKey pub;
    // Takes the same text as the private parser, so one stored string yields both kinds of record
    // with equal bits, modulus and exponent.
    ASSERT_TRUE(parseRsaPublicKey(pub, text));
    EXPECT_EQ(pub.bits, 512u);
    EXPECT_EQ(std::memcmp(pub.modulus, key.modulus, sizeof pub.modulus), 0);
    EXPECT_EQ(std::memcmp(pub.exponent, key.publicExponent, sizeof pub.exponent), 0);
}

TEST(RsaKeyText, missingAndOversizedFieldsAreSurvived)
{
    RsaPrivateKey key;
    // The fill is not zero, so zeros found afterwards must come from the parser.
    std::memset(&key.coefficient, 0x55, sizeof key.coefficient);
    // Two fields only: the record is zeroed first, the rest stays zero.
    ASSERT_TRUE(parseRsaPrivateKey(key, "AAACAA==@AQID"));
    // "AAACAA==" decodes to 00 00 02 00, big-endian 512. "AQID" decodes to 01 02 03 and is stored
    // from the start of its field: the parser does not align a short field to the right. The bits
    // value is taken from the text and not compared with the modulus that follows.
    EXPECT_EQ(key.bits, 512u);
    EXPECT_EQ(toHex(key.modulus, 4), "01020300");
    EXPECT_TRUE(std::all_of(key.coefficient, key.coefficient + 64, [](u8 b) { return b == 0; }));
    // A bits field longer than four bytes fills the four and no more.
    ASSERT_TRUE(parseRsaPrivateKey(key, "AAAAAQEBAQE="));
    // The text decodes to 00 00 00 01 01 01 01 01. The first four bytes give 1, and the other four
    // must not spill into the modulus, which the next check looks at.
    EXPECT_EQ(key.bits, 1u);
    EXPECT_TRUE(std::all_of(key.modulus, key.modulus + 128, [](u8 b) { return b == 0; }));
    ASSERT_TRUE(parseRsaPrivateKey(key, ""));
    EXPECT_EQ(key.bits, 0u);
}

TEST(SecureKey, theSettingReplacesTheBuiltInKey)
{
    namespace pw = platform::win32;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv-secure-key-" + std::to_string(::getpid()) + ".ini");
    // The process id in the name keeps parallel runs apart. An old file under the same id could
    // still hold a setting and hide the built-in key, so it is removed before the settings are
    // opened.
    std::filesystem::remove(file);
    pw::Registry settings(file.string());
    // Without the setting: the built-in 512-bit key, whose two halves belong together.
    EXPECT_EQ(readSecureKeyText(settings), defaultSecureKeyText());
    RsaPrivateKey key;
    ASSERT_TRUE(loadSecureKey(key, settings));
    EXPECT_EQ(key.bits, 512u);
    RsaRandom random = seededRandom();
    const u8 message[52] = {7, 7, 7};
    u8 block[128], back[128];
    u32 size = 0, backSize = 0;
    // The round trip works only if the modulus and both exponents belong together, so it checks
    // more of the built-in key than parsing does.
    ASSERT_TRUE(RsaCipher().publicEncrypt(block, size, message, 52, key, random));
    ASSERT_TRUE(RsaCipher().privateDecrypt(back, backSize, block, size, key));
    EXPECT_EQ(std::memcmp(back, message, 52), 0);
    // With it: the setting's text.
    pw::RegistryKey folder;
    // createKey fills in the folder that setString writes to, so it has to succeed first.
    // readSecureKeyText is given only the settings and must find this path and value name by
    // itself.
    ASSERT_EQ(settings.createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", folder),
              pw::RegistryResult::Success);
    ASSERT_EQ(settings.setString(folder, "SecureConnectionKey", TestKeyText), pw::RegistryResult::Success);
    // The new value is seen through the same settings object, without opening the file again.
    EXPECT_EQ(readSecureKeyText(settings), TestKeyText);
    ASSERT_EQ(settings.setString(folder, "SecureConnectionKey", ""), pw::RegistryResult::Success);
    EXPECT_EQ(readSecureKeyText(settings), defaultSecureKeyText());
    std::filesystem::remove(file);
}

TEST(RandomBytes, fillsTheBufferWithEveryByteValue)
{
    // 65536 bytes give 256 draws per value on average.
    std::vector<u8> bytes(1 << 16);
    ASSERT_TRUE(randomBytes(bytes.data(), int(bytes.size())));
    bool seen[256] = {};
    for (u8 b : bytes)
        seen[b] = true;
    // 255 included: 65536 uniform draws miss a value with a chance of about e^-256.
    EXPECT_TRUE(std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; }));
    // Asking for no bytes succeeds and needs no buffer.
    EXPECT_TRUE(randomBytes(nullptr, 0));
}
