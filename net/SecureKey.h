// The RSA key pair of the secure connection. It is a setting: the string value
// "SecureConnectionKey" of HKEY_CURRENT_USER\SOFTWARE\Korvath 2031 holds the key text (see
// Rsa.h); without it the built-in key serves, which every copy of the program shares. The
// key is never written to a log.
//
//   RsaPrivateKey key;
//   loadSecureKey(key, Registry::user());
//   secure.setKey(key);
#pragma once

#include <string>

namespace platform::win32
{
class Registry;
}

namespace vesk::tyr3::net
{
struct RsaPrivateKey;

// The built-in key text (a 512-bit key).
const std::string& defaultSecureKeyText();
// The setting's text, or the built-in one when the setting is missing or empty.
std::string readSecureKeyText(platform::win32::Registry& settings);
// Parses the key of the setting into the record.
bool loadSecureKey(RsaPrivateKey& key, platform::win32::Registry& settings);
// The key a transport's secure mode uses: the one it was given, else the user's setting (or
// the built-in key); false, logged, when that does not read.
bool chooseSecureKey(RsaPrivateKey& key, const RsaPrivateKey* given);
} // namespace vesk::tyr3::net
