// The strict reader of the version-check service's answer (outside input).
#include "KVMainNewRend/PatchCheck.h"

#include "platform/http/UrlText.h"

#include <vector>

namespace kv
{
namespace
{
constexpr std::size_t MaxVersionNameLength = 256;
constexpr std::size_t MaxDownloadUrlLength = 101;

bool isAnswerNumber(const std::string& text)
{
    // Nine digits give at most 999999999, which fits an int, so the std::stoi calls below can
    // neither overflow nor throw.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool answerHasControlCharacters(const std::string& text)
{
    // Read as unsigned, bytes from 0x80 up do not turn negative and pass for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

} // namespace

// When this answers false, error holds the reason and result may already carry values of keys read
// before the failure, so use result only on true.
bool parseVersionCheckAnswer(const std::string& body, VersionCheckResult& result, std::string& error)
{
    result = VersionCheckResult();
    std::string text = body;
    // Trailing line breaks go first, because the control character check below would refuse them.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || text[0] != '\\')
    {
        error = "the answer does not start with a key";
        return false;
    }
    if (answerHasControlCharacters(text))
    {
        error = "the answer holds control characters";
        return false;
    }
    // "\k1\v1\k2\v2": fields after the leading backslash, alternately keys and values.
    std::vector<std::string> fields;
    // "\newver\1" gives the fields "newver" and "1". A closing backslash adds an empty field, so
    // "\newvername\" is a key with an empty value, while "\" alone gives one field and is refused
    // as odd.
    std::size_t start = 1;
    while (true)
    {
        const std::size_t end = text.find('\\', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.size() % 2 != 0)
    {
        error = "a key has no value";
        return false;
    }
    bool seen[5] = {};
    // The order matters: the index selects the case in the switch, and indices 0 to 2 must hold
    // numbers.
    const char* const keys[5] = {"newver", "lockout", "fpfileid", "newvername", "dlurl"};
    for (std::size_t i = 0; i < fields.size(); i += 2)
    {
        const std::string& key = fields[i];
        const std::string& value = fields[i + 1];
        int which = -1;
        for (int k = 0; k < 5; ++k)
            if (key == keys[k]) which = k;
        if (which < 0)
        {
            error = "unknown key \"" + key + "\"";
            return false;
        }
        if (seen[which])
        {
            error = "the key \"" + key + "\" appears twice";
            return false;
        }
        seen[which] = true;
        if (which <= 2 && !isAnswerNumber(value))
        {
            error = "the value of \"" + key + "\" is not a number";
            return false;
        }
        switch (which)
        {
        case 0:
            result.newVersionAvailable = std::stoi(value) != 0;
            break;
        case 1:
            result.mandatory = std::stoi(value) != 0;
            break;
        case 2:
            result.fileId = std::stoi(value);
            break;
        case 3:
            // An overlong name is cut, whereas an overlong address fails the whole answer further
            // down.
            result.newVersionName = value.substr(0, MaxVersionNameLength);
            break;
        default:
            result.downloadUrl = value;
            break;
        }
    }
    if (!seen[0])
    {
        error = "the answer has no \"newver\"";
        return false;
    }
    // With "newver" 0 the other values are dropped, a set "lockout" included, and the address is
    // not checked.
    if (!result.newVersionAvailable)
    {
        result = VersionCheckResult();
        return true;
    }
    if (result.downloadUrl.size() > MaxDownloadUrlLength ||
        !platform::http::isFetchableUrl(result.downloadUrl))
    {
        error = "the download address is not a usable http or https address";
        return false;
    }
    return true;
}

} // namespace kv
