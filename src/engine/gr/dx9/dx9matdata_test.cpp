// "DX9S" chunks: what the reader takes and what it refuses, chunks made by the tools' writer.
#include "engine/gr/dx9/dx9matdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dx9s/dx9swriter.h"
#include "engine/gr/dx9/dx9vshader.h"
#include "testkit/guard.h"

namespace {

// vs_1_1 whose one constant reads grWorldViewProj: dp4 oPos.x .. .w, v0, c0 .. c3; end.
std::vector<uint32_t> VertexTokens() {
    // The first word is the version. The three after it declare v0 as the position input, 0x1F
    // being the opcode of a declaration.
    std::vector<uint32_t> tokens = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000};
    for (uint32_t row = 0; row < 4; ++row) {
        tokens.push_back(0x00000009);
        // Bits 16 to 19 of a destination word are its write mask, so row 0 writes x and row 3
        // writes w. The shift binds tighter than the or.
        tokens.push_back(0xC0000000 | 1u << (16 + row));
        tokens.push_back(0x90E40000);
        // The low bits hold the register number: row 2 reads c2, the third row of the matrix.
        tokens.push_back(0xA0E40000 | row);
    }
    tokens.push_back(0x0000FFFF);
    return tokens;
}

}  // namespace

// A chunk of two samplers, a pixel and a vertex shader and two techniques of one and two passes.
Dx9sChunk TestDx9sChunk() {
    // The order in which parts are added fixes their indices: shader 0 is the pixel shader and
    // shader 1 the vertex shader. The cases below change the parts by those indices, so an
    // insertion here shifts what they hit.
    Dx9sChunk chunk;
    // A block is a mask word followed by one value for each set bit, in order of state number.
    // Bits 5 and 6 with the values 2 and 2 make three words.
    chunk.samplers.push_back({0, {(1u << 5) | (1u << 6), 2, 2}});  // linear filtering
    chunk.samplers.push_back({1, {1u << 1, 3}});                   // clamped addressing
    Dx9sShader pixel;
    pixel.tokens = Dx9sPixelShaderDiffuse();
    pixel.constants = {{"grModelColor", 0 | 1u << 16}};
    chunk.shaders.push_back(pixel);
    Dx9sShader vertex;
    vertex.tokens = VertexTokens();
    // A constant's word holds the first register in its low half and the register count in its
    // high half. grWorldViewProj takes c0 to c3, while grBones takes 53 to 58, past the limit that
    // holds for other vertex constants.
    vertex.constants = {{"grWorldViewProj", 0 | 4u << 16}, {"grBones", 53 | 6u << 16}, {"myWave", 10 | 1u << 16}};
    chunk.shaders.push_back(vertex);
    Dx9sPass pass;
    // Render blocks start with two mask words, here bits 19, 20 and 27 of the first and none of
    // the second. The values follow in bit order: source blend 5, destination blend 6, blending
    // on.
    pass.renderBlock = {(1u << 19) | (1u << 20) | (1u << 27), 0, 5, 6, 1};
    pass.samplers = {0, 1};
    pass.pixelShader = 0;
    pass.vertexShader = 1;
    pass.texGen = {0, 0x2028};
    // The first coordinate set has no transform. The second names layer 1 in its low byte and
    // carries the extra bit 0x100.
    pass.transforms = {0xFFFFFFFF, 0x101};
    pass.lighting = 1;
    pass.flags = 1;
    Dx9sTechnique high;
    high.name = "high";
    high.passes = {pass};
    Dx9sTechnique low;
    low.name = "low";
    // The pass was copied into the first technique above, so this changes the second one alone.
    // Index 7 lies past the two shaders of the chunk, which is how a pass asks for a generated
    // vertex shader.
    pass.vertexShader = 7;  // generated
    low.passes = {pass, pass};
    chunk.techniques = {high, low};
    return chunk;
}

namespace {

bool Valid(const std::string& bytes, const char** why = nullptr) {
    // The copy is exactly as long as the bytes, so the reader gets no spare room behind the end of
    // the chunk.
    uint8_t* block = TestGuardedAlloc(bytes.size());
    memcpy(block, bytes.data(), bytes.size());
    const char* reason = nullptr;
    bool ok = Dx9sValidate(block, bytes.size(), &reason);
    TestGuardedFree(block);
    if (why)
        *why = reason;
    return ok;
}

// Writes low byte first, the order Dx9sWord reads, whatever the byte order of the host. The four
// bytes must already exist in the string.
void PutWord(std::string* bytes, uint64_t pos, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*bytes)[pos + i] = char(value >> (8 * i));
}

}  // namespace

