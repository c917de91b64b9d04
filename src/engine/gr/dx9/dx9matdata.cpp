// "DX9S" chunk reading of dx9matdata.h. The chunk arrives with downloaded material files, so
// nothing in it is trusted until the whole of it has been checked here.
#include "engine/gr/dx9/dx9matdata.h"

#include <cstring>

#include "engine/gr/dx9/dx9state.h"
#include "engine/gr/dx9/dx9vshader.h"

namespace {

// Checks a material's "DX9S" chunk before use and supplies the small readers that find words and
// table entries in it. Dx9sValidate bounds the chunk by its own size word, then CValidator walks
// samplers, shaders, techniques and their passes. That order matters: passes refer to samplers and
// shaders by index, and are tested against the counts and blobs the earlier steps have accepted.
// Offsets count from the word that holds them. The first failure ends the walk and leaves its
// reason in m_why.
const uint32_t SHADER_MAX_PS_REGISTERS = 8;
// Registers a vertex shader can have at most (vs_1_1 devices offer 96 to 256).
const uint32_t VS_REGISTER_LIMIT = 256;
const uint32_t LIGHTING_FLAGS = 0x1F;

// The checks run over positions counted from the chunk's start, in 64 bits.
class CValidator {
public:
    // `end` must not exceed the readable bytes at `data`, which is kept by pointer and not copied.
    CValidator(const uint8_t* data, uint64_t end) : m_data(data), m_end(end) {}

    bool Run();
    const char* m_why = "";

private:
    bool Fail(const char* why) {
        m_why = why;
        return false;
    }
    // Whether `bytes` bytes from `pos` lie inside [`first`, `last`), word-aligned.
    bool Inside(uint64_t pos, uint64_t bytes, uint64_t first, uint64_t last) const {
        // Subtracting after `pos <= last` is known cannot wrap, whereas `pos + bytes` could. With
        // `last` 100 and `pos` 96, 4 bytes fit and 8 do not.
        return !(pos & 3) && pos >= first && pos <= last && bytes <= last - pos;
    }
    bool InChunk(uint64_t pos, uint64_t bytes) const { return Inside(pos, bytes, 0, m_end); }
    // Neither Word nor Follow checks bounds; the four bytes at `pos` must have passed a range
    // check first.
    uint32_t Word(uint64_t pos) const { return Dx9sWord(m_data, pos); }
    // The target of the offset word at `pos`, or ~0 when it points before the chunk.
    uint64_t Follow(uint64_t pos) const { return Dx9sFollow(m_data, pos); }
    // A zero-terminated text starting at `pos` and ending before `last`.
    bool Text(uint64_t pos, uint64_t last) const {
        if (pos >= last)
            return false;
        return memchr(m_data + pos, 0, size_t(last - pos)) != nullptr;
    }
    bool StateBlock(uint64_t pos, uint32_t length, uint32_t masks, uint32_t kind);
    bool Samplers();
    bool Shaders();
    bool Shader(uint64_t pos);
    bool Technique(uint64_t pos);
    bool Pass(uint64_t pos, uint64_t last);

    const uint8_t* m_data;
    uint64_t m_end;
    // Both counts are set by Samplers and Shaders and serve Pass as index limits.
    uint32_t m_samplerCount = 0;
    uint32_t m_shaderCount = 0;
};

// A state block of `masks` masks: inside the chunk, its length matching them, every state named
// with a default (kind 0 render, 1 sampler, 2 texture stage of a stage after the first).
bool CValidator::StateBlock(uint64_t pos, uint32_t length, uint32_t masks, uint32_t kind) {
    // `length` counts words, masks included. Testing it against `masks` first guarantees that the
    // mask words read next lie in the chunk.
    if (length < masks || !InChunk(pos, uint64_t(length) * 4))
        return Fail("state block outside the chunk");
    uint32_t maskWords[2] = {Word(pos), masks > 1 ? Word(pos + 4) : 0};
    if (Dx9StateBlockLength(maskWords, masks) != length)
        return Fail("state block length does not match its mask");
    for (uint32_t m = 0; m < masks; ++m) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (!(maskWords[m] & (1u << bit)))
                continue;
            // Bit 5 of the second mask, for example, is state 32 + 5 = 37.
            uint32_t state = 32 * m + bit;
            bool has = kind == 0 ? Dx9StateHasDefaultRender(state) : Dx9StateHasDefaultSampler(state);
            if (!has)
                return Fail("state without a default");
        }
    }
    return true;
}

