// Address texts of the HTTP layer, without the transfer library: which addresses it fetches
// and how a query value is written.
//
//   if (isFetchableUrl(url)) ...;
//   std::string query = "?version=" + escapeQueryValue("KV2031 v1.1"); // "KV2031%20v1.1"
#pragma once

#include <string>

namespace platform::http
{
// True for an address this layer fetches: "http://" or "https://" (any case), a host, and no
// blanks or control characters.
bool isFetchableUrl(const std::string& url);

// The text percent-encoded for a query value: letters, digits and "-._~" stay, every other
// byte becomes %XX.
std::string escapeQueryValue(const std::string& text);
} // namespace platform::http
