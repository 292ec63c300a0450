// The device's draw calls. Each call is one DrawCommand taken through its steps in order:
// check the call, find the vertex layout, find the last vertex the call reads (so that every
// read stays inside the buffers), bind the streams, pick or build the GL program, set its
// uniforms, bind the textures, set the fixed GL state, and draw.
#include "platform/d3d8/DeviceInternals.h"

#include "platform/d3d8/Formats.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d8
{
using namespace detail;

namespace
{
// The result feeds two places: it is part of the program key through describeFrame, and
// bindTextures skips a stage whose value is 0. A stage counts as empty both when no texture is set
// and when the texture has no GL object.
uint8_t samplerKindOf(const BaseTexture* t)
{
    if (!t || !t->glTexture()) return 0;
    switch (t->getType())
    {
    case RtypeCubeTexture:
        return 2;
    case RtypeVolumeTexture:
        return 3;
    default:
        return 1;
    }
}

// The GL attribute format of a declaration type.
struct AttributeFormat
{
    // The defaults describe four plain floats, so the cases in attributeFormatOf set just what
    // differs. DeclUByte4 and DeclShort4, for instance, change the type and keep the size of 4.
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
};

AttributeFormat attributeFormatOf(uint32_t declType)
{
    AttributeFormat f;
    switch (declType)
    {
    case DeclFloat1:
        f.size = 1;
        break;
    case DeclFloat2:
        f.size = 2;
        break;
    case DeclFloat3:
        f.size = 3;
        break;
    case DeclColor:
        // GL accepts GL_BGRA in place of a component count, but only together with normalized
        // data. A packed colour 0xAARRGGBB lies in little-endian memory as B, G, R, A, and this
        // makes it reach the shader as r, g, b, a in 0..1.
        f.size = GL_BGRA;
        f.type = GL_UNSIGNED_BYTE;
        f.normalized = GL_TRUE;
        break;
    case DeclUByte4:
        // Not normalized: a byte of 255 reaches the shader as 255.0, not as 1.0.
        f.type = GL_UNSIGNED_BYTE;
        break;
    case DeclShort2:
        f.size = 2;
        f.type = GL_SHORT;
        break;
    case DeclShort4:
        f.type = GL_SHORT;
        break;
    default:
        break;
    }
    return f;
}

// Any value without a case of its own, including the plain add operation, gives GL_FUNC_ADD.
GLenum blendEquationOf(uint32_t blendOp)
{
    switch (blendOp)
    {
    case BlendOpSubtract:
        return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin:
        return GL_MIN;
    case BlendOpMax:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

void copyColor(const ColorValue& c, float* out)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}
} // namespace

// An object serves one draw. Each step of run() leaves its results in the members for later steps,
// and the fixed-function keys are only added to (flags are set, stageCount grows), so a second
// run() on the same object would start from stale keys. It keeps references to the device and the
// request, which must both outlive it.
class DrawCommand
{
public:
    DrawCommand(Device& device, const DrawRequest& request) : d(device), r(request) {}

    Result run()
    {
        // The scene check comes before the test for an empty draw, so a draw of zero primitives
        // outside a scene still fails. Inside a scene it succeeds before its primitive type is
        // looked at.
        if (d.sceneDepth_ == 0) return d.fail(ErrInvalidCall, "drawing outside beginScene/endScene");
        if (d.lostState_) return ErrDeviceLost;
        if (r.primitiveCount == 0) return Ok;
        if (!vertexCountOf(r.type, r.primitiveCount, &count, &mode))
            return d.fail(ErrInvalidCall, "bad primitive type or count");
        // The steps from bindStreams on call GL directly and rely on this context being current.
        if (!d.makeCurrent()) return d.fail(ErrNotAvailable, "no OpenGL context");
        if (Result e = resolveVertexLayout(); e != Ok) return e;
        if (Result e = findLastVertex(); e != Ok) return e;
        if (Result e = bindStreams(); e != Ok) return e;
        // This must follow bindStreams, which notes in fixedKey the vertex inputs the program is
        // chosen by. The uniform setters after it need both the chosen program and its being in
        // use.
        if (Result e = useProgram(); e != Ok) return e;
        setTransformUniforms();
        setLightUniforms();
        setMaterialAndEffectUniforms();
        bindTextures();
        applyFixedState();
        issueDraw();
        // Reached only when every step succeeded, so a refused draw does not mark the targets.
        d.markRenderTargetsRendered();
        return Ok;
    }

private:
    // The shader's declaration or the FVF in stream 0.
    Result resolveVertexLayout()
    {
        // The lowest bit tells the two meanings of the value apart: an odd one is the handle of a
        // created shader, an even one is an FVF code to be expanded into elements.
        if (d.vertexShader_ & 1)
        {
            auto it = d.gl_->vertexShaders.find(d.vertexShader_);
            if (it == d.gl_->vertexShaders.end()) return d.fail(ErrInvalidCall, "no vertex shader");
            vs = &it->second;
            // This points into the shader table instead of copying, so the entry must stay in
            // place until the draw ends.
            elements = &vs->elements;
        }
        else if (!fvfElements(d.vertexShader_, fvfLayout, &fvfSize))
        {
            return d.fail(ErrInvalidCall, "unsupported vertex format");
        }
        // A user-memory draw brings a single block of vertices, which stands in for stream 0. An
        // element of another stream would have no data to read.
        if (r.userVertices)
            for (const Element& e : *elements)
                if (e.stream != 0) return d.fail(ErrInvalidCall, "user-memory draws use stream 0 only");
        return Ok;
    }

    // The indices of the call, and the largest vertex they (or the vertex range) reach.
    Result findLastVertex()
    {
        if (!r.indexed)
        {
            // The sum is made in 64 bits so that a large start cannot wrap round and look small.
            // Two triangles from vertex 10 read 6 vertices, and the last is 10 + 6 - 1 = 15.
            lastVertex = uint64_t(r.startVertex) + count - 1;
            return Ok;
        }
        uint32_t maxIndex = 0;
        if (r.userIndices)
        {
            // Any format but FmtIndex32 is read as 16-bit here; drawIndexedPrimitiveUP has already
            // refused everything except the two index formats.
            indexSize = r.userIndexFormat == FmtIndex32 ? 4 : 2;
            maxIndex = IndexBuffer::scanLargest(static_cast<const uint8_t*>(r.userIndices), count, indexSize);
        }
        else
        {
            if (!d.indices_) return d.fail(ErrInvalidCall, "no index buffer");
            indexSize = d.indices_->indexSize();
            // The range has to be checked before largestIndex goes through it. The sum is 64-bit,
            // so a huge startIndex cannot wrap past the test.
            if (uint64_t(r.startIndex) + count > d.indices_->indexCount())
                return d.fail(ErrInvalidCall, "the draw reads past the index buffer");
            maxIndex = d.indices_->largestIndex(r.startIndex, count);
        }
        // The caller states how many vertices the memory holds, and this is the bound for it. With
        // minIndex 4 and vertexCount 10, index 13 is accepted and 14 is refused. Draws from
        // buffers are held to the real buffer sizes in bindStreams instead.
        if (r.userIndices && r.vertexCount && maxIndex >= uint64_t(r.minIndex) + r.vertexCount)
            return d.fail(ErrInvalidCall, "an index is outside the vertices given");
        // GL adds the base vertex to each index, so it counts towards the reach: a largest index
        // of 20 with base 100 reads vertex 120. Draws with user indices ignore the base, just as
        // issueDraw passes 0 for them.
        lastVertex = uint64_t(maxIndex) + (r.userIndices ? 0 : d.baseVertexIndex_);
        return Ok;
    }

    // The vertex attributes from the streams (or the user's vertices), checked against the
    // buffer sizes; notes which inputs the fixed-function program gets.
    Result bindStreams()
    {
        // Attribute pointers, enabled arrays and the index buffer binding are all stored in the
        // vertex array object, so it must be bound before any of them is set.
        g.BindVertexArray(d.gl_->vao);
        uint32_t wanted = 0;
        if (r.userVertices)
        {
            // The copy starts at vertex 0 even if the lowest index is higher, so the indices can
            // be used unchanged. A last vertex of 15 with a stride of 32 uploads 16 * 32 = 512
            // bytes.
            const uint64_t bytes = (lastVertex + 1) * r.userStride;
            // The limit is 256 MiB. It keeps one stray large index from asking for an enormous
            // upload.
            if (bytes > (256u << 20)) return d.fail(ErrInvalidCall, "too much user vertex data");
            g.BindBuffer(GL_ARRAY_BUFFER, d.gl_->streamVertices);
            g.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), r.userVertices, GL_STREAM_DRAW);
        }
        for (const Element& e : *elements)
        {
            const uint32_t stride = r.userVertices ? r.userStride : d.streams_[e.stream].stride;
            if (!r.userVertices)
            {
                VertexBuffer* vb = d.streams_[e.stream].buffer;
                if (!vb) return d.fail(ErrInvalidCall, "stream " + std::to_string(e.stream) + " is not set");
                // GL does not allow drawing from a buffer that is mapped in the ordinary way, so
                // the draw is refused.
                if (vb->mappedForWriting())
                    return d.fail(ErrInvalidCall, "stream " + std::to_string(e.stream) + " is locked");
                VertexBufferDesc desc;
                vb->getDesc(&desc);
                // The test uses the end of this element in the last vertex, not the end of the
                // whole vertex. With last vertex 15, stride 32 and three floats at offset 0, 15 *
                // 32 + 0 + 12 = 492 bytes are enough, although sixteen full vertices take 512.
                if (lastVertex * stride + e.offset + declTypeBytes(e.type) > desc.size)
                    return d.fail(ErrInvalidCall, "the draw reads past a vertex buffer");
                g.BindBuffer(GL_ARRAY_BUFFER, vb->glBuffer());
            }
            else
            {
                // The upload holds whole strides, so an element that fits in one stride also fits
                // in the last vertex. Three floats at offset 12 end at 24 and need a stride of at
                // least 24.
                if (e.offset + declTypeBytes(e.type) > r.userStride)
                    return d.fail(ErrInvalidCall, "the vertex stride is smaller than the vertex format");
                // VertexAttribPointer records whichever array buffer is bound when it is called,
                // so the binding is made for each element before its pointer is set.
                g.BindBuffer(GL_ARRAY_BUFFER, d.gl_->streamVertices);
            }
            const AttributeFormat f = attributeFormatOf(e.type);
            wanted |= 1u << e.reg;
            // As a buffer is bound, the last argument is a byte offset into it and not an address,
            // hence the cast.
            g.VertexAttribPointer(e.reg, f.size, f.type, f.normalized, GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(e.offset)));
            noteFixedInput(e);
        }
        // Only the arrays whose use changed are switched. An attribute without an array reads
        // (0, 0, 0, 1); GL leaves the value undefined after drawing from an array, so an
        // attribute that had one is given the value again.
        DeviceGL& s = *d.gl_;
        // If the last draw used locations 0 and 3 and this one uses only 0, location 3 is switched
        // off and given (0, 0, 0, 1), while location 0 is left alone. This runs after all elements
        // have passed their checks, so a refused draw leaves the enabled arrays matching the saved
        // masks.
        for (GLuint loc = 0; loc < 16; ++loc)
        {
            const uint32_t bit = 1u << loc;
            if ((wanted & bit) && !(s.enabledAttributes & bit)) g.EnableVertexAttribArray(loc);
            if (!(wanted & bit) && (s.enabledAttributes & bit)) g.DisableVertexAttribArray(loc);
            if (!(wanted & bit) && (s.attributesToReset & bit)) g.VertexAttrib4f(loc, 0, 0, 0, 1);
        }
        s.enabledAttributes = wanted & 0xFFFFu;
        // The arrays enabled now are those whose constant value this draw leaves undefined, so
        // they are the ones to restore when a later draw goes without them.
        s.attributesToReset = s.enabledAttributes;
        return Ok;
    }

    // Registers follow the fixed-function numbering of Direct3D 8: 0 is the position, 3 the
    // normal, 5 and 6 the two colours, and 7 to 14 the eight texture coordinate sets. The notes
    // matter only when the fixed-function vertex program is used.
    void noteFixedInput(const Element& e)
    {
        // Already transformed positions are recognised from an FVF alone. A layout that comes from
        // a shader declaration leaves rhw unset, even with four floats in register 0.
        if (e.reg == 0 && !vs && e.type == DeclFloat4 && (d.vertexShader_ & FvfPositionMask) == FvfXyzRhw)
            fixedKey.rhw = true;
        if (e.reg == 3) fixedKey.normal = true;
        if (e.reg == 5) fixedKey.diffuse = true;
        if (e.reg == 6) fixedKey.specular = true;
        // The float types are numbered from 0 for one float, so the type plus one is the component
        // count. DeclFloat2 in register 8 stores 2 in texCoords[1]; a type that is not a float is
        // entered as 4.
        if (e.reg >= 7 && e.reg < 15)
            fixedKey.texCoords[e.reg - 7] = uint8_t(e.type <= DeclFloat4 ? e.type + 1 : 4);
    }

    // The per-pixel state every program variant depends on.
    void describeFrame()
    {
        // Both key functions read frame, so it has to be filled before they run.
        const uint32_t* rs = d.renderStates_;
        const bool fog = rs[RsFogEnable] != 0;
        frame.flat = rs[RsShadeMode] == ShadeFlat;
        frame.fogEnable = fog;
        // With fog off the table mode is entered as 0, so changing the mode then does not lead to
        // another program.
        frame.tableFog = fog ? uint8_t(rs[RsFogTableMode] & 3) : 0;
        frame.alphaTest = rs[RsAlphaTestEnable] != 0;
        frame.alphaFunc = rs[RsAlphaFunc];
        frame.pointSprite = rs[RsPointSpriteEnable] && r.type == PtPointList;
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            frame.samplerKind[s] = samplerKindOf(d.textures_[s]);
            const uint32_t flags = d.stageStates_[s][TssTextureTransformFlags];
            // The low byte of the flags is the number of coordinates and the projected flag lies
            // above it. A projected three-coordinate setup, 0x103, gives 3; without the flag the
            // entry is 0, meaning no division.
            frame.projectedCount[s] = (flags & TtffProjected) ? uint8_t(flags & 0xFF) : 0;
        }
    }

    void vertexProgramKey(ProgramKey& key)
    {
        // A shader object may hold just a declaration. Its elements then describe the vertices,
        // but the fixed-function program processes them, so vs alone does not decide the path.
        if (vs && vs->hasFunction)
        {
            key.add(0x56530000u); // "VS"
            key.add(d.vertexShader_);
            // Flat shading is part of the key because shaderVertexSource writes different source
            // for it. Whatever else changes that source must be added here too, or a cached
            // program would be used wrongly.
            key.add(frame.flat);
            return;
        }
        const uint32_t* rs = d.renderStates_;
        fixedKey.lighting = rs[RsLighting] != 0;
        fixedKey.specularEnable = rs[RsSpecularEnable] != 0;
        fixedKey.localViewer = rs[RsLocalViewer] != 0;
        fixedKey.normalizeNormals = rs[RsNormalizeNormals] != 0;
        // Chooses where a material colour comes from: 0 the material, 1 the vertex diffuse colour,
        // 2 the vertex specular colour. A vertex colour the layout lacks falls back to 0, so a
        // state asking for McsColor1 without a diffuse element yields the material. It relies on
        // the inputs bindStreams has noted.
        auto source = [&](uint32_t state) -> uint8_t
        {
            if (!rs[RsColorVertex]) return 0;
            const uint32_t v = rs[state];
            if (v == McsColor1 && fixedKey.diffuse) return 1;
            if (v == McsColor2 && fixedKey.specular) return 2;
            return 0;
        };
        fixedKey.diffuseSource = source(RsDiffuseMaterialSource);
        fixedKey.ambientSource = source(RsAmbientMaterialSource);
        fixedKey.specularSource = source(RsSpecularMaterialSource);
        fixedKey.emissiveSource = source(RsEmissiveMaterialSource);
        // Table fog takes precedence: the vertex fog mode is used only when fog is on and the
        // table mode is 0.
        fixedKey.vertexFog = (frame.fogEnable && frame.tableFog == 0) ? uint8_t(rs[RsFogVertexMode] & 3) : 0;
        fixedKey.rangeFog = rs[RsRangeFogEnable] != 0;
        fixedKey.flat = frame.flat;
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            fixedKey.texCoordIndex[s] = d.stageStates_[s][TssTexCoordIndex];
            fixedKey.transformFlags[s] = d.stageStates_[s][TssTextureTransformFlags];
        }
        fixedKey.appendTo(key);
    }

    void pixelProgramKey(ProgramKey& key)
    {
        // The frame is added to the key on both paths, since the source of a pixel shader and that
        // of the fixed stages are both built from it.
        if (d.pixelShader_)
        {
            ps = &d.gl_->pixelShaders.at(d.pixelShader_);
            key.add(0x50530000u); // "PS"
            key.add(d.pixelShader_);
            frame.appendTo(key);
            return;
        }
        fixedPixel.specularEnable = d.renderStates_[RsSpecularEnable] != 0;
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            const uint32_t* ts = d.stageStates_[s];
            // The first disabled stage ends the chain, whatever later stages hold. With stages 0
            // and 1 active and 2 disabled, stageCount becomes 2 and stage 3 is ignored. Stopping
            // instead of skipping also keeps the index in fixedPixel equal to the stage number.
            if (ts[TssColorOp] == TopDisable) break;
            StageKey& k = fixedPixel.stages[fixedPixel.stageCount++];
            k.colorOp = ts[TssColorOp];
            k.colorArg0 = ts[TssColorArg0];
            k.colorArg1 = ts[TssColorArg1];
            k.colorArg2 = ts[TssColorArg2];
            k.alphaOp = ts[TssAlphaOp];
            k.alphaArg0 = ts[TssAlphaArg0];
            k.alphaArg1 = ts[TssAlphaArg1];
            k.alphaArg2 = ts[TssAlphaArg2];
            k.resultArg = ts[TssResultArg];
        }
        fixedPixel.appendTo(key);
        frame.appendTo(key);
    }

    // The program of the current vertex and pixel variant, built and cached on first use.
    Result useProgram()
    {
        describeFrame();
        ProgramKey key;
        vertexProgramKey(key);
        pixelProgramKey(key);
        // Draws in a row often share a program, and comparing with the last key spares them the
        // table lookup.
        if (d.gl_->lastProgram && key == d.gl_->lastKey)
        {
            program = d.gl_->lastProgram;
        }
        else
        {
            auto found = d.gl_->programs.find(key);
            if (found == d.gl_->programs.end())
            {
                Program built;
                // A failed build leaves before the insertion, so nothing is cached and the next
                // draw with this key tries again.
                if (Result e = buildProgram(built); e != Ok) return e;
                found = d.gl_->programs.emplace(key, built).first;
            }
            program = &found->second;
            d.gl_->lastKey = key;
            // The pointer leads to the cached entry itself, because the entry also remembers the
            // uniform values sent. An entry must not be removed or moved while lastProgram still
            // points to it.
            d.gl_->lastProgram = program;
        }
        g.UseProgram(program->id);
        return Ok;
    }

    // Generates both sources from the same keys that useProgram looked up, links them and stores
    // the uniform locations. GL answers -1 for a uniform the program does not use, and changed()
    // then skips it.
    Result buildProgram(Program& out)
    {
        const bool shaderVertex = vs && vs->hasFunction;
        const std::string vsSource =
            shaderVertex ? shaderVertexSource(vs->translated, frame.flat) : fixedVertexSource(fixedKey);
        const std::string psSource =
            ps ? shaderPixelSource(ps->translated, frame) : fixedPixelSource(fixedPixel, frame);
        std::string error;
        out.id = linkProgram(vsSource, psSource, &error);
        if (!out.id) return d.fail(ErrInvalidCall, error);
        for (int u = 0; u < UCount; ++u)
            out.location[u] = g.GetUniformLocation(out.id, kUniformNames[u]);
        return Ok;
    }

    // True when the program has the uniform and its value differs from the one last sent.
    bool changed(int u, const void* value, size_t bytes)
    {
        // Uniform values belong to a GL program, so the record is kept per program and a new one,
        // with nothing recorded, gets everything it uses. The record is updated before the value
        // is sent: a caller that gets true must send it at once.
        if (program->location[u] < 0) return false;
        std::vector<unsigned char>& last = program->sent[u];
        const auto* b = static_cast<const unsigned char*>(value);
        // The length is compared as well because light arrays vary in size. Going from two lights
        // to three changes a vec4 array from 32 to 48 bytes and sends it again.
        if (last.size() == bytes && std::equal(b, b + bytes, last.begin())) return false;
        last.assign(b, b + bytes);
        return true;
    }
    void setMatrix(int u, const Matrix& m)
    {
        // The matrix is sent without transposing. It is stored by rows for row vectors, and GL
        // reads the same 16 floats by columns, so matrix times column vector in the shader gives
        // the Direct3D product.
        if (changed(u, &m.m[0][0], sizeof m.m))
            g.UniformMatrix4fv(program->location[u], 1, GL_FALSE, &m.m[0][0]);
    }
    // The count n is in vec4s: v must point to n * 4 consecutive floats.
    void setVec(int u, const float* v, int n = 1)
    {
        if (changed(u, v, size_t(n) * 4 * sizeof(float))) g.Uniform4fv(program->location[u], n, v);
    }
    void setFloat(int u, float value)
    {
        if (changed(u, &value, sizeof value)) g.Uniform1f(program->location[u], value);
    }
    void setInt(int u, GLint value)
    {
        if (changed(u, &value, sizeof value)) g.Uniform1i(program->location[u], value);
    }
    void setColor(int u, uint32_t argb)
    {
        float c[4];
        colorToFloats(argb, c);
        setVec(u, c);
    }

    // Transformations, viewport and depth range.
    void setTransformUniforms()
    {
        const GLint* loc = program->location;
        // With row vectors the transformation applied first stands on the left: world, then view.
        const Matrix worldView = multiply(d.world_, d.view_);
        setMatrix(UWorldView, worldView);
        setMatrix(UProjection, d.projection_);
        setMatrix(UNormalMatrix, normalMatrix(worldView));
        // The matrices of all stages are compared and sent as one run of floats, so Matrix must
        // hold nothing besides its 16 numbers.
        if (changed(UTexMatrix, &d.textureMatrices_[0].m[0][0], sizeof d.textureMatrices_[0].m * MaxTextureStages))
            g.UniformMatrix4fv(loc[UTexMatrix], MaxTextureStages, GL_FALSE, &d.textureMatrices_[0].m[0][0]);
        const Viewport& vp = d.viewport_;
        const float viewportRect[4] = {float(vp.x), float(vp.y), float(vp.width), float(vp.height)};
        setVec(UViewportRect, viewportRect);
        // Direct3D puts pixel centres on integer coordinates, OpenGL half a pixel further. The
        // small upward nudge makes edges through pixel centres follow Direct3D's top-left rule
        // under the upper-left origin (which mirrors OpenGL's own rule vertically).
        const float nudge = 1.0f / 64.0f;
        // At least 1 is used so that an empty viewport does not divide by zero.
        const float w = float(std::max(vp.width, 1u)), h = float(std::max(vp.height, 1u));
        // Clip space is 2 units wide, so half a pixel is 1 / width: 1/640 for a width of 640.
        // Vertically the shift is 0.5 - 1/64 = 0.484375 of a pixel, for a height of 480 about
        // -0.00202. The third number is that same shift in pixels.
        const float offset[4] = {1.0f / w, (-1.0f + 2.0f * nudge) / h, 0.5f - nudge, 0};
        setVec(UPixelOffset, offset);
        const float depthRange[2] = {vp.minZ, vp.maxZ};
        if (changed(UDepthRange, depthRange, sizeof depthRange)) g.Uniform2fv(loc[UDepthRange], 1, depthRange);
    }

    // The enabled lights, in view space.
    void setLightUniforms()
    {
        // These arrays have eight slots, so MaxLights must not exceed 8. Enabled lights are packed
        // together: if lights 0 and 5 are on, they take slots 0 and 1 and the count is 2.
        float diffuse[8][4], specular[8][4], ambient[8][4], position[8][4], direction[8][4],
            attenuation[8][4], spot[8][4];
        int n = 0;
        for (uint32_t i = 0; i < Device::MaxLights; ++i)
        {
            if (!d.lightEnabled_[i]) continue;
            const Light& l = d.lights_[i];
            copyColor(l.diffuse, diffuse[n]);
            copyColor(l.specular, specular[n]);
            copyColor(l.ambient, ambient[n]);
            const float(*v)[4] = d.view_.m;
            const Vector3& p = l.position;
            // A position takes the translation in the fourth row of the view matrix. The direction
            // below leaves it out, since moving the camera must not turn a light.
            for (int k = 0; k < 3; ++k)
                position[n][k] = p.x * v[0][k] + p.y * v[1][k] + p.z * v[2][k] + v[3][k];
            position[n][3] = 1;
            const Vector3& dir = l.direction;
            float turned[3];
            for (int k = 0; k < 3; ++k)
                turned[k] = dir.x * v[0][k] + dir.y * v[1][k] + dir.z * v[2][k];
            const float len =
                std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
            // A direction of zero length stays zero instead of becoming NaN through the division.
            for (int k = 0; k < 3; ++k)
                direction[n][k] = len > 0 ? turned[k] / len : 0;
            direction[n][3] = 0;
            attenuation[n][0] = l.attenuation0;
            attenuation[n][1] = l.attenuation1;
            attenuation[n][2] = l.attenuation2;
            // A directional light has no range in Direct3D, so it gets a value close to the
            // largest float.
            attenuation[n][3] = l.type == LightDirectional ? 3.0e38f : l.range;
            // Theta and phi are full cone angles, while the angle from the axis is half of that.
            // The cosines can be compared directly with a dot product: a theta of 60 degrees gives
            // cos 30, about 0.866.
            spot[n][0] = std::cos(l.theta * 0.5f);
            spot[n][1] = std::cos(l.phi * 0.5f);
            spot[n][2] = l.falloff;
            spot[n][3] = float(l.type);
            ++n;
        }
        setInt(ULightCount, n);
        // Without lights the count alone is sent. The local arrays have no values in that case,
        // and otherwise only their first n slots do.
        if (n == 0) return;
        setVec(ULightDiffuse, diffuse[0], n);
        setVec(ULightSpecular, specular[0], n);
        setVec(ULightAmbient, ambient[0], n);
        setVec(ULightPosition, position[0], n);
        setVec(ULightDirection, direction[0], n);
        setVec(ULightAttenuation, attenuation[0], n);
        setVec(ULightSpot, spot[0], n);
    }

    // Material, fog, points, factors, shader constants and bump matrices.
    void setMaterialAndEffectUniforms()
    {
        const uint32_t* rs = d.renderStates_;
        const Material& m = d.material_;
        // The colour is read as four floats starting at r, so r, g, b and a must stay next to each
        // other in that order.
        setVec(UMatDiffuse, &m.diffuse.r);
        setVec(UMatAmbient, &m.ambient.r);
        setVec(UMatSpecular, &m.specular.r);
        setVec(UMatEmissive, &m.emissive.r);
        setFloat(UMatPower, m.power);
        setColor(UGlobalAmbient, rs[RsAmbient]);
        // Render states are stored as 32-bit integers, and the float ones hold the bit pattern of
        // the float. A state of 0x3F800000 means 1.0, so an ordinary conversion would give a wrong
        // number.
        const float fogParams[4] = {asFloat(rs[RsFogStart]), asFloat(rs[RsFogEnd]), asFloat(rs[RsFogDensity]),
                                    0};
        setVec(UFogParams, fogParams);
        const float pointSize = std::clamp(asFloat(rs[RsPointSize]), asFloat(rs[RsPointSizeMin]),
                                           std::max(asFloat(rs[RsPointSizeMax]), 1.0f));
        // A NaN or infinite state value becomes a size of 1.
        setFloat(UPointSize, std::isfinite(pointSize) ? pointSize : 1.0f);
        setColor(UTFactor, rs[RsTextureFactor]);
        setColor(UFogColor, rs[RsFogColor]);
        // The reference stays on the 0 to 255 scale: 0x80 is sent as 128.0, not as about 0.5.
        setFloat(UAlphaRef, float(rs[RsAlphaRef] & 0xFF));
        // In a perspective projection this element is not zero and w carries the view depth. When
        // it is zero, as in an orthographic one, w does not vary with depth, so fog has to go by
        // z.
        setFloat(UFogUseZ, d.projection_.m[2][3] == 0.0f ? 1.0f : 0.0f);
        setVec(UPsConst, d.pixelConstants_[0], int(Device::PixelConstantCount));
        setVec(UVsConst, d.vertexConstants_[0], int(Device::VertexConstantCount));
        // The 8 here and in the two calls below must match MaxTextureStages: more stages would
        // overrun the arrays, fewer would send slots without values.
        float bump[8][4], lum[8][4];
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            const uint32_t* ts = d.stageStates_[s];
            bump[s][0] = asFloat(ts[TssBumpEnvMat00]);
            bump[s][1] = asFloat(ts[TssBumpEnvMat01]);
            bump[s][2] = asFloat(ts[TssBumpEnvMat10]);
            bump[s][3] = asFloat(ts[TssBumpEnvMat11]);
            lum[s][0] = asFloat(ts[TssBumpEnvLScale]);
            lum[s][1] = asFloat(ts[TssBumpEnvLOffset]);
            lum[s][2] = lum[s][3] = 0;
        }
        setVec(UBumpMat, bump[0], 8);
        setVec(UBumpLum, lum[0], 8);
    }

    // The textures of the stages the program samples, with their sampling states.
    void bindTextures()
    {
        for (uint32_t s = 0; s < MaxTextureStages; ++s)
        {
            BaseTexture* t = d.textures_[s];
            // A nonzero kind also proves that the stage has a texture with a GL object, so the
            // pointer can be used below without a test.
            if (!frame.samplerKind[s]) continue;
            t->refreshForDraw();
            const uint32_t* ts = d.stageStates_[s];
            const GLenum target = t->glTarget();
            g.ActiveTexture(GL_TEXTURE0 + s);
            g.BindTexture(target, t->glTexture());
            // Stage s uses texture unit s, and its sampler uniform is pointed there.
            setInt(USampler0 + int(s), GLint(s));
            BaseTexture::Sampling wanted;
            wanted.wrap[0] = GLint(glAddress(ts[TssAddressU]));
            wanted.wrap[1] = GLint(glAddress(ts[TssAddressV]));
            wanted.wrap[2] = GLint(glAddress(ts[TssAddressW]));
            colorToFloats(ts[TssBorderColor], wanted.border);
            // Every filter numbered from TexfLinear upwards, such as the anisotropic one, is
            // treated as linear.
            const bool magLinear = ts[TssMagFilter] >= TexfLinear;
            const bool minLinear = ts[TssMinFilter] >= TexfLinear;
            // GL joins the filter within a level and the one between levels in one value. Without
            // a mip filter this plain form stays and just the base level is read. Linear
            // minification with TexfPoint between levels becomes GL_LINEAR_MIPMAP_NEAREST.
            wanted.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            if (ts[TssMipFilter] == TexfPoint)
                wanted.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (ts[TssMipFilter] >= TexfLinear)
                wanted.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            wanted.magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
            const float bias = asFloat(ts[TssMipMapLodBias]);
            wanted.bias = std::isfinite(bias) ? bias : 0.0f;
            // The stage and the texture can each exclude the largest levels, and the stricter one
            // wins, limited to the last level. A stage value of 1 and a LOD of 3 on a texture with
            // three levels give min(3, 2) = 2.
            const uint32_t base = std::max(ts[TssMaxMipLevel], t->getLOD());
            wanted.baseLevel = GLint(std::min(base, t->getLevelCount() - 1));
            // GL keeps these with the texture object: only a change is sent.
            if (!t->takeSampling(wanted)) continue;
            // These calls act on the texture bound to the active unit, so they must come after the
            // binding above.
            g.TexParameteri(target, GL_TEXTURE_WRAP_S, wanted.wrap[0]);
            g.TexParameteri(target, GL_TEXTURE_WRAP_T, wanted.wrap[1]);
            g.TexParameteri(target, GL_TEXTURE_WRAP_R, wanted.wrap[2]);
            g.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, wanted.border);
            g.TexParameteri(target, GL_TEXTURE_MIN_FILTER, wanted.minFilter);
            g.TexParameteri(target, GL_TEXTURE_MAG_FILTER, wanted.magFilter);
            g.TexParameterf(target, GL_TEXTURE_LOD_BIAS, wanted.bias);
            g.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, wanted.baseLevel);
        }
        g.ActiveTexture(GL_TEXTURE0);
    }

    // Target, viewport, depth, blending, culling, fill, bias, stencil and colour mask.
    void applyFixedState()
    {
        const uint32_t* rs = d.renderStates_;
        const Viewport& vp = d.viewport_;
        g.BindFramebuffer(GL_FRAMEBUFFER, d.gl_->drawFbo);
        g.Viewport(GLint(vp.x), GLint(vp.y), GLsizei(vp.width), GLsizei(vp.height));
        g.DepthRange(vp.minZ, vp.maxZ);
        // Without a depth target the test is off, whatever the render state asks for.
        if (rs[RsZEnable] != ZbFalse && d.depthTarget_)
        {
            g.Enable(GL_DEPTH_TEST);
            g.DepthFunc(glCompare(rs[RsZFunc]));
        }
        else
        {
            g.Disable(GL_DEPTH_TEST);
        }
        // With the depth test disabled GL writes no depth either, so this mask has an effect only
        // in the enabled case.
        g.DepthMask(rs[RsZWriteEnable] ? GL_TRUE : GL_FALSE);
        applyBlending();
        if (rs[RsCullMode] == CullNone)
        {
            g.Disable(GL_CULL_FACE);
        }
        else
        {
            // The kept faces are the other winding; see the clip-control origin set at creation.
            g.Enable(GL_CULL_FACE);
            g.CullFace(GL_BACK);
            // Culling counter-clockwise faces means keeping clockwise ones, so clockwise is
            // declared the front and the back is dropped. Any mode other than CullNone and CullCcw
            // keeps the counter-clockwise faces.
            g.FrontFace(rs[RsCullMode] == CullCcw ? GL_CW : GL_CCW);
        }
        g.PolygonMode(GL_FRONT_AND_BACK, rs[RsFillMode] == FillPoint       ? GL_POINT
                                         : rs[RsFillMode] == FillWireframe ? GL_LINE
                                                                           : GL_FILL);
        if (rs[RsZBias])
        {
            g.Enable(GL_POLYGON_OFFSET_FILL);
            // A higher bias must bring the surface nearer, hence the minus sign: a bias of 4 gives
            // -4 units. The slope factor is zero, so the shift does not grow with the tilt of the
            // surface.
            g.PolygonOffset(0.0f, -float(rs[RsZBias]));
        }
        else
        {
            g.Disable(GL_POLYGON_OFFSET_FILL);
        }
        if (rs[RsStencilEnable] && d.depthTarget_)
        {
            g.Enable(GL_STENCIL_TEST);
            g.StencilFunc(glCompare(rs[RsStencilFunc]), GLint(rs[RsStencilRef]), rs[RsStencilMask]);
            g.StencilOp(glStencilOperation(rs[RsStencilFail]), glStencilOperation(rs[RsStencilZFail]),
                        glStencilOperation(rs[RsStencilPass]));
            g.StencilMask(rs[RsStencilWriteMask]);
        }
        else
        {
            g.Disable(GL_STENCIL_TEST);
        }
        const uint32_t mask = rs[RsColorWriteEnable];
        // Bits 0 to 3 stand for red, green, blue and alpha. A mask of 7 writes the colour and
        // keeps the alpha in the target.
        g.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        // Direct3D 8 has no scissor test, so draws run without one.
        g.Disable(GL_SCISSOR_TEST);
    }

    void applyBlending()
    {
        const uint32_t* rs = d.renderStates_;
        if (!rs[RsAlphaBlendEnable])
        {
            g.Disable(GL_BLEND);
            return;
        }
        g.Enable(GL_BLEND);
        GLenum src = glBlend(rs[RsSrcBlend]), dst = glBlend(rs[RsDestBlend]);
        // The two combined modes set both factors from the source state alone, so the destination
        // factor read above is replaced.
        if (rs[RsSrcBlend] == BlendBothSrcAlpha)
        {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        }
        else if (rs[RsSrcBlend] == BlendBothInvSrcAlpha)
        {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        g.BlendFunc(src, dst);
        g.BlendEquation(blendEquationOf(rs[RsBlendOp]));
    }

    // Relies on count, mode and indexSize from the earlier steps, and on the vertex array object
    // that bindStreams left bound, which also takes the index buffer bound here.
    void issueDraw()
    {
        if (!r.indexed)
        {
            g.DrawArrays(mode, GLint(r.startVertex), GLsizei(count));
            return;
        }
        const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        if (r.userIndices)
        {
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.gl_->streamIndices);
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * indexSize), r.userIndices,
                         GL_STREAM_DRAW);
            // The base vertex is 0 because the user's vertices were uploaded from vertex 0 on.
            g.DrawElementsBaseVertex(mode, GLsizei(count), indexType, nullptr, 0);
            return;
        }
        g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indices_->glBuffer());
        // The start is given in bytes: startIndex 6 with 16-bit indices is offset 12. The base
        // vertex is the same one findLastVertex added when the reach was checked.
        g.DrawElementsBaseVertex(mode, GLsizei(count), indexType,
                                 reinterpret_cast<const void*>(uintptr_t(r.startIndex) * indexSize),
                                 GLint(d.baseVertexIndex_));
    }

    Device& d;
    const DrawRequest& r;
    GLFunctions& g = gl();
    uint32_t count = 0;
    GLenum mode = GL_POINTS;
    // Null for an FVF layout. It is also set for a shader that has just a declaration, so code
    // that needs the function must test hasFunction too.
    const VertexShaderObject* vs = nullptr;
    std::vector<Element> fvfLayout;
    // Points to this object's own fvfLayout unless a shader supplies the elements. A copied
    // DrawCommand would therefore still refer to the layout of the original.
    const std::vector<Element>* elements = &fvfLayout;
    uint32_t fvfSize = 0;
    uint32_t indexSize = 0;
    uint64_t lastVertex = 0;
    // Filled in two stages: bindStreams notes the inputs present, then vertexProgramKey adds the
    // render and stage states.
    FixedVertexKey fixedKey;
    PixelFrameKey frame;
    FixedPixelKey fixedPixel;
    const PixelShaderObject* ps = nullptr;
    // Not owned: it points to an entry of the device's program table and is null until useProgram
    // succeeds.
    Program* program = nullptr;
};

