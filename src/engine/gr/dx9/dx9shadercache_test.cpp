// The shader cache on Wine's Direct3D: precompiled shaders shared by content and their ids,
// one shader per key, lowering of refused and overfull keys, corrupt and fuzzed pass data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/hash.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "engine/gr/dx9/dx9vshader_test.h"
#include "testkit/fuzz.h"
#include "testkit/guard.h"
#include "testkit/logcapture.h"

namespace {

// --- Precompiled shader blobs as pass data carries them ---

struct BlobConst {
    // The name decides the binding id: "grWorldViewProj" and "grHazeParams" resolve to generator
    // constants, while a name such as "tint" goes through the material constant callback.
    std::string name;
    uint32_t registers;  // first register | count << 16
};

// Overwrites four bytes in place and does not grow the blob, so at + 4 must already lie inside it.
// The memcpy keeps this valid at unaligned offsets.
void PutBlobWord(std::string* blob, size_t at, uint32_t value) {
    std::memcpy(&(*blob)[at], &value, 4);
}

// Lays out a seven-word header, the tokens, one register word per constant, one name offset word
// per constant and then the terminated names. Offsets are relative to the word that holds them,
// not to the start of the blob. With the five PIXEL_TOKENS and one constant "tint", registers
// start at 48, the name table at 52 and the text at 56, and the blob ends at 61 bytes.
std::string Blob(const std::vector<uint32_t>& tokens, const std::vector<BlobConst>& constants) {
    size_t tokensAt = 28;
    size_t registersAt = tokensAt + 4 * tokens.size();
    size_t namesAt = registersAt + 4 * constants.size();
    size_t textAt = namesAt + 4 * constants.size();
    std::string blob(textAt, '\0');
    PutBlobWord(&blob, 0, 0x53485644);
    PutBlobWord(&blob, 8, uint32_t(tokens.size()));
    PutBlobWord(&blob, 12, uint32_t(tokensAt - 12));
    PutBlobWord(&blob, 16, uint32_t(constants.size()));
    PutBlobWord(&blob, 20, uint32_t(registersAt - 20));
    PutBlobWord(&blob, 24, uint32_t(namesAt - 24));
    std::memcpy(&blob[tokensAt], tokens.data(), 4 * tokens.size());
    for (size_t i = 0; i < constants.size(); ++i) {
        PutBlobWord(&blob, registersAt + 4 * i, constants[i].registers);
        // Must run before the name is appended, because the current end of the blob is where this
        // name will start. For a single constant after five tokens that gives 56 - 52 = 4.
        PutBlobWord(&blob, namesAt + 4 * i, uint32_t(blob.size() - (namesAt + 4 * i)));
        blob += constants[i].name;
        blob += '\0';
    }
    // Written last, since each name lengthens the blob. It counts the bytes after the first two
    // words, so a 61-byte blob stores 53.
    PutBlobWord(&blob, 4, uint32_t(blob.size() - 8));
    return blob;
}

// ps_1_1: mov r0, v0.
const std::vector<uint32_t> PIXEL_TOKENS = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};

// Runs the real generator with position-only vertices and drops the bindings, because callers
// supply their own constant table through Blob.
std::vector<uint32_t> BareTokens(uint32_t lighting = HAZE_NONE) {
    DxShaderBindings bindings;
    return Generate({"bare", lighting, FVF_XYZ, {}}, &bindings);
}

// The core's material constants, for the bindings of precompiled shaders.
std::map<std::string, uint32_t> s_materialConsts;

// Hands out ids in order of first request and returns the old id for a known name, since emplace
// leaves an existing entry alone. The map lives as long as the test process, so ids depend on
// which tests ran before; expectations look them up with at() instead of using fixed numbers.
uint32_t MaterialConstGet(const char* name, uint32_t) {
    return s_materialConsts.emplace(name, uint32_t(s_materialConsts.size())).first->second;
}

// Tests that add blobs with material constant names call this first. The callback table is static
// so that the pointer handed over stays valid after this function returns.
void UseMaterialConsts() {
    static DdiCallbacks s_callbacks = {};
    s_callbacks.materialConstGet = MaterialConstGet;
    IDxSetCallbacks(&s_callbacks);
}