TEST(Dx9sReader, TakesWholeChunksAndRefusesEachFault) {
    const char* why = nullptr;
    // The unchanged chunk has to pass first; otherwise the refusals below could come from a fault
    // they all share.
    ASSERT_TRUE(Valid(Dx9sWrite(TestDx9sChunk()), &why)) << why;

    struct Case {
        const char* what;
        std::function<void(Dx9sChunk*)> change;
        bool valid;
    };
    const Case cases[] = {
        {"no techniques", [](Dx9sChunk* c) { c->techniques.clear(); }, true},
        {"empty render block", [](Dx9sChunk* c) { c->techniques[0].passes[0].renderBlock.clear(); }, true},
        {"unknown technique letter", [](Dx9sChunk* c) { c->techniques[0].name = "x"; }, true},
        {"sampler block short of its mask", [](Dx9sChunk* c) { c->samplers[0].block = {0x60, 2}; }, false},
        {"sampler state without default", [](Dx9sChunk* c) { c->samplers[1].block = {1u << 4, 0}; }, false},
        // Materials made from data carry no layer words, yet their samplers read their textures.
        {"sampler layer beyond the layer words", [](Dx9sChunk* c) { c->samplers[1].layer = 2; }, true},
        {"render block long for its mask", [](Dx9sChunk* c) { c->techniques[1].passes[1].renderBlock.push_back(0); },
         false},
        {"render state without default", [](Dx9sChunk* c) { c->techniques[0].passes[0].renderBlock = {1u << 7, 0, 1}; },
         false},
        {"eight samplers", [](Dx9sChunk* c) { c->techniques[0].passes[0].samplers.assign(8, 0); }, false},
        {"seven samplers", [](Dx9sChunk* c) { c->techniques[0].passes[0].samplers.assign(7, 1); }, true},
        {"sampler index", [](Dx9sChunk* c) { c->techniques[1].passes[0].samplers = {2}; }, false},
        {"pixel shader index", [](Dx9sChunk* c) { c->techniques[1].passes[1].pixelShader = 2; }, false},
        {"pixel shader names a vertex shader", [](Dx9sChunk* c) { c->techniques[0].passes[0].pixelShader = 1; },
         false},
        {"vertex shader names a pixel shader", [](Dx9sChunk* c) { c->techniques[0].passes[0].vertexShader = 0; },
         false},
        {"eight coordinate sets",
         [](Dx9sChunk* c) {
             // Both lists grow to eight, so the number of sets is at fault and not a mismatch
             // between the lists.
             c->techniques[0].passes[0].texGen.assign(8, 0);
             c->techniques[0].passes[0].transforms.assign(8, 0xFFFFFFFF);
         },
         false},
        {"generator word of coordinate 14", [](Dx9sChunk* c) { c->techniques[0].passes[0].texGen[0] = 14; }, false},
        {"eye vector in object space", [](Dx9sChunk* c) { c->techniques[0].passes[0].texGen[0] = 8; }, false},
        {"light vector in view space", [](Dx9sChunk* c) { c->techniques[0].passes[0].texGen[0] = 0x2A; }, false},
        {"normal in world space", [](Dx9sChunk* c) { c->techniques[0].passes[0].texGen[0] = 0x3B; }, true},
        {"three colour outputs",
         [](Dx9sChunk* c) {
             // Vertex shaders of model 1 have two colour output registers, so a third colour
             // output has nowhere to go.
             c->techniques[0].passes[0].texGen = {0x2000B, 0x2000B, 0x2000B};
             c->techniques[0].passes[0].transforms.assign(3, 0xFFFFFFFF);
         },
         false},
        {"transform word with other bits", [](Dx9sChunk* c) { c->techniques[0].passes[0].transforms[1] = 0x201; },
         false},
        {"lighting flag beyond half output", [](Dx9sChunk* c) { c->techniques[0].passes[0].lighting = 0x20; }, false},
        {"technique id", [](Dx9sChunk* c) { c->techniques[1].id = 0x12345678; }, false},
        {"pass id", [](Dx9sChunk* c) { c->techniques[1].passes[1].id = 0; }, false},
        {"vertex constant past register 52", [](Dx9sChunk* c) { c->shaders[1].constants[2].second = 52 | 2u << 16; },
         false},
        {"bones past register 52", [](Dx9sChunk* c) { c->shaders[1].constants[1].second = 53 | 60u << 16; }, true},
        {"pixel constant past register 7", [](Dx9sChunk* c) { c->shaders[0].constants[0].second = 7 | 2u << 16; },
         false},
        {"constant without registers", [](Dx9sChunk* c) { c->shaders[0].constants[0].second = 3; }, false},
        {"shader without tokens", [](Dx9sChunk* c) { c->shaders[0].tokens.clear(); }, false},
        {"shader of another version", [](Dx9sChunk* c) { c->shaders[0].tokens[0] = 0x12340101; }, false},
        {"shader without its end token", [](Dx9sChunk* c) { c->shaders[0].tokens.pop_back(); }, false},
        {"shader ending inside an instruction", [](Dx9sChunk* c) { c->shaders[1].tokens.erase(c->shaders[1].tokens.end() - 2); },
         false},
        // Direct3D stops at the end token; what the count holds after it is never read.
        {"shader with tokens after its end", [](Dx9sChunk* c) { c->shaders[0].tokens.push_back(0x80000000); }, true},
        {"shader with a comment", [](Dx9sChunk* c) {
             auto& t = c->shaders[0].tokens;
             // The high half of 0x0002FFFE says that two words of comment follow. One of them
             // equals the end token, and must be skipped as data.
             t.insert(t.begin() + 1, {0x0002FFFE, 0x0000FFFF, 0x12345678});
         },
         true},
        {"shader with an opcode model 1 lacks", [](Dx9sChunk* c) { c->shaders[0].tokens[1] = 30; }, false},
    };
    for (const Case& c : cases) {
        // A fresh chunk for each case keeps the changes from adding up.
        Dx9sChunk chunk = TestDx9sChunk();
        c.change(&chunk);
        EXPECT_EQ(c.valid, Valid(Dx9sWrite(chunk), &why)) << c.what << ": " << why;
    }
}

