#include "foundation/PasswordText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace vesk::tyr3;

namespace
{
// A password as the console stores it, against what a player may type or send.
struct Case
{
    const char* kept;
    const char* typed;
    bool same;
};
constexpr Case Cases[] = {
    {"kv_secret_9", "kv secret 9", true}, // written in quotes with blanks, typed with blanks
    {"kv_secret_9", "kv_secret_9", true}, // typed as the console hands it on
    {"kv_secret_9", "kv secret_9", true},
    {"kv secret 9", "kv_secret_9", true},
    {"", "", true},
    {"kv_secret_9", "kv secret 8", false},
    {"kv_secret_9", "kv secret 9 ", false}, // one more character
    {"kv_secret_9", "kv secret ", false},
    {"kv_secret_9", "kvsecret9", false},
    {"kv_secret_9", "", false},
    {"", " ", false},
    {"secret", "Secret", false}, // letters keep their case
    {"a-b", "a b", false},       // only the blank stands for '_'
    {"a\tb", "a_b", false},
};

TEST(PasswordText, ABlankAndAnUnderscoreAreOneCharacterAndNothingElseIs)
{
    for (const Case& c : Cases)
    {
        EXPECT_EQ(samePasswordText(c.kept, c.typed), c.same) << '"' << c.kept << "\" \"" << c.typed << '"';
        EXPECT_EQ(samePasswordText(c.typed, c.kept), c.same) << "either way round: " << c.typed;
    }
}

// Fixed fields, zero-padded as the connect request carries them.
TEST(PasswordText, FieldsCompareTheSameWay)
{
    const auto field = [](const std::string& text)
    {
        std::array<u8, 32> f{};
        for (std::size_t i = 0; i < text.size() && i < f.size(); ++i)
            f[i] = u8(text[i]);
        return f;
    };
    for (const Case& c : Cases)
    {
        const auto kept = field(c.kept), typed = field(c.typed);
        EXPECT_EQ(samePasswordBytes(kept.data(), typed.data(), kept.size()), c.same) << c.typed;
    }
    // A blank is no padding: "a " and "a" differ in their second byte.
    const auto a = field("a"), aBlank = field("a ");
    EXPECT_FALSE(samePasswordBytes(a.data(), aBlank.data(), a.size()));
}
} // namespace