// Owns the cache for one test. Tests declare it after their ControlledDevice, so it is destroyed
// first and the cache can still reach the device while it goes down. It must not be copied, as
// both copies would destroy the same cache.
struct Cache {
    DxShaderCache* cache;
    explicit Cache(IDirect3DDevice9* device) : cache(Dx9ShaderCacheCreate(device)) {}
    ~Cache() { Dx9ShaderCacheDestroy(cache); }
    uint32_t Add(const std::string& blob) { return Dx9ShaderCacheAddData(cache, blob.data(), blob.size()); }
    // Asks for a generated shader, where lighting, FVF and texture words together form the key.
    IDirect3DVertexShader9* Vertex(uint32_t lighting, uint32_t fvf, const std::vector<uint32_t>& words,
                                   const DxShaderBindings** bindings) {
        return Dx9ShaderCacheGetVertexShader(cache, bindings, DX_SHADER_GENERATED, lighting, fvf,
                                             uint32_t(words.size()), words.data(), BONES);
    }
    // Asks by id with fixed lighting and FVF values and no words, so that requests in these tests
    // differ only in the id.
    IDirect3DVertexShader9* Precompiled(uint32_t id, const DxShaderBindings** bindings) {
        return Dx9ShaderCacheGetVertexShader(cache, bindings, id, 0x1234, 0x12, 0, nullptr, BONES);
    }
};

}  // namespace

// Follows reference counting through its whole cycle: share, use, release one holder, release the
// last, then reuse the freed ids.
TEST(Dx9ShaderCache, EqualPrecompiledShadersShareAnIdAndReleasedIdsComeBackLastFirst) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    // Listed in the reverse of the order expected from the bindings below, which shows that they
    // do not simply follow the blob. The shift binds tighter than the or, so 6 | 1 << 16 is
    // 0x10006: one register starting at c6.
    const std::vector<BlobConst> CONSTANTS = {
        {"waterFresnel", 6 | 1 << 16}, {"grHazeParams", 4 | 1 << 16}, {"grWorldViewProj", 0 | 4 << 16}};
    std::string vertex = Blob(BareTokens(), CONSTANTS);
    std::string same = vertex;  // another material's byte-identical copy
    std::string other = Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}});
    std::string pixel = Blob(PIXEL_TOKENS, {{"tint", 0 | 1 << 16}});

    uint32_t a = cache.Add(vertex);
    EXPECT_EQ(0u, a);
    // Equal content gives back the same id but adds a holder, which is why this id takes two
    // releases further down.
    EXPECT_EQ(a, cache.Add(same));
    uint32_t b = cache.Add(other);
    uint32_t p = cache.Add(pixel);
    EXPECT_EQ(1u, b);
    EXPECT_EQ(2u, p);

    // Bindings by id: generator constants by name, the rest material constants after 54.
    const DxShaderBindings* bindings = nullptr;
    IDirect3DVertexShader9* shader = cache.Precompiled(a, &bindings);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(3u, bindings->Count());
    EXPECT_EQ(DX_GC_WORLD_VIEW_PROJ, (*bindings)[0].id);
    EXPECT_EQ(0u | 4u << 16, (*bindings)[0].registers);
    EXPECT_EQ(DX_GC_HAZE_PARAMS, (*bindings)[1].id);
    // Material constants are numbered from DX9_GEN_CONSTANTS upwards, so their ids cannot collide
    // with the generator's own.
    EXPECT_EQ(DX9_GEN_CONSTANTS + s_materialConsts.at("waterFresnel"), (*bindings)[2].id);
    EXPECT_EQ(6u | 1u << 16, (*bindings)[2].registers);
    EXPECT_EQ(shader, cache.Precompiled(a, &bindings));
    // Two vertex blobs were added but just one was asked for: the device shader is made on first
    // request, not when the data is added, and is then kept.
    EXPECT_EQ(1u, controlled.vertexCalls);

    const DxShaderBindings* pixelBindings = nullptr;
    EXPECT_NE(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &pixelBindings, p));
    ASSERT_EQ(1u, pixelBindings->Count());
    EXPECT_EQ(DX9_GEN_CONSTANTS + s_materialConsts.at("tint"), (*pixelBindings)[0].id);
    // Kinds do not mix: a pixel id has no vertex shader and a vertex id no pixel shader.
    EXPECT_EQ(nullptr, cache.Precompiled(p, &bindings));
    EXPECT_EQ(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &pixelBindings, a));
    // An id that was not handed out gives no shader, just like one of the wrong kind.
    EXPECT_EQ(nullptr, cache.Precompiled(77, &bindings));

    // The shader lives while one material still holds it; the last release ends its vertex shaders.
    Dx9ShaderCacheReleaseData(cache.cache, a);
    EXPECT_EQ(shader, cache.Precompiled(a, &bindings));
    Dx9ShaderCacheReleaseData(cache.cache, a);
    EXPECT_EQ(nullptr, cache.Precompiled(a, &bindings));
    // Id 0 was freed before id 2, so the next new content gets 2 and the one after it gets 0.
    Dx9ShaderCacheReleaseData(cache.cache, p);
    EXPECT_EQ(p, cache.Add(pixel));  // last released, first reused
    EXPECT_EQ(a, cache.Add(vertex));
    EXPECT_NE(nullptr, cache.Precompiled(a, &bindings));
    EXPECT_EQ(2u, controlled.vertexCalls);  // made again
    // This shader was held throughout, so adding it again finds the existing record and takes no
    // freed id.
    EXPECT_EQ(b, cache.Add(other));
}

