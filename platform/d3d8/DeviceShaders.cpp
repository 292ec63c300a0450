// The device shader programs: declarations, functions and constants.
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Direct3D.h"
#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d8
{
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Shader programs

Result Device::createVertexShader(const uint32_t* declaration, size_t declarationWords,
                                  const uint32_t* function, size_t functionWords, uint32_t* handle,
                                  uint32_t /*usage*/)
{
    // The declaration is parsed into a local object that enters the table once both declaration
    // and function have been accepted, so a call that fails past this check leaves no entry and
    // the caller's handle at 0. The function is optional; without one the object carries just
    // elements and constants.
    if (!handle || !declaration) return fail(ErrInvalidCall, "a vertex shader needs a declaration");
    *handle = 0;
    VertexShaderObject shader;
    uint32_t stream = 0, offset = 0;
    bool ended = false;
    for (size_t i = 0; i < declarationWords && !ended;)
    {
        // The end token is compared as a whole before its top three bits are read as a kind,
        // because no case of the switch ends the loop.
        uint32_t token = declaration[i];
        uint32_t kind = token >> 29;
        if (token == declEnd())
        {
            ended = true;
            break;
        }
        switch (kind)
        {
        case 0:
            ++i;
            break; // nop
        // Choosing a stream restarts the offset: the elements that follow are laid out from byte 0
        // of that stream.
        case 1:
            stream = token & 0xF;
            if (stream >= MaxStreams) return fail(ErrInvalidData, "declaration stream out of range");
            offset = 0;
            ++i;
            break;
        case 2:
            // Bit 28 marks a gap counted in 32-bit words. A count of 3 moves the offset by 12
            // bytes and adds no element.
            if (token & (1u << 28))
            {
                offset += 4 * ((token >> 16) & 0xF);
            }
            else
            {
                // Each element starts where the one before it ended, so after a 12-byte type at
                // offset 0 the next lands at 12. A type with a size of 0 is one the layer does not
                // know.
                uint32_t type = (token >> 16) & 0xF, reg = token & 0x1F;
                if (declTypeBytes(type) == 0 || reg >= 16)
                    return fail(ErrInvalidData, "declaration register or type out of range");
                shader.elements.push_back(Element{stream, offset, reg, type});
                offset += declTypeBytes(type);
            }
            ++i;
            break;
        case 4:
        {
            // Each constant takes four words after the token: a count of 2 needs 8 more words and
            // moves i by 9. Since i is below declarationWords here, the subtraction cannot wrap.
            uint32_t count = (token >> 25) & 0xF, address = token & 0x7F;
            if (declarationWords - i - 1 < size_t(count) * 4 || address + count > VertexConstantCount)
                return fail(ErrInvalidData, "declaration constants out of range");
            for (uint32_t k = 0; k < count; ++k)
            {
                std::array<float, 4> v;
                // The words hold raw float bits, so they are copied as bytes and not converted as
                // integers.
                std::memcpy(v.data(), declaration + i + 1 + 4 * k, 16);
                shader.constants.push_back({address + k, v});
            }
            i += 1 + size_t(count) * 4;
            break;
        }
        default:
            return fail(ErrInvalidData, "unsupported declaration token");
        }
    }
    // The loop also stops when the words run out; a declaration cut short is refused here.
    if (!ended) return fail(ErrInvalidData, "the declaration has no end token");
    if (function)
    {
        std::string error;
        if (!translateShader(function, functionWords, true, shader.translated, error))
            return fail(ErrInvalidData, "vertex shader: " + error);
        shader.hasFunction = true;
    }
    // Bit 0 marks a handle as a shader, which is how setVertexShader() tells it from a vertex
    // format code. Id 5 becomes handle 11.
    uint32_t id = gl_->nextVertexShader++;
    *handle = (id << 1) | 1;
    gl_->vertexShaders.emplace(*handle, std::move(shader));
    return Ok;
}

Result Device::deleteVertexShader(uint32_t handle)
{
    if (!gl_->vertexShaders.erase(handle)) return fail(ErrInvalidCall, "unknown vertex shader");
    // Deleting the shader in use falls back to a plain position format, so that vertexShader_ does
    // not name an erased entry.
    if (vertexShader_ == handle) vertexShader_ = FvfXyz;
    return Ok;
}

Result Device::setVertexShader(uint32_t handleOrFvf)
{
    if (handleOrFvf & 1)
    {
        auto it = gl_->vertexShaders.find(handleOrFvf);
        if (it == gl_->vertexShaders.end()) return fail(ErrInvalidCall, "unknown vertex shader");
        // Constants from the declaration are loaded each time the shader is set, over values the
        // program put in those registers earlier. The register numbers were range-checked at
        // creation.
        for (auto& [reg, v] : it->second.constants)
            std::memcpy(vertexConstants_[reg], v.data(), 16);
    }
    else
    {
        // The element list is thrown away: the call just proves that the format can be laid out.
        // What is stored is the format code itself.
        std::vector<Element> elements;
        uint32_t size;
        if (!fvfElements(handleOrFvf, elements, &size))
            return fail(ErrInvalidCall, "unsupported vertex format");
    }
    vertexShader_ = handleOrFvf;
    return Ok;
}

Result Device::getVertexShader(uint32_t* handleOrFvf) const
{
    if (!handleOrFvf) return ErrInvalidCall;
    *handleOrFvf = vertexShader_;
    return Ok;
}

Result Device::setVertexShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    // The count is compared with the room left after reg, as reg + count could wrap: 4 +
    // 0xFFFFFFFE gives 2. Testing reg first keeps the subtraction from going below zero.
    if (!data || reg > VertexConstantCount || count > VertexConstantCount - reg)
        return fail(ErrInvalidCall, "vertex shader constants out of range");
    std::memcpy(vertexConstants_[reg], data, size_t(count) * 16);
    return Ok;
}