bool CValidator::Samplers() {
    m_samplerCount = Word(DX9S_SAMPLER_COUNT);
    uint64_t table = Follow(DX9S_SAMPLER_TABLE);
    // The product is taken in 64 bits: a count of 0x40000001 would wrap to 4 bytes in 32. Even
    // with no samplers the table offset must be aligned and inside the chunk.
    if (!InChunk(table, uint64_t(m_samplerCount) * 4))
        return Fail("sampler table");
    for (uint32_t i = 0; i < m_samplerCount; ++i) {
        uint64_t record = Follow(table + 4 * uint64_t(i));
        if (!InChunk(record, DX9S_SAMPLER_BYTES))
            return Fail("sampler record");
        uint32_t length = Word(record + DX9S_SAMPLER_LENGTH);
        // A zero length means the sampler sets no states, and its block offset is then not
        // followed.
        if (length && !StateBlock(Follow(record + DX9S_SAMPLER_BLOCK), length, 1, 1))
            return false;
    }
    return true;
}

bool CValidator::Shader(uint64_t pos) {
    if (!InChunk(pos, DX9S_BLOB_HEADER_BYTES))
        return Fail("shader blob header");
    // The shader cache copies the blob by its size and reads it there: everything must lie in it.
    uint64_t last = pos + 8 + uint64_t(Word(pos + DX9S_BLOB_SIZE));
    // The size counts from after the blob's first 8 bytes. The second test refuses one too small
    // to cover the header fields read below.
    if (last > m_end || last < pos + DX9S_BLOB_HEADER_BYTES)
        return Fail("shader blob size");
    uint32_t tokenCount = Word(pos + DX9S_BLOB_TOKEN_COUNT);
    uint64_t tokens = Follow(pos + DX9S_BLOB_TOKENS);
    // At least one token is required because the version is read from the first.
    if (!tokenCount || !Inside(tokens, uint64_t(tokenCount) * 4, pos, last))
        return Fail("shader tokens");
    // The high half tells the kind: 0xFFFE0101, vs_1_1, gives 0xFFFE, a vertex shader.
    uint32_t version = Word(tokens) >> 16;
    bool pixel = version == 0xFFFF;
    if (!pixel && version != 0xFFFE)
        return Fail("shader version token");
    // Direct3D reads the tokens up to their end token, whatever the count says.
    if (!Dx9ShaderTokensEnd(m_data + tokens, tokenCount))
        return Fail("shader tokens run past their count");
    uint32_t constants = Word(pos + DX9S_BLOB_CONSTANT_COUNT);
    if (!constants)
        return true;
    uint64_t registers = Follow(pos + DX9S_BLOB_REGISTERS);
    uint64_t names = Follow(pos + DX9S_BLOB_NAMES);
    if (!Inside(registers, uint64_t(constants) * 4, pos, last) || !Inside(names, uint64_t(constants) * 4, pos, last))
        return Fail("shader constant tables");
    for (uint32_t i = 0; i < constants; ++i) {
        uint64_t name = Follow(names + 4 * uint64_t(i));
        // Text tests only against the end, so the start of the blob is compared here.
        if (name < pos || !Text(name, last))
            return Fail("shader constant name");
        uint32_t word = Word(registers + 4 * uint64_t(i));
        // The low half is the first register and the high half the count: 0x00040008 means
        // registers 8 to 11.
        uint32_t first = word & 0xFFFF;
        uint32_t count = word >> 16;
        if (!count)
            return Fail("shader constant without registers");
        // The register caches hold 53 vertex and 8 pixel registers; only the bones go beyond.
        uint32_t limit = pixel ? SHADER_MAX_PS_REGISTERS : SHADER_MAX_VS_CONST;
        if (!pixel && Dx9ShaderConstIdByName(reinterpret_cast<const char*>(m_data + name)) == DX_GC_BONES)
            limit = VS_REGISTER_LIMIT;
        // The sum may equal the limit, being one past the last register: for a vertex constant
        // other than the bones, 50 + 3 passes and 51 + 3 fails.
        if (first + count > limit)
            return Fail("shader constant beyond the registers");
    }
    return true;
}

