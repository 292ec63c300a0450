/*
 * Finds the RSA key pair for secure mode. chooseSecureKey() copies a key handed to it, or else
 * goes through loadSecureKey(), which gets the text from readSecureKeyText() and parses it; the
 * registry is read anew on each such call.
 */
#include "net/SecureKey.h"

#include "foundation/Log.h"
#include "net/Rsa.h"

#include "platform/win32/Registry.h"

namespace vesk::tyr3::net
{
namespace pw = platform::win32;

const std::string& defaultSecureKeyText()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The nine fields run on across the joined literals, whose breaks do not fall on field
    // borders.
    static const std::string text =
        "AAACAA==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAKV"
        "Qv5RlzR2nge4muyC+rRdLLluJHNwoykqa9ovJvtI6a5Me483311mnHJqr+ofpbut1L5r7/boMGT3KXATnFSk=@AAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAAE=@AAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACVYYX8PpE+fqK15GGrkSEvr0vQgvGFL4a8K5Mldc"
        "PsilHmf4v40BE9s752+3/YiDVbzuSumbUNTkKuLUr7gglU=@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADPO7Mg"
        "UyGhC8xFHGIc07vVWwVVVa+USBXKlS6bfO+Vaw==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADMN85QcC9gEpf"
        "ADTYSh3Hkl32hvQx8pJgwnxklCvrQuw==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABWh8IK3EtteISp0ukwyk"
        "RjGSeH80hmLRdUSKh2aluL0w==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB2NUtQFk/l7X03Zq5I9WvApMvMx"
        "jAnKeMKKd2VKpDaJw==@AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACyzuyANZtxuCVN0H3Q1CKuqpNyyZ0HtfrC"
        "L/LR710yKg==";
    return text;
}

std::string readSecureKeyText(pw::Registry& settings)
{
    pw::RegistryKey key;
    std::string text;
    // The order matters: the value is queried only once the key is open, and a failure at any of
    // the three tests ends in the built-in text.
    if (settings.openKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) !=
            pw::RegistryResult::Success ||
        settings.queryString(key, "SecureConnectionKey", text) != pw::RegistryResult::Success || text.empty())
        return defaultSecureKeyText();
    return text;
}

bool loadSecureKey(RsaPrivateKey& key, pw::Registry& settings)
{
    return parseRsaPrivateKey(key, readSecureKeyText(settings));
}

bool chooseSecureKey(RsaPrivateKey& key, const RsaPrivateKey* given)
{
    if (given)
    {
        // The record is copied, so the caller's key need not outlive this call.
        key = *given;
        return true;
    }
    if (loadSecureKey(key, pw::Registry::user())) return true;
    KV_LOG_ERROR << "Secure mode: the connection key does not read";
    return false;
}
} // namespace vesk::tyr3::net