// The four public calls end here. They differ just in the request they fill in, and the request
// needs to live only until run() returns.
Result Device::draw(const DrawRequest& request)
{
    return DrawCommand(*this, request).run();
}

Result Device::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    DrawRequest request{type, primitiveCount};
    request.startVertex = startVertex;
    return draw(request);
}

// The vertex range is passed on in the request, but for buffer draws findLastVertex goes by the
// indices themselves, so a range that does not match them is not refused.
Result Device::drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t startIndex, uint32_t primitiveCount)
{
    DrawRequest request{type, primitiveCount};
    request.indexed = true;
    request.startIndex = startIndex;
    request.minIndex = minIndex;
    request.vertexCount = vertexCount;
    return draw(request);
}

Result Device::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride)
{
    // Must be checked here, because run() takes a request with null userVertices as a draw from
    // the streams. This error therefore comes before the check for an open scene.
    if (!vertices || stride == 0) return fail(ErrInvalidCall, "no vertex data");
    DrawRequest request{type, primitiveCount};
    request.userVertices = vertices;
    request.userStride = stride;
    return draw(request);
}

Result Device::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride)
{
    // A null index pointer would likewise be taken for a draw from the device's index buffer.
    if (!vertices || !indices || stride == 0) return fail(ErrInvalidCall, "no vertex data");
    if (indexFormat != FmtIndex16 && indexFormat != FmtIndex32)
        return fail(ErrInvalidCall, "bad index format");
    DrawRequest request{type, primitiveCount};
    request.userVertices = vertices;
    request.userStride = stride;
    request.indexed = true;
    request.userIndices = indices;
    request.userIndexFormat = indexFormat;
    request.minIndex = minIndex;
    request.vertexCount = vertexCount;
    return draw(request);
}
} // namespace platform::d3d8