bool CValidator::Shaders() {
    m_shaderCount = Word(DX9S_SHADER_COUNT);
    // A chunk without shaders can still pass, but only if its techniques have no passes, since
    // Pass demands a pixel shader index below this count.
    if (!m_shaderCount)
        return true;
    uint64_t table = Follow(DX9S_SHADER_TABLE);
    if (!InChunk(table, uint64_t(m_shaderCount) * 4))
        return Fail("shader table");
    for (uint32_t i = 0; i < m_shaderCount; ++i) {
        if (!Shader(Follow(table + 4 * uint64_t(i))))
            return false;
    }
    return true;
}

bool CValidator::Pass(uint64_t pos, uint64_t last) {
    if (!Inside(pos, DX9S_PASS_BYTES, 0, last) || Word(pos) != AMAT_DATA_CHUNK_PASS)
        return Fail("pass chunk");
    uint32_t renderLength = Word(pos + DX9S_PASS_RENDER_LENGTH);
    // Two masks cover render states 0 to 63.
    if (renderLength && !StateBlock(Follow(pos + DX9S_PASS_RENDER), renderLength, 2, 0))
        return false;
    uint32_t samplers = Word(pos + DX9S_PASS_SAMPLER_COUNT);
    if (samplers > DX9S_MAX_SAMPLERS)
        return Fail("more than 7 samplers");
    if (samplers) {
        uint64_t list = Follow(pos + DX9S_PASS_SAMPLERS);
        if (!InChunk(list, uint64_t(samplers) * 4))
            return Fail("sampler list");
        for (uint32_t i = 0; i < samplers; ++i) {
            // The list holds indices into the sampler table, not offsets.
            if (Word(list + 4 * uint64_t(i)) >= m_samplerCount)
                return Fail("sampler index");
        }
    }
    uint64_t shaderTable = Follow(DX9S_SHADER_TABLE);
    uint32_t pixelShader = Word(pos + DX9S_PASS_PIXEL_SHADER);
    if (pixelShader >= m_shaderCount)
        return Fail("pixel shader index");
    // Reads without checks, relying on Shaders having accepted the table and blobs; `index` must
    // be below m_shaderCount.
    auto isPixel = [&](uint32_t index) {
        uint64_t blob = Follow(shaderTable + 4 * uint64_t(index));
        return (Word(Follow(blob + DX9S_BLOB_TOKENS)) >> 16) == 0xFFFF;
    };
    if (!isPixel(pixelShader))
        return Fail("pixel shader index names a vertex shader");
    uint32_t vertexShader = Word(pos + DX9S_PASS_VERTEX_SHADER);
    // Unlike the pixel shader, a vertex shader index at or past the count is accepted, so whoever
    // uses the pass must compare it with the count before looking it up.
    if (vertexShader < m_shaderCount && isPixel(vertexShader))
        return Fail("vertex shader index names a pixel shader");
    uint32_t coords = Word(pos + DX9S_PASS_TEXCOORD_COUNT);
    if (coords > DX9S_MAX_SAMPLERS)
        return Fail("more than 7 coordinate sets");
    if (coords) {
        uint64_t texGen = Follow(pos + DX9S_PASS_TEXGEN);
        uint64_t transforms = Follow(pos + DX9S_PASS_TRANSFORMS);
        if (!InChunk(texGen, uint64_t(coords) * 4) || !InChunk(transforms, uint64_t(coords) * 4))
            return Fail("coordinate words");
        uint32_t colors = 0;
        for (uint32_t i = 0; i < coords; ++i) {
            uint32_t word = Word(texGen + 4 * uint64_t(i));
            if (!Dx9sTexGenValid(word))
                return Fail("generator word");
            // TEXGEN_NONE is ruled out first so that its bits are not taken for a colour flag.
            colors += word != TEXGEN_NONE && (word & TEXGEN_COLOR);
            uint32_t transform = Word(transforms + 4 * uint64_t(i));
            // Either all ones or a value within the low nine bits: 0x1FF passes, 0x200 does not.
            if (transform != 0xFFFFFFFF && (transform & ~0x1FFu))
                return Fail("transform word");
        }
        // Two colour outputs exist.
        if (colors > 2)
            return Fail("more than two colour outputs");
    }
    if (Word(pos + DX9S_PASS_LIGHTING) & ~LIGHTING_FLAGS)
        return Fail("lighting flags");
    return true;
}

