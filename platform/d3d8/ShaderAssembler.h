// The in-process shader assembler: vertex shader text ("vs.1.0", "vs.1.1") and pixel shader
// text ("ps.1.0" to "ps.1.3") to Direct3D 8 function tokens (ShaderTokens.h), as the
// renderer's compiled ".vso" / ".pso" files hold them.
//
//   std::vector<uint32_t> tokens; std::string messages;
//   if (!assembleShader(text, tokens, messages)) log(messages);   // "line 3: unknown ..."
//
// Comments start with ';' or "//" or sit between "/*" and "*/". A '+' before an instruction
// pairs it with the previous one (pixel shaders).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::d3d8
{

// Assembles the text. On success tokens holds the function and messages is empty; on failure
// messages holds one line per error ("line N: ...") and tokens is empty.
bool assembleShader(std::string_view text, std::vector<uint32_t>& tokens, std::string& messages);

} // namespace platform::d3d8