// Counts device calls to tell a cache hit from a new shader, as a hit leaves vertexCalls
// unchanged.
TEST(Dx9ShaderCache, GeneratedShadersAreMadeOncePerKeyAndWordOrderMatters) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    const uint32_t LIGHTING = DX_LIGHTING_DIFFUSE | Lights(1, 1);
    const std::vector<uint32_t> WORDS = {0, Word(TEXGEN_NORMAL, TEXGEN_SPACE_WORLD)};
    // The same two words in the other order. A key that sorted or summed its words would wrongly
    // return the first shader.
    const std::vector<uint32_t> SWAPPED = {WORDS[1], WORDS[0]};
    const DxShaderBindings* bindings = nullptr;
    IDirect3DVertexShader9* first = cache.Vertex(LIGHTING, 0x112, WORDS, &bindings);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.Vertex(LIGHTING, 0x112, WORDS, &bindings));
    EXPECT_EQ(1u, controlled.vertexCalls);
    IDirect3DVertexShader9* swapped = cache.Vertex(LIGHTING, 0x112, SWAPPED, &bindings);
    EXPECT_NE(first, swapped);
    EXPECT_EQ(2u, controlled.vertexCalls);
    // Words past the count are not part of the key.
    std::vector<uint32_t> longer = {0, WORDS[1], 7};
    EXPECT_EQ(first, Dx9ShaderCacheGetVertexShader(cache.cache, &bindings, DX_SHADER_GENERATED, LIGHTING, 0x112, 2,
                                                   longer.data(), BONES));
    EXPECT_EQ(2u, controlled.vertexCalls);
    // More than seven words is no key: no shader, nothing made.
    std::vector<uint32_t> eight(8, 0);
    // The oversized request must also leave the call count at 2, so it is turned away before
    // anything reaches the device.
    EXPECT_EQ(nullptr, cache.Vertex(LIGHTING, 0x112, eight, &bindings));
    EXPECT_EQ(2u, controlled.vertexCalls);
}