bool CValidator::Technique(uint64_t pos) {
    if (!InChunk(pos, DX9S_TECH_BYTES) || Word(pos) != AMAT_DATA_CHUNK_TECHNIQUE)
        return Fail("technique chunk");
    // The terminator must come before the chunk's end; names need no word alignment.
    if (!Text(Follow(pos + DX9S_TECH_NAME), m_end))
        return Fail("technique name");
    uint32_t passes = Word(pos + DX9S_TECH_PASS_COUNT);
    if (!passes)
        return true;
    uint64_t table = Follow(pos + DX9S_TECH_PASS_TABLE);
    if (!InChunk(table, uint64_t(passes) * 4))
        return Fail("pass table");
    for (uint32_t i = 0; i < passes; ++i) {
        if (!Pass(Follow(table + 4 * uint64_t(i)), m_end))
            return false;
    }
    return true;
}

bool CValidator::Run() {
    // Everything after this reads header words without a further check, so it has to come first.
    if (!InChunk(0, DX9S_HEADER_BYTES) || Word(0) != DX9S_ID)
        return Fail("chunk header");
    if (!Samplers() || !Shaders())
        return false;
    uint32_t techniques = Word(DX9S_TECHNIQUE_COUNT);
    if (!techniques)
        return true;
    uint64_t table = Follow(DX9S_TECHNIQUE_TABLE);
    if (!InChunk(table, uint64_t(techniques) * 4))
        return Fail("technique table");
    for (uint32_t i = 0; i < techniques; ++i) {
        if (!Technique(Follow(table + 4 * uint64_t(i))))
            return false;
    }
    return true;
}

}  // namespace

// Builds the word little-endian from single bytes, so `pos` and the chunk's address need no
// alignment: bytes 10 01 00 00 give 0x110.
uint32_t Dx9sWord(const uint8_t* data, uint64_t pos) {
    const uint8_t* p = data + pos;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Dx9sFollow(const uint8_t* data, uint64_t pos) {
    // The offset is signed. A word at 100 holding -20 leads to 80; one at 8 holding -12 would lead
    // to -4 and yields ~0, which Inside refuses.
    int64_t target = int64_t(pos) + int32_t(Dx9sWord(data, pos));
    // A target before the chunk lands far beyond every end.
    return target < 0 ? ~0ull : uint64_t(target);
}

// Follows two offsets, first to the table and then from the entry. If the word at 16 holds 48, the
// table is at 64; entry 2, at 72, holding 28 leads to 100. `index` is not checked against the
// table's count.
uint64_t Dx9sEntry(const uint8_t* data, uint64_t tablePos, uint32_t index) {
    return Dx9sFollow(data, Dx9sFollow(data, tablePos) + 4 * uint64_t(index));
}

bool Dx9sTexGenValid(uint32_t word) {
    if (word == TEXGEN_NONE)
        return true;
    // The low four bits choose the coordinate and the next four its space.
    uint32_t coord = word & 15;
    uint32_t space = (word >> 4) & 15;
    // Sources by coordinate and space: object, tangent, view, world (a clear bit is not handled).
    static const uint8_t SPACES[5] = {0xE, 0xE, 0xB, 0xF, 0xF};
    if (coord >= 14)
        return false;
    bool vector = coord >= 8 && coord <= 12;
    // Coordinates 0 to 7 and 13 pass in whatever space is given, provided they do not ask for
    // reflection.
    if (!vector && !(word & TEXGEN_REFLECT))
        return true;
    if (!vector || space >= 4)
        return false;
    // Coordinate 10 has the mask 0xB, binary 1011, so spaces 0, 1 and 3 pass and 2 is refused;
    // coordinates 8 and 9, with 0xE, refuse only space 0.
    return (SPACES[coord - 8] >> space) & 1;
}

bool Dx9sValidate(const uint8_t* chunk, uint64_t available, const char** why) {
    *why = "chunk header";
    if (!chunk || available < DX9S_HEADER_BYTES)
        return false;
    // The size word leaves out the first 8 bytes: 92 means the chunk ends at 100. In 64 bits the
    // sum cannot wrap, even for the largest size.
    uint64_t end = 8 + uint64_t(Dx9sWord(chunk, 4));
    if (end > available || end > DX9S_MAX_BYTES) {
        *why = "chunk size";
        return false;
    }
    // The walk is bounded by the chunk's own end rather than by `available`, so offsets into bytes
    // that follow the chunk are refused.
    CValidator validator(chunk, end);
    bool ok = validator.Run();
    *why = validator.m_why;
    return ok;
}
