/*
 * Turns a hexadecimal key text into raw bytes and checks Ed25519 signatures under such a key
 * through OpenSSL's EVP interface. Both steps answer a plain false on failure, so a set-up error
 * and a mismatch look alike to the caller.
 */
#include "platform/http/Signature.h"

#include <openssl/evp.h>

#include <memory>

namespace platform::http
{
namespace
{
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// The key is filled as the digits are read, so after a false answer its first bytes may already
// have changed.
bool parsePublicKeyHex(const std::string& text, PublicKey& key)
{
    if (text.size() != key.size() * 2) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
    {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // "7f" gives 7 * 16 + 15 = 127.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

bool verifySignature(const PublicKey& key, const std::string& data, const std::string& signature)
{
    constexpr std::size_t SignatureBytes = 64;
    if (signature.size() != SignatureBytes) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!publicKey || !context) return false;
    // The digest argument stays null because Ed25519 does its own hashing.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}
} // namespace platform::http