// Walks the fallback one step at a time by setting the device's length limit to fit each simpler
// shader in turn.
TEST(Dx9ShaderCache, RefusedKeysLosePointLightsThenDirectionalLightsThenHaze) {
    Device device;
    ASSERT_NE(nullptr, device.device);
    // Lights takes the directional count first and the point count second.
    const uint32_t KEY = DX_LIGHTING_DIFFUSE | Lights(2, 2);
    // Token count of the shader for a lighting word. It uses the same FVF and empty word list as
    // the requests below, otherwise the limit would not match what the cache generates.
    auto length = [](uint32_t lighting) {
        DxShaderBindings bindings;
        return Generate({"", lighting, 0x12, {}}, &bindings).size();
    };
    // Each row is one step further down. For Lights(2, 0) the device refuses the shaders with two
    // and one point lights, giving two refusals and three calls. Haze goes last, after both light
    // counts have reached zero.
    struct {
        uint32_t acceptedLighting;  // the lowered word whose shader the device first takes
        uint32_t refusals;
    } const CASES[] = {
        {KEY, 0},
        {DX_LIGHTING_DIFFUSE | Lights(2, 1), 1},
        {DX_LIGHTING_DIFFUSE | Lights(2, 0), 2},
        {DX_LIGHTING_DIFFUSE | Lights(1, 0), 3},
        {DX_LIGHTING_DIFFUSE | Lights(0, 0), 4},
        {DX_LIGHTING_DIFFUSE | HAZE_NONE, 5},
    };
    for (const auto& c : CASES) {
        ControlledDevice controlled(device.device);
        // The limit equals the length of the expected shader, so longer ones are refused and this
        // one just passes.
        controlled.limit = length(c.acceptedLighting);
        Cache cache(controlled.Get());
        CTestLogCapture log;
        const DxShaderBindings* bindings = nullptr;
        IDirect3DVertexShader9* shader = cache.Vertex(KEY, 0x12, {}, &bindings);
        ASSERT_NE(nullptr, shader) << c.refusals;
        EXPECT_EQ(c.refusals + 1, controlled.vertexCalls);
        // One message per refusal; the successful attempt logs none.
        EXPECT_EQ(c.refusals, log.Count(L"Failed to create vertex shader, reducing complexity.\n"));
        DxShaderBindings expectedBindings;
        std::vector<uint32_t> expected = Generate({"", c.acceptedLighting, 0x12, {}}, &expectedBindings);
        EXPECT_EQ(Hex(expected), Hex(controlled.accepted)) << c.refusals;
        // The bindings returned must describe the lowered shader and not the one asked for, or a
        // draw would upload constants to registers this shader does not use that way.
        EXPECT_EQ(expectedBindings.Count(), bindings->Count()) << c.refusals;
        // Filed under the key asked for: the lowered shader comes back without another attempt.
        EXPECT_EQ(shader, cache.Vertex(KEY, 0x12, {}, &bindings));
        EXPECT_EQ(c.refusals + 1, controlled.vertexCalls);
    }

    // Not even the bare shader: no shader, and the key is never tried again.
    ControlledDevice controlled(device.device);
    // Too short for even the barest form, so the full chain is tried: point lights 2, 1, 0, then
    // directional lights 1, 0, then no haze, which makes six calls.
    controlled.limit = 4;
    Cache cache(controlled.Get());
    const DxShaderBindings* bindings = nullptr;
    EXPECT_EQ(nullptr, cache.Vertex(KEY, 0x12, {}, &bindings));
    EXPECT_EQ(6u, controlled.vertexCalls);
    // A failed key still yields a readable, empty binding list, so the pointer may be followed
    // even when the shader is null.
    EXPECT_EQ(0u, bindings->Count());
    EXPECT_EQ(nullptr, cache.Vertex(KEY, 0x12, {}, &bindings));
    EXPECT_EQ(6u, controlled.vertexCalls);
}

// Here the generator itself reports that a shader does not fit, so the lowering happens without
// the device refusing anything.
TEST(Dx9ShaderCache, KeysWhoseConstantsPassRegister52AreLowered) {
    // Seven lights of each kind, seven texture matrices and haze want 61 registers before the
    // literals. With three point lights the named constants just fit, and it is the literals that
    // would reach the bone palette at 53; with two the literals take register 51.
    const std::vector<uint32_t> WORDS(7, Word(0, 0, TEXGEN_MATRIX3));
    const uint32_t KEY = DX_LIGHTING_DIFFUSE | Lights(7, 7);
    struct {
        uint32_t points;
        bool fits;
    } const CASES[] = {{7, false}, {4, false}, {3, false}, {2, true}};
    // Takes the lighting word of the one row that fits, which is the form the cache is expected to
    // arrive at.
    uint32_t fitting = 0;
    for (const auto& c : CASES) {
        DxShaderBindings bindings;
        bool fits = true;
        Generate({"", DX_LIGHTING_DIFFUSE | Lights(7, c.points), 0x112, WORDS}, &bindings, &fits);
        EXPECT_EQ(c.fits, fits) << c.points << " point lights";
        if (c.fits)
            fitting = DX_LIGHTING_DIFFUSE | Lights(7, c.points);
    }
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    const DxShaderBindings* bindings = nullptr;
    // Starting from seven point lights, the cache has to drop five of them before it generates
    // something it may pass on.
    ASSERT_NE(nullptr, cache.Vertex(KEY, 0x112, WORDS, &bindings));
    EXPECT_EQ(1u, controlled.vertexCalls);  // the overfull shaders never reach the device
    DxShaderBindings expectedBindings;
    EXPECT_EQ(Hex(Generate({"", fitting, 0x112, WORDS}, &expectedBindings)), Hex(controlled.accepted));
    // Ends up one past the highest register any binding occupies, which is where the first literal
    // should go.
    uint32_t literalRegister = 0;
    for (const DxShaderBinding& binding : *bindings) {
        // The low half is the first register and the high half the count, so their sum is the end
        // of the range. Four registers from c0 end at 4.
        EXPECT_LE((binding.registers & 0xFFFF) + (binding.registers >> 16), SHADER_MAX_VS_CONST) << binding.id;
        literalRegister = std::max(literalRegister, (binding.registers & 0xFFFF) + (binding.registers >> 16));
    }
    // The literal pool follows the constants and stays below the bone palette.
    ASSERT_GE(controlled.accepted.size(), 3u);
    // Token 0 is the version, so token 1 is the first instruction and token 2 its destination
    // register.
    EXPECT_EQ(uint32_t(DX_OP_DEF), controlled.accepted[1]);
    EXPECT_EQ(DxDst(DX_REG_CONST | literalRegister), controlled.accepted[2]);
    EXPECT_LT(literalRegister, DX_BONES_REGISTER);
}

