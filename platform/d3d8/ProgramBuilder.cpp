/*
 * Writes GLSL 3.30 source text for the vertex and pixel stages, either from keys that describe
 * fixed-function state or around the body of a translated shader, and packs those keys into a
 * ProgramKey. A pixel source is a shared header, then a kvPixel() function, then a shared main
 * that applies fog and the alpha test to its result. The two stages meet in the varyings, so both
 * must be built with the same flat setting. Nothing is compiled or cached here. A key field that
 * changes the text must also be appended to the key, or different programs would compare as equal.
 */
#include "platform/d3d8/ProgramBuilder.h"

#include "platform/d3d8/Types.h"

#include <iterator>

namespace platform::d3d8
{

namespace
{

std::string n(uint32_t v)
{
    return std::to_string(v);
}

// Both stages declare their interface through this function, so names, types and qualifiers match,
// as linking requires. Only the two colours can be flat; texture coordinates and fog are
// interpolated in both modes. With "out" and flat set, the text begins "flat out vec4 kvD0;".
std::string varyings(const char* direction, bool flat)
{
    std::string q = flat ? "flat " : "";
    std::string d = direction;
    return q + d + " vec4 kvD0;\n" + q + d + " vec4 kvD1;\n" + d + " vec4 kvT[8];\n" + d + " float kvFog;\n";
}

// The same block is declared whatever the key holds. A linker may drop the uniforms a variant does
// not use; their location is then -1, which glUniform calls ignore.
const char* kVertexUniforms = "uniform mat4 kvWorldView;\n"
                              "uniform mat4 kvProjection;\n"
                              "uniform mat4 kvNormalMatrix;\n"
                              "uniform mat4 kvTexMatrix[8];\n"
                              "uniform vec4 kvViewportRect;\n"
                              "uniform vec4 kvPixelOffset;\n"
                              "uniform vec2 kvDepthRange;\n"
                              "uniform int kvLightCount;\n"
                              "uniform vec4 kvLightDiffuse[8];\n"
                              "uniform vec4 kvLightSpecular[8];\n"
                              "uniform vec4 kvLightAmbient[8];\n"
                              "uniform vec4 kvLightPosition[8];\n"
                              "uniform vec4 kvLightDirection[8];\n"
                              "uniform vec4 kvLightAttenuation[8];\n"
                              "uniform vec4 kvLightSpot[8];\n"
                              "uniform vec4 kvMatDiffuse;\n"
                              "uniform vec4 kvMatAmbient;\n"
                              "uniform vec4 kvMatSpecular;\n"
                              "uniform vec4 kvMatEmissive;\n"
                              "uniform float kvMatPower;\n"
                              "uniform vec4 kvGlobalAmbient;\n"
                              "uniform vec4 kvFogParams;\n"
                              "uniform float kvPointSize;\n";

// Returns a GLSL expression where 1 means no fog and 0 full fog. The distance text is pasted in
// more than once, so it must be an expression without side effects. In kvFogParams, x is the
// start, y the end and z the density.
std::string fogFactor(uint32_t mode, const std::string& d)
{
    switch (mode)
    {
    case FogLinear:
        // With start 10, end 20 and distance 12.5 this gives (20 - 12.5) / 10 = 0.75. When start
        // and end coincide the division is replaced by a hard step at the end distance.
        return "((abs(kvFogParams.y - kvFogParams.x) < 1e-6) ? ((" + d +
               ") < kvFogParams.y ? 1.0 : 0.0) : clamp((kvFogParams.y - (" + d +
               ")) / (kvFogParams.y - kvFogParams.x), 0.0, 1.0))";
    case FogExp:
        return "clamp(exp(-kvFogParams.z * (" + d + ")), 0.0, 1.0)";
    case FogExp2:
        return "clamp(exp(-(kvFogParams.z * (" + d + ")) * (kvFogParams.z * (" + d + "))), 0.0, 1.0)";
    default:
        return "1.0";
    }
}

// Source 1 picks the vertex diffuse colour and 2 the vertex specular; other values fall back to
// the material uniform. Both vertex names are declared by fixedVertexSource even when the
// attribute is absent, so the returned name resolves either way.
std::string materialColor(uint8_t source, const char* material)
{
    if (source == 1) return "diffuseIn";
    if (source == 2) return "specularIn";
    return material;
}

} // namespace

// Tags keep the kinds of key apart.
void FixedVertexKey::appendTo(ProgramKey& key) const
{
    key.add(0x46560000u); // "FV"
    // Each flag has to be 0 or 1, or it would spill into its neighbour's bit. With only rhw and
    // diffuse set, the word is 1 | 4 = 5.
    key.add(uint32_t(rhw) | uint32_t(normal) << 1 | uint32_t(diffuse) << 2 | uint32_t(specular) << 3 |
            uint32_t(lighting) << 4 | uint32_t(specularEnable) << 5 | uint32_t(localViewer) << 6 |
            uint32_t(normalizeNormals) << 7 | uint32_t(rangeFog) << 8 | uint32_t(flat) << 9);
    key.addBytes(diffuseSource, ambientSource, specularSource, emissiveSource);
    key.add(vertexFog);
    for (int i = 0; i < 8; ++i)
    {
        key.add(texCoords[i]);
        key.add(texCoordIndex[i]);
        key.add(transformFlags[i]);
    }
}

void PixelFrameKey::appendTo(ProgramKey& key) const
{
    key.add(0x50460000u); // "PF"
    key.addBytes(samplerKind[0], samplerKind[1], samplerKind[2], samplerKind[3]);
    key.addBytes(samplerKind[4], samplerKind[5], samplerKind[6], samplerKind[7]);
    key.addBytes(projectedCount[0], projectedCount[1], projectedCount[2], projectedCount[3]);
    key.addBytes(projectedCount[4], projectedCount[5], projectedCount[6], projectedCount[7]);
    key.addBytes(pointSprite, fogEnable, tableFog, alphaTest);
    key.add(alphaFunc);
    key.add(flat);
}

void FixedPixelKey::appendTo(ProgramKey& key) const
{
    key.add(0x46500000u); // "FP"
    key.add(stageCount);
    key.add(specularEnable);
    // The count goes in ahead of the stages, and stages beyond it are left out, so leftover values
    // in unused stages do not make equal programs look different.
    for (uint32_t i = 0; i < stageCount && i < 8; ++i)
    {
        const StageKey& s = stages[i];
        for (uint32_t field : {s.colorOp, s.colorArg0, s.colorArg1, s.colorArg2, s.alphaOp, s.alphaArg0,
                               s.alphaArg1, s.alphaArg2, s.resultArg})
            key.add(field);
    }
}

// Writes the fixed-function vertex stage. Attributes are declared only when the key says the
// vertex has them, and their locations (0 position, 3 normal, 5 and 6 colours, 7 onward texture
// coordinates) must agree with the vertex array setup. The position takes one of two paths,
// already transformed or through the matrices, and the texture coordinate code after them serves
// both.
std::string fixedVertexSource(const FixedVertexKey& k)
{
    std::string s = "#version 330 core\n";
    s += "layout(location = 0) in vec4 kvPosition;\n";
    if (k.normal) s += "layout(location = 3) in vec3 kvNormal;\n";
    if (k.diffuse) s += "layout(location = 5) in vec4 kvDiffuse;\n";
    if (k.specular) s += "layout(location = 6) in vec4 kvSpecular;\n";
    for (int i = 0; i < 8; ++i)
        if (k.texCoords[i]) s += "layout(location = " + n(7 + i) + ") in vec4 kvTex" + n(i) + ";\n";
    s += kVertexUniforms;
    s += varyings("out", k.flat);
    s += "void main() {\n";
    // A vertex without colours counts as white diffuse and zero specular, so the code below can
    // use both names unconditionally.
    s += std::string("vec4 diffuseIn = ") + (k.diffuse ? "kvDiffuse" : "vec4(1.0)") + ";\n";
    s += std::string("vec4 specularIn = ") + (k.specular ? "kvSpecular" : "vec4(0.0)") + ";\n";
    // Declared before the split because generated texture coordinates may name them on either
    // path; with rhw both stay zero.
    s += "vec3 eye = vec3(0.0);\nvec3 normal = vec3(0.0);\n";
    if (k.rhw)
    {
        // Maps screen coordinates back to clip space. In a 640-wide viewport at 0, x = 319.5 gives
        // 320 / 640 * 2 - 1 = 0, and y is flipped because it grows downward. Depth is mapped to
        // 0..1, not -1..1, so the clip depth convention must match. Multiplying by w = 1 / rhw
        // cancels in the perspective divide but keeps interpolation perspective-correct; an rhw of
        // zero or less uses w = 1.
        s += "float w = kvPosition.w > 0.0 ? 1.0 / kvPosition.w : 1.0;\n"
             "vec2 ndc = vec2((kvPosition.x + 0.5 - kvViewportRect.x) / kvViewportRect.z * 2.0 - 1.0,\n"
             "                1.0 - (kvPosition.y + kvPixelOffset.z - kvViewportRect.y) / kvViewportRect.w * "
             "2.0);\n"
             "float z = (kvPosition.z - kvDepthRange.x) / max(kvDepthRange.y - kvDepthRange.x, 1e-6);\n"
             "gl_Position = vec4(ndc, z, 1.0) * w;\n"
             "kvD0 = diffuseIn;\nkvD1 = specularIn;\n";
        // Transformed vertices carry their fog factor in specular alpha; without a specular colour
        // the factor is 1, meaning no fog.
        s += std::string("kvFog = ") + (k.specular ? "kvSpecular.a" : "1.0") + ";\n";
    }
    else
    {
        // The incoming w is ignored and taken as 1. The pixel offset is scaled by w so that it
        // survives the divide: an offset of 0.01 at w = 5 adds 0.05, which becomes 0.01 again.
        s += "vec4 eyePos = kvWorldView * vec4(kvPosition.xyz, 1.0);\n"
             "eye = eyePos.xyz;\n"
             "gl_Position = kvProjection * eyePos;\n"
             "gl_Position.xy += kvPixelOffset.xy * gl_Position.w;\n";
        if (k.normal)
        {
            // A w of 0 keeps the matrix translation out of the normal.
            s += "normal = (kvNormalMatrix * vec4(kvNormal, 0.0)).xyz;\n";
            if (k.normalizeNormals || k.texCoordIndex[0] >= TciCameraSpaceReflectionVector)
                s += "if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
        }
        if (k.lighting)
        {
            s += "vec4 matDiffuse = " + materialColor(k.diffuseSource, "kvMatDiffuse") + ";\n";
            s += "vec4 matAmbient = " + materialColor(k.ambientSource, "kvMatAmbient") + ";\n";
            s += "vec4 matSpecular = " + materialColor(k.specularSource, "kvMatSpecular") + ";\n";
            s += "vec4 matEmissive = " + materialColor(k.emissiveSource, "kvMatEmissive") + ";\n";
            s += "vec3 accDiffuse = vec3(0.0), accSpecular = vec3(0.0), accAmbient = vec3(0.0);\n";
            // Eye space looks along +z, so the vector towards the viewer is -z. A local viewer
            // uses the real direction from the vertex, and falls back to the constant when the
            // vertex sits at the eye, where normalize would divide by zero.
            s += std::string("vec3 viewer = ") +
                 (k.localViewer ? "(dot(eye, eye) > 0.0 ? -normalize(eye) : vec3(0.0, 0.0, -1.0))"
                                : "vec3(0.0, 0.0, -1.0)") +
                 ";\n";
            // The w of kvLightSpot selects the kind: 3 is directional, 2 a spot, anything else a
            // point light. A light out of range is skipped entirely, its ambient part included.
            // Attenuation factors 1, 0 and 0.01 at distance 10 give 1 / (1 + 0 + 1) = 0.5. Within
            // a spot the light is full above cosine ct and zero at or below cp; with ct 0.9, cp
            // 0.8, rho 0.85 and exponent 1 it is halved.
            s += "for (int i = 0; i < kvLightCount; ++i) {\n"
                 "  vec3 L;\n  float atten = 1.0;\n"
                 "  if (kvLightSpot[i].w == 3.0) {\n"
                 "    L = -kvLightDirection[i].xyz;\n"
                 "  } else {\n"
                 "    vec3 d = kvLightPosition[i].xyz - eye;\n"
                 "    float dist = length(d);\n"
                 "    if (dist > kvLightAttenuation[i].w) continue;\n"
                 "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n"
                 "    float den = kvLightAttenuation[i].x + kvLightAttenuation[i].y * dist +\n"
                 "                kvLightAttenuation[i].z * dist * dist;\n"
                 "    atten = den > 0.0 ? min(1.0 / den, 1e6) : 1e6;\n"
                 "    if (kvLightSpot[i].w == 2.0) {\n"
                 "      float rho = dot(-L, kvLightDirection[i].xyz);\n"
                 "      float ct = kvLightSpot[i].x, cp = kvLightSpot[i].y;\n"
                 "      float spot = rho > ct ? 1.0 : (rho <= cp ? 0.0 :\n"
                 "                   pow(max((rho - cp) / max(ct - cp, 1e-6), 0.0), kvLightSpot[i].z));\n"
                 "      atten *= spot;\n"
                 "    }\n"
                 "  }\n"
                 "  float nl = max(dot(normal, L), 0.0);\n"
                 "  accAmbient += kvLightAmbient[i].rgb * atten;\n"
                 "  accDiffuse += kvLightDiffuse[i].rgb * nl * atten;\n";
            // This text lands inside the still open light loop and relies on its L, nl and atten.
            // A material power of zero or less gives a constant highlight of 1 on lit faces.
            if (k.specularEnable)
                s += "  if (nl > 0.0) {\n"
                     "    vec3 h = normalize(L + viewer);\n"
                     "    float sp = kvMatPower > 0.0 ? pow(max(dot(normal, h), 0.0), kvMatPower) : 1.0;\n"
                     "    accSpecular += kvLightSpecular[i].rgb * sp * atten;\n"
                     "  }\n";
            s += "}\n";
            // Alpha comes from the diffuse material alone; lights change only rgb. Clamping here
            // means the colours are limited per vertex, before interpolation.
            s += "kvD0 = clamp(vec4(matEmissive.rgb + matAmbient.rgb * (kvGlobalAmbient.rgb + accAmbient) +\n"
                 "                  matDiffuse.rgb * accDiffuse, matDiffuse.a), 0.0, 1.0);\n";
            s += "kvD1 = clamp(vec4(matSpecular.rgb * accSpecular, matSpecular.a), 0.0, 1.0);\n";
        }
        else
        {
            s += "kvD0 = diffuseIn;\nkvD1 = specularIn;\n";
        }
        // For a vertex at (3, 0, 4) in eye space, range fog uses the distance 5 and the plain form
        // the depth 4.
        std::string distance = k.rangeFog ? "length(eye)" : "eye.z";
        s += "kvFog = " + fogFactor(k.vertexFog, distance) + ";\n";
    }
    // All eight outputs are written, used or not. The index holds a coordinate set in its low 16
    // bits and a generator in the high 16: 0x00020001 splits into generator 0x00020000 and set 1.
    // A recognised generator wins and the set is then ignored; a set the vertex lacks gives zeros.
    for (int stage = 0; stage < 8; ++stage)
    {
        uint32_t index = k.texCoordIndex[stage];
        uint32_t set = index & 0xFFFF;
        uint32_t gen = index & 0xFFFF0000u;
        std::string tc = "vec4(0.0)";
        if (gen == TciCameraSpaceNormal)
        {
            tc = "vec4(normal, 1.0)";
        }
        else if (gen == TciCameraSpacePosition)
        {
            tc = "vec4(eye, 1.0)";
        }
        else if (gen == TciCameraSpaceReflectionVector)
        {
            // The incident ray runs from the camera to the vertex. GLSL's reflect expects a unit
            // normal, and the test avoids normalizing a zero vector.
            tc = "vec4(dot(eye, eye) > 0.0 ? reflect(normalize(eye), normal) : vec3(0.0), 1.0)";
        }
        else if (set < 8 && k.texCoords[set])
        {
            std::string in = "kvTex" + n(set);
            // Short coordinates get a 1 right after their last component, so the next matrix
            // column acts as a translation: (u, v) becomes (u, v, 1, 0) and the third column
            // shifts it.
            switch (k.texCoords[set])
            {
            case 1:
                tc = "vec4(" + in + ".x, 1.0, 0.0, 0.0)";
                break;
            case 2:
                tc = "vec4(" + in + ".xy, 1.0, 0.0)";
                break;
            case 3:
                tc = "vec4(" + in + ".xyz, 1.0)";
                break;
            default:
                tc = in;
                break;
            }
        }
        // The low byte is the component count and higher bits are other flags, so 0x102 counts as
        // 2. A count of 0 means no transform, and already transformed vertices skip the matrix
        // too.
        uint32_t count = k.transformFlags[stage] & 0xFF;
        if (count >= 1 && count <= 4 && !k.rhw) tc = "(kvTexMatrix[" + n(stage) + "] * " + tc + ")";
        s += "kvT[" + n(stage) + "] = " + tc + ";\n";
    }
    s += "gl_PointSize = max(kvPointSize, 1.0);\n";
    s += "}\n";
    return s;
}

// Wraps a translated vertex shader body in a main. Input vN sits at location N and is declared
// only if its bit is set: a mask of 0x21 declares v0 and v5. The body works on the local oPos,
// oD0, oD1, oT, oFog and oPts, which are copied to the real outputs afterwards.
std::string shaderVertexSource(const TranslatedShader& shader, bool flat)
{
    std::string s = "#version 330 core\n";
    for (int i = 0; i < 16; ++i)
        if (shader.inputsRead & (1u << i)) s += "layout(location = " + n(i) + ") in vec4 v" + n(i) + ";\n";
    s += "uniform vec4 c[96];\nuniform float kvPointSize;\nuniform vec4 kvPixelOffset;\n";
    // Constants that def instructions write are read from a local copy; the others straight
    // from the uniform (a copy of all 96 per vertex is costly on a software vertex stage).
    const char* constants = shader.definesConstants ? "kvCL" : "c";
    if (shader.definesConstants) s += "vec4 kvCL[96];\n";
    s += varyings("out", flat);
    // Constant reads outside 0..95 return zero instead of indexing past the array. Reciprocals and
    // logarithms of zero give a large finite 1e38 or -1e38 rather than infinity. kvLogP splits its
    // input into exponent and mantissa: 10 gives exponent 3 and mantissa 1.25. kvExpP(2.5) gives
    // 4, 0.5 and about 5.66.
    s += std::string("vec4 kvC(int i) { return (i >= 0 && i < 96) ? ") + constants + "[i] : vec4(0.0); }\n" +
         "float kvRcp(float x) { return x == 0.0 ? 1e38 : 1.0 / x; }\n"
         "float kvRsq(float x) { x = abs(x); return x == 0.0 ? 1e38 : inversesqrt(x); }\n"
         "float kvLog(float x) { x = abs(x); return x == 0.0 ? -1e38 : log2(x); }\n"
         "vec4 kvExpP(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
         "vec4 kvLogP(float x) {\n"
         "  x = abs(x);\n"
         "  if (x == 0.0) return vec4(-1e38, 1.0, -1e38, 1.0);\n"
         "  float e = floor(log2(x));\n"
         "  return vec4(e, x / exp2(e), log2(x), 1.0);\n"
         "}\n"
         "vec4 kvLit(vec4 s) {\n"
         "  float p = clamp(s.w, -128.0, 128.0);\n"
         "  float sp = (s.x > 0.0 && s.y > 0.0) ? pow(s.y, p) : 0.0;\n"
         "  return vec4(1.0, max(s.x, 0.0), sp, 1.0);\n"
         "}\n";
    s += "void main() {\n";
    // Has to run before the body, whose def instructions then overwrite entries of the copy.
    if (shader.definesConstants) s += "for (int i = 0; i < 96; ++i) kvCL[i] = c[i];\n";
    // Defaults for outputs the body does not write: opaque white diffuse, no specular, zero
    // coordinates, no fog, and the point size from the uniform. GLSL locals start undefined, hence
    // the loop over oT.
    s += "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\nvec4 oD0 = vec4(1.0);\nvec4 oD1 = vec4(0.0);\n"
         "vec4 oT[8];\nfor (int i = 0; i < 8; ++i) oT[i] = vec4(0.0);\n"
         "vec4 oFog = vec4(1.0);\nvec4 oPts = vec4(kvPointSize);\n";
    s += shader.body;
    s += "gl_Position = oPos;\ngl_Position.xy += kvPixelOffset.xy * oPos.w;\nkvD0 = clamp(oD0, 0.0, "
         "1.0);\nkvD1 = clamp(oD1, 0.0, 1.0);\n"
         "for (int i = 0; i < 8; ++i) kvT[i] = oT[i];\n"
         "kvFog = clamp(oFog.x, 0.0, 1.0);\ngl_PointSize = max(oPts.x, 1.0);\n}\n";
    return s;
}

namespace
{

// Declares what both kinds of pixel body build on: the inputs, the uniforms, and a kvCoordN and
// kvSampleN pair for each of the eight stages. It has to come before kvPixel(), since GLSL needs
// functions declared before use.
std::string pixelHeader(const PixelFrameKey& f)
{
    std::string s = "#version 330 core\n";
    s += varyings("in", f.flat);
    // kvReflect divides by the squared length, so the normal need not be unit length: n = (0, 0,
    // 2) and e = (0, 1, 1) give (0, -1, 1). A zero normal returns -e.
    s += "layout(location = 0) out vec4 kvColor;\n"
         "uniform vec4 kvTFactor;\nuniform vec4 kvFogColor;\nuniform vec4 kvFogParams;\n"
         "uniform float kvAlphaRef;\nuniform float kvFogUseZ;\nuniform vec4 kvPsConst[8];\n"
         "uniform vec4 kvBumpMat[8];\nuniform vec4 kvBumpLum[8];\n"
         "vec3 kvReflect(vec3 n, vec3 e) {\n"
         "  float nn = dot(n, n);\n"
         "  return nn > 0.0 ? 2.0 * n * dot(n, e) / nn - e : -e;\n"
         "}\n";
    for (int i = 0; i < 8; ++i)
    {
        std::string si = n(uint32_t(i));
        // With point sprites every stage reads the position within the point, whatever the vertex
        // stage wrote.
        std::string coord = f.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "kvT[" + si + "]";
        s += "vec4 kvCoord" + si + "() {\n  vec4 t = " + coord + ";\n";
        // The count picks the divisor: 3 selects z, so (6, 4, 2, 1) becomes (3, 2, 1, 0.5). Counts
        // of 0 and 1 do not divide, and a zero divisor leaves the coordinate unchanged.
        if (f.projectedCount[i] >= 2 && f.projectedCount[i] <= 4)
        {
            std::string c = std::string(1, "xyzw"[f.projectedCount[i] - 1]);
            s += "  if (t." + c + " != 0.0) t /= t." + c + ";\n";
        }
        s += "  return t;\n}\n";
        // Kind 1 is a 2D texture, 2 a cube and 3 a volume. Any other kind declares no sampler and
        // returns white. The signature stays the same, so the calling code does not depend on the
        // kind.
        switch (f.samplerKind[i])
        {
        case 1:
            s += "uniform sampler2D kvS" + si + ";\nvec4 kvSample" + si + "(vec3 c) { return texture(kvS" +
                 si + ", c.xy); }\n";
            break;
        case 2:
            s += "uniform samplerCube kvS" + si + ";\nvec4 kvSample" + si + "(vec3 c) { return texture(kvS" +
                 si + ", c); }\n";
            break;
        case 3:
            s += "uniform sampler3D kvS" + si + ";\nvec4 kvSample" + si + "(vec3 c) { return texture(kvS" +
                 si + ", c); }\n";
            break;
        default:
            s += "vec4 kvSample" + si + "(vec3 c) { return vec4(1.0); }\n";
            break;
        }
    }
    return s;
}

// Adds the main that calls kvPixel(), which must already be in the text. Fog touches only rgb, so
// the alpha test that follows still sees the pixel's own alpha.
std::string pixelMain(const PixelFrameKey& f)
{
    std::string s = "void main() {\n  vec4 c = clamp(kvPixel(), 0.0, 1.0);\n";
    if (f.fogEnable)
    {
        // Table fog takes precedence over the interpolated vertex factor. gl_FragCoord.w holds 1 /
        // w of the clip position, so its inverse restores the depth along the view when the z form
        // is not selected.
        if (f.tableFog)
        {
            s += "  float depth = kvFogUseZ > 0.5 ? gl_FragCoord.z : 1.0 / gl_FragCoord.w;\n";
            s += "  float fog = " + fogFactor(f.tableFog, "depth") + ";\n";
        }
        else
        {
            s += "  float fog = clamp(kvFog, 0.0, 1.0);\n";
        }
        s += "  c.rgb = mix(kvFogColor.rgb, c.rgb, fog);\n";
    }
    // An always-passing test adds no text, which leaves the shader free of discard.
    if (f.alphaTest && f.alphaFunc != CmpAlways)
    {
        const char* op = "";
        switch (f.alphaFunc)
        {
        case CmpNever:
            op = "false";
            break;
        case CmpLess:
            op = "a < kvAlphaRef";
            break;
        case CmpEqual:
            op = "a == kvAlphaRef";
            break;
        case CmpLessEqual:
            op = "a <= kvAlphaRef";
            break;
        case CmpGreater:
            op = "a > kvAlphaRef";
            break;
        case CmpNotEqual:
            op = "a != kvAlphaRef";
            break;
        case CmpGreaterEqual:
            op = "a >= kvAlphaRef";
            break;
        default:
            op = "true";
            break;
        }
        // The comparison runs on whole steps of 0..255, so kvAlphaRef must use that scale too.
        // Alpha 0.5 becomes floor(127.5 + 0.5) = 128, and rounding is what lets the equality tests
        // match.
        s += "  float a = floor(c.a * 255.0 + 0.5);\n";
        s += std::string("  if (!(") + op + ")) discard;\n";
    }
    s += "  kvColor = c;\n}\n";
    return s;
}

// Turns an argument code into an expression over the locals of kvPixel(), so the result is valid
// only there. Replication is applied before the complement: a texture argument with both flags
// gives (1.0 - vec4(tex.a)). An unknown source reads the current value.
std::string stageArg(uint32_t arg)
{
    std::string v;
    switch (arg & TaSelectMask)
    {
    case TaDiffuse:
        v = "kvD0";
        break;
    case TaCurrent:
        v = "cur";
        break;
    case TaTexture:
        v = "tex";
        break;
    case TaTFactor:
        v = "kvTFactor";
        break;
    case TaSpecular:
        v = "kvD1";
        break;
    case TaTemp:
        v = "tmp";
        break;
    default:
        v = "cur";
        break;
    }
    if (arg & TaAlphaReplicate) v = "vec4(" + v + ".a)";
    if (arg & TaComplement) v = "(1.0 - " + v + ")";
    return v;
}

// The case numbers are the Direct3D texture operation values that the stage keys hold. a0 is the
// extra argument that only operations 25 and 26 use. Results are not clamped here; the caller does
// that. For operation 24, two inputs of (1, 0.5, 0.5) give 4 * 0.25 = 1 in all four components.
const char* kStageOp =
    "vec4 kvOp(int op, vec4 a0, vec4 a1, vec4 a2, float curA, float texA, float difA, float facA) {\n"
    "  switch (op) {\n"
    "    case 2: return a1;\n"
    "    case 3: return a2;\n"
    "    case 4: return a1 * a2;\n"
    "    case 5: return a1 * a2 * 2.0;\n"
    "    case 6: return a1 * a2 * 4.0;\n"
    "    case 7: return a1 + a2;\n"
    "    case 8: return a1 + a2 - 0.5;\n"
    "    case 9: return (a1 + a2 - 0.5) * 2.0;\n"
    "    case 10: return a1 - a2;\n"
    "    case 11: return a1 + a2 - a1 * a2;\n"
    "    case 12: return mix(a2, a1, difA);\n"
    "    case 13: return mix(a2, a1, texA);\n"
    "    case 14: return mix(a2, a1, facA);\n"
    "    case 15: return a1 + a2 * (1.0 - texA);\n"
    "    case 16: return mix(a2, a1, curA);\n"
    "    case 18: return vec4(a1.rgb + a1.a * a2.rgb, a1.a);\n"
    "    case 19: return vec4(a1.rgb * a2.rgb + a1.a, a1.a);\n"
    "    case 20: return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);\n"
    "    case 21: return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);\n"
    "    case 24: return vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5));\n"
    "    case 25: return a0 + a1 * a2;\n"
    "    case 26: return mix(a2, a1, a0);\n"
    "    default: return a1;\n"
    "  }\n"
    "}\n";

} // namespace

// Unrolls the stages into straight code in kvPixel(). cur starts as the diffuse colour and passes
// from stage to stage, so with no stages the diffuse colour is the result. tex is replaced in each
// stage.
std::string fixedPixelSource(const FixedPixelKey& k, const PixelFrameKey& f)
{
    std::string s = pixelHeader(f);
    s += kStageOp;
    s += "vec4 kvPixel() {\n  vec4 cur = kvD0;\n  vec4 tmp = vec4(0.0);\n  vec4 tex;\n";
    for (uint32_t i = 0; i < k.stageCount; ++i)
    {
        const StageKey& st = k.stages[i];
        std::string si = n(i);
        s += "  tex = kvSample" + si + "(kvCoord" + si + "().xyz);\n";
        s += "  {\n";
        s += "    vec4 c = clamp(kvOp(" + n(st.colorOp) + ", " + stageArg(st.colorArg0) + ", " +
             stageArg(st.colorArg1) + ", " + stageArg(st.colorArg2) +
             ", cur.a, tex.a, kvD0.a, kvTFactor.a), 0.0, 1.0);\n";
        // A dot product fills all four components, and here its alpha is kept, so the stage's
        // alpha operation is not used.
        if (st.colorOp == TopDotProduct3)
        {
            s += "    vec4 r = c;\n";
        }
        else if (st.alphaOp == TopDisable)
        {
            // Without an alpha operation the alpha of cur is carried on, even if the result goes
            // to tmp.
            s += "    vec4 r = vec4(c.rgb, cur.a);\n";
        }
        else
        {
            s += "    vec4 a = clamp(kvOp(" + n(st.alphaOp) + ", " + stageArg(st.alphaArg0) + ", " +
                 stageArg(st.alphaArg1) + ", " + stageArg(st.alphaArg2) +
                 ", cur.a, tex.a, kvD0.a, kvTFactor.a), 0.0, 1.0);\n";
            s += "    vec4 r = vec4(c.rgb, a.a);\n";
        }
        // Only cur is returned, so a result written to tmp counts only if a later stage reads it.
        s += (st.resultArg & TaSelectMask) == TaTemp ? "    tmp = r;\n" : "    cur = r;\n";
        s += "  }\n";
    }
    // Added after the last stage and to rgb only; the clamp in main limits the sum.
    if (k.specularEnable) s += "  cur.rgb += kvD1.rgb;\n";
    s += "  return cur;\n}\n";
    s += pixelMain(f);
    return s;
}

// The body is pasted into kvPixel() and has to declare the register array r itself, leaving the
// final colour in r[0]. Fog and the alpha test then apply just as for the fixed stages.
std::string shaderPixelSource(const TranslatedShader& shader, const PixelFrameKey& f)
{
    std::string s = pixelHeader(f);
    s += "vec4 kvPixel() {\n";
    s += shader.body;
    s += "  return r[0];\n}\n";
    s += pixelMain(f);
    return s;
}

} // namespace platform::d3d8
