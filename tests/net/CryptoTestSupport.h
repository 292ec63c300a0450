// Helpers of the crypto and secure socket tests: a 512-bit test key (made by
// scripts/make-rsa-key.py, not the built-in one) and hexadecimal byte strings.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace cryptotest
{
inline const char* const TestKeyText =
    "AAACAA==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAK9"
    "thKXrzlR1la0Af/AWmlQ9dRU0dpKUTgmOS+D2vaDYZ0tBG47I5QxilNAeKO3GEJOWqDa1kaDAxiOJxpzZmnU=@AAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAAE=@AAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAXB+3OSrL/66AG4nXpc043mQnyCr02aToFjyTvF/"
    "W1U/wc+LCueeUkVv/Iqe+Ilq9J4oCBffYvC/6gNWovNTNU=@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADhDtph"
    "ccjjH6NZPs33GTJ8ZmGPRgI51Yjk6XrAzeIe1w==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADHi+EGTqvgLV4"
    "c/a8pixQeN2OuEMLTEBAURyYox7mjkw==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAJOVCd+cnf9SX+vGI4pG"
    "G7U37gHmBs+mF38FHFoSqJVQ==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACOafl2m+00+IwDmtZJivYXvqZIk"
    "7PIGN2w6zqDvk9yOw==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACOCO90CXqAOYuXH3FBe++Z+iVGz9bW9je7"
    "sjDAxDDLWw==";

inline std::vector<vesk::tyr3::u8> fromHex(const std::string& hex)
{
    std::vector<vesk::tyr3::u8> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(vesk::tyr3::u8(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string toHex(const vesk::tyr3::u8* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i)
    {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}
} // namespace cryptotest