// Spoils one property of a valid blob at a time, so each refusal can be put down to a single
// check.
TEST(Dx9ShaderCache, CorruptPrecompiledShadersAreRefused) {
    UseMaterialConsts();
    const std::string GOOD = Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}, {"sheen", 4 | 1 << 16}});
    // Header, tokens, then two register words of four bytes each: the first name offset follows
    // directly.
    const size_t NAME_TABLE = 28 + 4 * BareTokens().size() + 8;
    // Copies the valid blob and replaces one word, leaving the length and the rest of the content
    // as they were.
    auto with = [&GOOD](size_t at, uint32_t value) {
        std::string blob = GOOD;
        PutBlobWord(&blob, at, value);
        return blob;
    };
    std::vector<uint32_t> noEnd = BareTokens();
    // Replaces the end token instead of removing it, so the token count still agrees with the
    // data.
    noEnd.back() = 0;
    std::vector<uint32_t> noVersion = BareTokens();
    noVersion[0] = 0x12345678;
    std::string unterminated = GOOD;
    // The last byte is the terminator of "sheen"; without it that name runs to the end of the
    // blob.
    unterminated.back() = 'x';
    // Several values probe arithmetic as well as bounds. A token count of 0x40000000 times four
    // wraps to 0 in 32 bits, and 0xFFFFFF00 is -256 when read as a signed offset. The register
    // offset of size - 20, counted from byte 20, lands exactly on the end and leaves no room for a
    // word.
    struct {
        const char* what;
        std::string blob;
    } const CASES[] = {
        {"shorter than its header", GOOD.substr(0, 20)},
        {"cut short of its size", GOOD.substr(0, GOOD.size() - 3)},
        {"size beyond the data", with(4, uint32_t(GOOD.size()))},
        {"no tokens", with(8, 0)},
        {"token count beyond the data", with(8, 0x40000000)},
        {"tokens before the blob", with(12, 0xFFFFFF00)},
        {"tokens past the end", with(12, uint32_t(GOOD.size()))},
        {"constant count beyond the data", with(16, 0x3FFFFFFF)},
        {"registers past the end", with(20, uint32_t(GOOD.size() - 20))},
        {"name table past the end", with(24, uint32_t(GOOD.size() - 24))},
        {"name before the blob", with(NAME_TABLE, 0xFFFFFF00)},
        {"name past the end", with(NAME_TABLE + 4, uint32_t(GOOD.size()))},
        {"name without its terminator", unterminated},
        {"tokens without their end", Blob(noEnd, {})},
        {"tokens without a version", Blob(noVersion, {})},
    };
    // Adding data and comparing content need no device, so none is given.
    Cache cache(nullptr);
    ASSERT_EQ(0u, cache.Add(GOOD));
    for (const auto& c : CASES) {
        CTestLogCapture log;
        // The copy is exactly as long as the data. Reading from the string itself would hide an
        // overrun by one byte, because a std::string keeps a zero after its content, which would
        // also terminate the unterminated name.
        uint8_t* guarded = TestGuardedAlloc(c.blob.size());
        std::memcpy(guarded, c.blob.data(), c.blob.size());
        EXPECT_EQ(DX_SHADER_INVALID_ID, Dx9ShaderCacheAddData(cache.cache, guarded, c.blob.size())) << c.what;
        EXPECT_TRUE(log.Has(L"Precompiled shader data is corrupt.")) << c.what;
        TestGuardedFree(guarded);
    }
    EXPECT_EQ(DX_SHADER_INVALID_ID, Dx9ShaderCacheAddData(cache.cache, nullptr, 0));
    EXPECT_EQ(0u, cache.Add(GOOD));  // still the one record
}