Result Device::getVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const
{
    if (!data || reg > VertexConstantCount || count > VertexConstantCount - reg) return ErrInvalidCall;
    std::memcpy(data, vertexConstants_[reg], size_t(count) * 16);
    return Ok;
}

Result Device::createPixelShader(const uint32_t* function, size_t functionWords, uint32_t* handle)
{
    if (!handle || !function) return fail(ErrInvalidCall, "a pixel shader needs a function");
    *handle = 0;
    PixelShaderObject shader;
    std::string error;
    // The false asks the translator for a pixel shader, where createVertexShader() passes true.
    if (!translateShader(function, functionWords, false, shader.translated, error))
        return fail(ErrInvalidData, "pixel shader: " + error);
    *handle = gl_->nextPixelShader++;
    gl_->pixelShaders.emplace(*handle, std::move(shader));
    return Ok;
}

Result Device::deletePixelShader(uint32_t handle)
{
    if (!gl_->pixelShaders.erase(handle)) return fail(ErrInvalidCall, "unknown pixel shader");
    // Handle 0 stands for no pixel shader, so deleting the current one unbinds it.
    if (pixelShader_ == handle) pixelShader_ = 0;
    return Ok;
}

Result Device::setPixelShader(uint32_t handle)
{
    // 0 skips the lookup and is the way to switch pixel shaders off.
    if (handle && !gl_->pixelShaders.count(handle)) return fail(ErrInvalidCall, "unknown pixel shader");
    pixelShader_ = handle;
    return Ok;
}

Result Device::getPixelShader(uint32_t* handle) const
{
    if (!handle) return ErrInvalidCall;
    *handle = pixelShader_;
    return Ok;
}

Result Device::setPixelShaderConstant(uint32_t reg, const void* data, uint32_t count)
{
    // Same wrap-free range test as for the vertex constants; one register is 16 bytes, four
    // floats.
    if (!data || reg > PixelConstantCount || count > PixelConstantCount - reg)
        return fail(ErrInvalidCall, "pixel shader constants out of range");
    std::memcpy(pixelConstants_[reg], data, size_t(count) * 16);
    return Ok;
}

Result Device::getPixelShaderConstant(uint32_t reg, void* data, uint32_t count) const
{
    if (!data || reg > PixelConstantCount || count > PixelConstantCount - reg) return ErrInvalidCall;
    std::memcpy(data, pixelConstants_[reg], size_t(count) * 16);
    return Ok;
}
} // namespace platform::d3d8
