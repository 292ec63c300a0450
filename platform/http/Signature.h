// Signature checks of downloaded files: an Ed25519 signature of the whole file under a public
// key the caller trusts. Nothing fetched from the network is started unless this passes.
//
//   std::array<unsigned char, 32> key;
//   if (!parsePublicKeyHex(setting, key)) refuse();
//   if (!verifySignature(key, fileBytes, signatureBytes)) refuse();
#pragma once

#include <array>
#include <string>

namespace platform::http
{
using PublicKey = std::array<unsigned char, 32>;

// 64 hexadecimal digits; false for anything else.
bool parsePublicKeyHex(const std::string& text, PublicKey& key);
// True when signature (64 bytes) is the key's Ed25519 signature of data.
bool verifySignature(const PublicKey& key, const std::string& data, const std::string& signature);
} // namespace platform::http