// The cache must scan instruction by instruction to find the end token, yet keep and compare the
// full token array.
TEST(Dx9ShaderCache, TokensAfterTheEndTokenAreKeptAsPartOfTheShader) {
    UseMaterialConsts();
    std::vector<uint32_t> trailed = PIXEL_TOKENS;
    trailed.push_back(0x80000000);
    std::vector<uint32_t> cut = PIXEL_TOKENS;
    // Removes the source operand of the mov. The scan then takes 0x0000FFFF as that operand and
    // runs out of tokens without meeting an end.
    cut.erase(cut.end() - 2);  // the end token now stands inside the instruction
    Cache cache(nullptr);
    EXPECT_EQ(0u, cache.Add(Blob(PIXEL_TOKENS, {})));
    EXPECT_EQ(1u, cache.Add(Blob(trailed, {})));  // another content
    EXPECT_EQ(1u, cache.Add(Blob(trailed, {})));
    CTestLogCapture log;
    EXPECT_EQ(DX_SHADER_INVALID_ID, cache.Add(Blob(cut, {})));
    EXPECT_TRUE(log.Has(L"Precompiled shader data is corrupt."));
}

// Feeds mutated blobs through add, lookup and release, and relies on the run itself surviving;
// there are no expectations on the results.
TEST(Dx9ShaderCache, FuzzedPrecompiledShadersNeverCrash) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    // Wine's parser is not under test: mutated streams are refused before they reach it.
    controlled.limit = 0;
    Cache cache(controlled.Get());
    const std::vector<std::string> SAMPLES = {
        Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}, {"sheen", 4 | 1 << 16}, {"grTime", 5 | 1 << 16}}),
        Blob(BareTokens(0x101), {{"grHazeParams", 7 | 1 << 16}}),
        Blob(PIXEL_TOKENS, {{"tint", 0 | 1 << 16}, {"glow", 1 | 2 << 16}}),
    };
    // Holds one entry per successful add. Mutations with equal content share an id, so an id may
    // appear here more than once, each time standing for one release still owed.
    std::vector<uint32_t> held;
    TestFuzz(SAMPLES, 0x5EED0035, 3000, [&](const uint8_t* data, size_t bytes) {
        uint32_t id = Dx9ShaderCacheAddData(cache.cache, data, bytes);
        if (id == DX_SHADER_INVALID_ID)
            return;
        // Used as a draw would: its shader asked for and its bindings read.
        const DxShaderBindings* bindings = nullptr;
        uint32_t total = 0;
        // With the limit at 0 the device refuses the shader, but bindings may still be set.
        // Testing both lets the bindings be read in that case too.
        if (Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id) || bindings) {
            for (const DxShaderBinding& binding : *bindings)
                total += binding.id;
        }
        // Cleared so that the loop below cannot read the list left over from the pixel lookup.
        bindings = nullptr;
        Dx9ShaderCacheGetVertexShader(cache.cache, &bindings, id, 0, 0, 0, nullptr, BONES);
        if (bindings) {
            for (const DxShaderBinding& binding : *bindings)
                total += binding.registers;
        }
        (void)total;
        held.push_back(id);
        // Releasing the oldest once a seventeenth is held makes ids get freed and reused during
        // the run, mixing recycled records with live ones.
        if (held.size() > 16) {
            Dx9ShaderCacheReleaseData(cache.cache, held.front());
            held.erase(held.begin());
        }
    });
    // Gives back the remaining holds, so each successful add is matched by one release before the
    // cache is destroyed.
    for (uint32_t id : held)
        Dx9ShaderCacheReleaseData(cache.cache, id);
}