TEST(Dx9sReader, RefusesOffsetsAndSizesOutsideTheChunk) {
    // These faults are patched into finished bytes, because they concern header words that the
    // writer works out itself.
    const std::string good = Dx9sWrite(TestDx9sChunk());
    struct Case {
        const char* what;
        uint64_t pos;
        uint32_t value;
    };
    // The size word leaves out the first 8 bytes, so the full length overshoots by 8, and 16 means
    // 24 bytes, less than the 32 of the header. The sampler count 0x40000000 times 4 bytes is
    // 2^32, which would wrap to 0 in 32-bit arithmetic.
    const Case cases[] = {
        {"chunk id", 0, 0x53395845},
        {"size past the bytes", 4, uint32_t(good.size())},
        {"size short of the header", 4, 16},
        {"sampler count", DX9S_SAMPLER_COUNT, 0x40000000},
        {"sampler table before the chunk", DX9S_SAMPLER_TABLE, 0xFFFFFF00},
        {"shader count", DX9S_SHADER_COUNT, 0xFFFFFFFF},
        {"shader table unaligned", DX9S_SHADER_TABLE, 0x21},
        {"technique count", DX9S_TECHNIQUE_COUNT, 3},
        {"technique table past the end", DX9S_TECHNIQUE_TABLE, uint32_t(good.size())},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        PutWord(&bytes, c.pos, c.value);
        EXPECT_FALSE(Valid(bytes)) << c.what;
    }
    // Cut anywhere, the chunk is refused: its size no longer fits the bytes.
    for (size_t cut = 0; cut < good.size(); cut += 4)
        EXPECT_FALSE(Valid(good.substr(0, cut))) << cut;
    // A technique name without its terminator before the end.
    Dx9sChunk chunk = TestDx9sChunk();
    std::string bytes = Dx9sWrite(chunk);
    size_t name = bytes.rfind("low");
    // Without this stop, npos + 3 would wrap to 2 and PutWord would write outside the string.
    ASSERT_NE(std::string::npos, name);
    // Keeps the three letters and drops the zero behind them.
    std::string cut = bytes.substr(0, name + 3);
    // The size word is lowered to match the cut, so the refusal can't come from a size that
    // exceeds the bytes.
    PutWord(&cut, 4, uint32_t(cut.size() - 8));
    EXPECT_FALSE(Valid(cut));
}

TEST(Dx9sReader, GeneratorWordsFollowTheGeneratorsTable) {
    struct Case {
        uint32_t word;
        bool valid;
    };
    // The low hex digit picks the source and the next one the space, and the pair decides: 0x0A is
    // taken but 0x2A refused, while 0x08 is refused but 0x28 taken.
    const Case cases[] = {
        {TEXGEN_NONE, true},  {0, true},       {7 | TEXGEN_MATRIX2, true}, {13, true},    {14, false},
        {15, false},          {0x08, false},   {0x18, true},               {0x28, true},  {0x38, true},
        {0x09, false},        {0x0A, true},    {0x2A, false},              {0x0B, true},  {0x4B, false},
        {0x0C, true},         {0x2028, true},  {0x2000, false},            {0x2048, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, Dx9sTexGenValid(c.word)) << std::hex << c.word;
}
