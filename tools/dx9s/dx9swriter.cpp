// The "DX9S" chunk writer of dx9swriter.h.
#include "dx9s/dx9swriter.h"

#include <cstring>

namespace {

// Sampler-state numbers and values of Direct3D 9.
const uint32_t SAMP_ADDRESSU = 1;
const uint32_t SAMP_ADDRESSV = 2;
const uint32_t SAMP_MAGFILTER = 5;
const uint32_t SAMP_MINFILTER = 6;
const uint32_t ADDRESS_CLAMP = 3;
const uint32_t FILTER_LINEAR = 2;

// Bytes under construction, with offsets patched once their targets are placed.
class CWriter {
public:
    uint32_t Pos() const { return uint32_t(m_bytes.size()); }
    // Appends the value low byte first whatever the host's byte order, and returns where it was
    // put, so that a caller can write 0 now and fill the word in later.
    uint32_t Word(uint32_t value) {
        uint32_t pos = Pos();
        for (int i = 0; i < 4; ++i)
            m_bytes += char(value >> (8 * i));
        return pos;
    }
    void Words(const std::vector<uint32_t>& words) {
        for (uint32_t word : words)
            Word(word);
    }
    // Makes the offset word at `pos` point at `target`.
    void Patch(uint32_t pos, uint32_t target) { Set(pos, target - pos); }
    // Overwrites four bytes already written and never grows the buffer, so `pos` must come from an
    // earlier Word.
    void Set(uint32_t pos, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            m_bytes[pos + i] = char(value >> (8 * i));
    }
    // The terminator is always written, then zeros up to the next multiple of four: "h" takes 4
    // bytes, "high" takes 8. This keeps every following word aligned.
    void Text(const std::string& text) {
        m_bytes += text;
        m_bytes += '\0';
        while (m_bytes.size() & 3)
            m_bytes += '\0';
    }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// Writes seven header words, then the tokens, the register words, the table of name offsets and
// the names themselves. Offsets are left 0 until their target's place is known.
void WriteShader(CWriter* w, const Dx9sShader& shader) {
    uint32_t start = w->Word(shader.id);
    uint32_t size = w->Word(0);
    w->Word(uint32_t(shader.tokens.size()));
    uint32_t tokens = w->Word(0);
    w->Word(uint32_t(shader.constants.size()));
    uint32_t registers = w->Word(0);
    uint32_t names = w->Word(0);
    // The offset counts from its own word: that word lies 12 bytes into the blob and the tokens
    // start at 28, so it becomes 16.
    w->Patch(tokens, w->Pos());
    w->Words(shader.tokens);
    w->Patch(registers, w->Pos());
    for (const auto& constant : shader.constants)
        w->Word(constant.second);
    w->Patch(names, w->Pos());
    // The whole name table is reserved before any text, since the names differ in length and each
    // entry is known only once its name is placed.
    std::vector<uint32_t> nameWords;
    for (size_t i = 0; i < shader.constants.size(); ++i)
        nameWords.push_back(w->Word(0));
    for (size_t i = 0; i < shader.constants.size(); ++i) {
        w->Patch(nameWords[i], w->Pos());
        w->Text(shader.constants[i].first);
    }
    // The size leaves out the id and size words: five tokens without constants make 48 bytes and a
    // size of 40.
    w->Set(size, w->Pos() - start - 8);
}

// Thirteen header words come first, then the four lists. An empty list still gets an offset, to
// where the next data begins; its count of 0 tells that nothing is there.
void WritePass(CWriter* w, const Dx9sPass& pass) {
    uint32_t start = w->Word(pass.id);
    uint32_t size = w->Word(0);
    w->Word(uint32_t(pass.renderBlock.size()));
    uint32_t render = w->Word(0);
    w->Word(uint32_t(pass.samplers.size()));
    uint32_t samplers = w->Word(0);
    w->Word(pass.pixelShader);
    w->Word(pass.vertexShader);
    w->Word(uint32_t(pass.texGen.size()));
    uint32_t texGen = w->Word(0);
    uint32_t transforms = w->Word(0);
    w->Word(pass.lighting);
    w->Word(pass.flags);
    w->Patch(render, w->Pos());
    w->Words(pass.renderBlock);
    w->Patch(samplers, w->Pos());
    w->Words(pass.samplers);
    w->Patch(texGen, w->Pos());
    w->Words(pass.texGen);
    // The header holds no count for the transforms, only that of texGen, so both lists should have
    // the same length.
    w->Patch(transforms, w->Pos());
    w->Words(pass.transforms);
    w->Set(size, w->Pos() - start - 8);
}

void WriteTechnique(CWriter* w, const Dx9sTechnique& technique) {
    uint32_t start = w->Word(technique.id);
    uint32_t size = w->Word(0);
    uint32_t name = w->Word(0);
    w->Word(0);
    w->Word(uint32_t(technique.passes.size()));
    uint32_t table = w->Word(0);
    // Pixel version in the low half, vertex version in the high half: 1.1 for both gives
    // 0x01010101.
    w->Word(uint32_t(technique.pixelVersion) | uint32_t(technique.vertexVersion) << 16);
    w->Patch(name, w->Pos());
    w->Text(technique.name);
    w->Patch(table, w->Pos());
    std::vector<uint32_t> entries;
    for (size_t i = 0; i < technique.passes.size(); ++i)
        entries.push_back(w->Word(0));
    for (size_t i = 0; i < technique.passes.size(); ++i) {
        // Each entry is relative to itself, not to the start of the table.
        w->Patch(entries[i], w->Pos());
        WritePass(w, technique.passes[i]);
    }
    w->Set(size, w->Pos() - start - 8);
}

}  // namespace

// Lays out eight header words, the three offset tables and then the records, in the order
// samplers, shaders, techniques. Records keep their order in the vectors, so the indices that
// passes hold stay valid.
std::string Dx9sWrite(const Dx9sChunk& chunk) {
    CWriter w;
    w.Word(DX9S_CHUNK_ID);
    uint32_t size = w.Word(0);
    w.Word(uint32_t(chunk.samplers.size()));
    uint32_t samplerTable = w.Word(0);
    w.Word(uint32_t(chunk.shaders.size()));
    uint32_t shaderTable = w.Word(0);
    w.Word(uint32_t(chunk.techniques.size()));
    uint32_t techniqueTable = w.Word(0);

    w.Patch(samplerTable, w.Pos());
    std::vector<uint32_t> samplers;
    for (size_t i = 0; i < chunk.samplers.size(); ++i)
        samplers.push_back(w.Word(0));
    w.Patch(shaderTable, w.Pos());
    std::vector<uint32_t> shaders;
    for (size_t i = 0; i < chunk.shaders.size(); ++i)
        shaders.push_back(w.Word(0));
    w.Patch(techniqueTable, w.Pos());
    std::vector<uint32_t> techniques;
    for (size_t i = 0; i < chunk.techniques.size(); ++i)
        techniques.push_back(w.Word(0));

    for (size_t i = 0; i < chunk.samplers.size(); ++i) {
        const Dx9sSampler& sampler = chunk.samplers[i];
        w.Patch(samplers[i], w.Pos());
        w.Word(sampler.layer);
        w.Word(uint32_t(sampler.block.size()));
        uint32_t block = w.Word(0);
        // The block follows its offset word directly, so this is always 4.
        w.Patch(block, w.Pos());
        w.Words(sampler.block);
    }
    for (size_t i = 0; i < chunk.shaders.size(); ++i) {
        w.Patch(shaders[i], w.Pos());
        WriteShader(&w, chunk.shaders[i]);
    }
    for (size_t i = 0; i < chunk.techniques.size(); ++i) {
        w.Patch(techniques[i], w.Pos());
        WriteTechnique(&w, chunk.techniques[i]);
    }
    // The chunk starts at position 0, so only the 8 header bytes come off: an empty chunk is 32
    // bytes with size 24.
    w.Set(size, w.Pos() - 8);
    return w.Bytes();
}

// Bit n of the mask announces a value for state n, and the values follow in rising bit order,
// which is why clamping is added before filtering. Both together give {0x66, 3, 3, 2, 2}; neither
// gives the lone mask 0.
std::vector<uint32_t> Dx9sSamplerBlock(bool bilinear, bool clamp) {
    std::vector<uint32_t> block = {0};
    if (clamp) {
        block[0] |= 1u << SAMP_ADDRESSU | 1u << SAMP_ADDRESSV;
        block.insert(block.end(), {ADDRESS_CLAMP, ADDRESS_CLAMP});
    }
    if (bilinear) {
        block[0] |= 1u << SAMP_MAGFILTER | 1u << SAMP_MINFILTER;
        block.insert(block.end(), {FILTER_LINEAR, FILTER_LINEAR});
    }
    return block;
}

// The values 5, 6 and 1 stand in the order of their bits, after the mask and a zero word.
std::vector<uint32_t> Dx9sAlphaBlendBlock() {
    // D3DRS_SRCBLEND (19) source alpha, D3DRS_DESTBLEND (20) inverse source alpha,
    // D3DRS_ALPHABLENDENABLE (27) on.
    return {1u << 19 | 1u << 20 | 1u << 27, 0, 5, 6, 1};
}

// In the mov, 0x800F0000 is r0 with all four components written and 0x90E40000 is v0 with its
// components in their usual order.
std::vector<uint32_t> Dx9sPixelShaderDiffuse() {
    // ps_1_1; mov r0, v0; end
    return {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};
}