// Offsets are signed distances, so a name may point backwards as long as it stays inside the blob.
TEST(Dx9ShaderCache, NamesMayLieBeforeTheirOffsetWord) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    Cache cache(controlled.Get());
    // The name offset points back at the token array: the version token's bytes and the first
    // declaration's opcode make a name of five bytes.
    std::string blob = Blob(BareTokens(), {{"grWorldViewProj", 0 | 4 << 16}});
    // A single constant has one register word, hence 4 here and not the 8 needed for two
    // constants.
    const size_t NAME_TABLE = 28 + 4 * BareTokens().size() + 4;
    // The negative distance is stored as a large unsigned word; adding it to the table's own
    // position wraps back to byte 28, the first token.
    PutBlobWord(&blob, NAME_TABLE, uint32_t(int32_t(28) - int32_t(NAME_TABLE)));
    uint32_t id = cache.Add(blob);
    ASSERT_NE(DX_SHADER_INVALID_ID, id);
    const DxShaderBindings* bindings = nullptr;
    EXPECT_NE(nullptr, cache.Precompiled(id, &bindings));
    ASSERT_EQ(1u, bindings->Count());
    // The zero byte after 0x1F ends the name. It matches no generator constant, so it is
    // registered as a material constant like any other unknown name.
    EXPECT_EQ(DX9_GEN_CONSTANTS + s_materialConsts.at("\x01\x01\xFE\xFF\x1F"), (*bindings)[0].id);
}

// A refused pixel shader is not remembered as a failure, unlike a generated vertex key that ran
// out of simpler forms.
TEST(Dx9ShaderCache, RefusedPixelShadersAreTriedAgainWithTheirBindingsKeptSingle) {
    UseMaterialConsts();
    Device device;
    ASSERT_NE(nullptr, device.device);
    ControlledDevice controlled(device.device);
    controlled.limit = 0;
    Cache cache(controlled.Get());
    uint32_t id = cache.Add(Blob(PIXEL_TOKENS, {{"tint", 0 | 1 << 16}, {"glow", 1 | 2 << 16}}));
    const DxShaderBindings* bindings = nullptr;
    EXPECT_EQ(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id));
    EXPECT_EQ(nullptr, Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id));
    EXPECT_EQ(2u, controlled.pixelCalls);
    ASSERT_NE(nullptr, bindings);
    // Still two after two attempts: a retry must not append the same constants again.
    EXPECT_EQ(2u, bindings->Count());
    controlled.limit = SIZE_MAX;
    IDirect3DPixelShader9* shader = Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id);
    EXPECT_NE(nullptr, shader);
    EXPECT_EQ(shader, Dx9ShaderCacheGetPixelShader(cache.cache, &bindings, id));
    // Two refused attempts and one successful one; the repeated request after that is served from
    // the cache.
    EXPECT_EQ(3u, controlled.pixelCalls);
    EXPECT_EQ(2u, bindings->Count());
}

// Equal hashes may only suggest a match; the cache has to compare the content itself before
// sharing an id.
TEST(Dx9ShaderCache, BlobsWhoseContentHashesAgreeAreStillTwoShaders) {
    // The two names were searched for so that the whole content hash of the two blobs agrees.
    const std::string A = Blob(PIXEL_TOKENS, {{"tintachzp", 0 | 1 << 16}});
    const std::string B = Blob(PIXEL_TOKENS, {{"tintafgkg", 0 | 1 << 16}});
    // Repeats the content hash over the tokens, the register word and the name, each word fed low
    // byte first. For these nine-letter names that is 24 bytes of words plus 10 of text, as the
    // loop's <= includes the terminator.
    auto contentHash = [](const std::string& name) {
        uint32_t hash = HASH_SEED;
        std::vector<uint32_t> words = PIXEL_TOKENS;
        // Has to equal the register word given to both blobs above, or the hash would be taken
        // over different content.
        words.push_back(0 | 1 << 16);
        for (uint32_t word : words) {
            for (int i = 0; i < 4; ++i)
                hash = HashStep(hash, uint8_t(word >> (8 * i)));
        }
        for (size_t i = 0; i <= name.size(); ++i)
            hash = HashStep(hash, uint8_t(name.c_str()[i]));
        return hash;
    };
    // Guards the premise: if the hash function or its seed changes, the names no longer collide
    // and the test stops here instead of passing without testing anything.
    ASSERT_EQ(contentHash("tintachzp"), contentHash("tintafgkg"));
    Cache cache(nullptr);
    uint32_t a = cache.Add(A);
    uint32_t b = cache.Add(B);
    EXPECT_NE(a, b);
    // Looking both up again shows that each blob finds its own record even though the two share a
    // hash.
    EXPECT_EQ(a, cache.Add(A));
    EXPECT_EQ(b, cache.Add(B));
}
