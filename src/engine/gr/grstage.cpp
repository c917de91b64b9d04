// Texture stage packing of grstage.h. Layer descriptions may come from material files, so a
// description the packer cannot follow makes the pass fail rather than stop the program.
#include "engine/gr/grstage.h"

namespace {

// The operation with its arguments swapped, 24 when it has none.
const uint8_t s_reverse[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, 24};

// Operation 15 and anything from 16 up have no swapped form and give GR_TEXOPS. Operation 1 gives
// 18, while 3 gives itself, since swapping its arguments changes nothing.
uint32_t Reverse(uint32_t op) {
    return op < 16 ? s_reverse[op] : GR_TEXOPS;
}

// Operations that may merge in one pass, respectively without a load first.
bool InSetB(uint32_t op) {
    return op == 3 || op == 4 || op == 6 || op == 13;
}

bool InSetA(uint32_t op) {
    return op == 3 || op == 13;
}

// True for 1, 2, 4, 5, 7, 8, 11, 12 and 15, and from 16 up. 11 and 12 are tested by number because
// their swapped forms, 12 and 11, lie below 16 and would pass the table test.
bool NotReversible(uint32_t op) {
    return op >= 16 || Reverse(op) >= 16 || op == 11 || op == 12;
}

// The operation that combines a layer with its colour argument.
uint32_t FlagOp(uint32_t flags) {
    // The tests run in order and the first match wins: flags 0x3 give 3, not 13. GR_TEXOPS means
    // that the layer has no colour argument.
    if (flags & 0x1)
        return 3;
    if (flags & GR_TEXFLAG_DXTL)
        return 7;
    if (flags & 0x2)
        return 13;
    if (flags & GR_TEXFLAG_MODULATE_2X_ARG)
        return 14;
    return GR_TEXOPS;
}

uint32_t LowBit(uint32_t bits) {
    // In two's complement this keeps just the lowest set bit: 12 gives 4, and 0 gives 0.
    return bits & (0u - bits);
}

uint32_t BitIndex(uint32_t bit) {
    uint32_t index = 0;
    while (bit > 1) {
        bit >>= 1;
        ++index;
    }
    return index;
}

// One object serves one call. Scan turns a group of layers into bit sets, the three stage methods
// take bits out of the sets as they write stages, and Close ends the pass. Passes before the
// requested one are replayed the same way without being stored, which is how the walk finds the
// layer where the requested pass starts.
class CStagePacker {
public:
    CStagePacker(uint32_t layerCount, const uint32_t* ops, const uint32_t* flags, uint32_t pass, uint32_t* stageCounts,
                 DdiStageDef* stages, uint32_t* isLast)
        : m_layerCount(layerCount),
          m_ops(ops),
          m_flags(flags),
          m_pass(pass),
          m_stageCounts(stageCounts),
          m_stages(stages),
          m_isLast(isLast) {}

    bool Pack();

private:
    enum EResult { CONTINUE, DONE, FAILED };

    // The layer counts from m_groupStart, as the bits of the layer sets do; add m_groupStart to
    // get the number stored in a stage.
    uint32_t Op(uint32_t layer) const { return m_ops[m_groupStart + layer]; }
    uint32_t Flags(uint32_t layer) const { return m_flags[m_groupStart + layer]; }
    uint32_t Rest() const { return m_color | m_texture; }

    bool Scan();
    bool Write(uint32_t colorOp, uint32_t alphaOp, uint32_t layerFlags, int32_t layer);
    EResult LoadStage(bool* progressed);
    EResult TextureStage(bool* progressed);
    EResult ColorArgStage(bool* progressed);
    bool ShouldClose() const;
    EResult Close();

    uint32_t m_layerCount;
    const uint32_t* m_ops;
    const uint32_t* m_flags;
    uint32_t m_pass;
    uint32_t* m_stageCounts;
    DdiStageDef* m_stages;
    uint32_t* m_isLast;

    uint32_t m_currentPass = 0;
    uint32_t m_currentStage = 0;
    uint32_t m_groupStart = 0;
    uint32_t m_passOp = 0;
    uint32_t m_loadReversedOp = 0;
    // Once set, this stays set for the rest of the walk, whereas m_flag22 is cleared when a pass
    // closes.
    bool m_flag19 = false;
    bool m_flag22 = false;
    bool m_passBreak = false;
    uint32_t m_scanned = 0;
    uint32_t m_texture = 0;
    uint32_t m_noTexture = 0;
    uint32_t m_color = 0;
    uint32_t m_nonCommutativeColor = 0;
};

bool CStagePacker::Scan() {
    uint32_t remaining = m_layerCount - m_groupStart;
    if (!remaining)
        return false;
    // A group's layers are kept in 32-bit sets.
    remaining = remaining < 32 ? remaining : 32;
    m_texture = m_noTexture = m_color = m_nonCommutativeColor = 0;
    m_passBreak = false;
    // A leading load is set apart from the layers that must match. With operations {0, 4, 4} layer
    // 1 is the reference and layer 2 joins it, but {4, 4} is split after its first layer, as 4 is
    // not in set A.
    uint32_t reference = CheckLoadOp(Op(0)) ? 1 : 0;
    uint32_t referenceOp = reference < remaining ? Op(reference) : GR_TEXOPS;
    bool nonCommutativeFound = false;
    uint32_t i = 0;
    for (; i < remaining; ++i) {
        // The flag is ignored on the first layer because the group already starts there.
        if (i > 0 && (Flags(i) & GR_TEXFLAG_NEW_PASS)) {
            m_passBreak = true;
            break;
        }
        uint32_t c = FlagOp(Flags(i));
        bool nonCommutative = false;
        // An argument whose operation equals the reference operation and lies in set B merges like
        // another layer. Any other argument takes the group's single non-commutative place, so a
        // second one ends the group.
        if (c != GR_TEXOPS && !(reference < remaining && c == referenceOp && InSetB(c))) {
            if (nonCommutativeFound || (i > 0 && Reverse(Op(i)) == GR_TEXOPS))
                break;
            nonCommutativeFound = nonCommutative = true;
        }
        if (i > reference && !(Op(i) == referenceOp && InSetB(referenceOp) && (reference || InSetA(referenceOp))))
            break;
        uint32_t bit = 1u << i;
        if (Flags(i) & GR_TEXFLAG_TEXTURE_IDENTITY) {
            // A layer drawn without its texture needs an argument to draw ("colorOp != GR_TEXOPS").
            if (c == GR_TEXOPS)
                return false;
            m_noTexture |= bit;
        } else {
            m_texture |= bit;
        }
        if (c != GR_TEXOPS)
            m_color |= bit;
        if (nonCommutative)
            m_nonCommutativeColor |= bit;
    }
    m_scanned = i;
    return i != 0;
}

bool CStagePacker::Write(uint32_t colorOp, uint32_t alphaOp, uint32_t layerFlags, int32_t layer) {
    // Both pass flags carry over from the stage that set them to the stages after it, so the
    // terminator, written with no flags of its own, still shows them.
    uint32_t flags = layerFlags | (m_flag22 ? GR_TEXFLAG_NEW_PASS : 0) | (m_flag19 ? GR_TEXFLAG_PASS_19 : 0);
    // Stages of earlier passes are only counted. Their totals are compared with the caller's
    // counts in Close, while the room is checked here for the requested pass.
    if (m_currentPass == m_pass) {
        if (m_currentStage >= m_stageCounts[m_pass])
            return false;
        m_stages[m_currentStage] = {0, int32_t(colorOp), int32_t(alphaOp), int32_t(flags), layer, 0, -1, -1, -1};
    }
    ++m_currentStage;
    m_flag19 = m_flag19 || (flags & GR_TEXFLAG_PASS_19);
    m_flag22 = m_flag22 || (flags & GR_TEXFLAG_NEW_PASS);
    return true;
}

CStagePacker::EResult CStagePacker::LoadStage(bool* progressed) {
    if (m_currentStage || !(m_texture & m_color))
        return CONTINUE;
    uint32_t chosen;
    if (m_nonCommutativeColor) {
        // Only one layer can take the non-commutative argument, and it must have its texture.
        if (m_nonCommutativeColor != LowBit(m_nonCommutativeColor) || !(m_nonCommutativeColor & m_texture))
            return FAILED;
        chosen = m_nonCommutativeColor;
    } else {
        chosen = LowBit(m_texture & m_color);
    }
    uint32_t index = BitIndex(chosen);
    bool reversed = false;
    // A later layer is drawn before the load layer, so the load must apply that layer's operation
    // with its arguments swapped. For operations {0, 1} and flags {0, 0x2}, stage 0 draws layer 1
    // with colour operation 13, and TextureStage then draws layer 0 with 18 instead of 0.
    if (index && CheckLoadOp(Op(0))) {
        uint32_t rev = Reverse(Op(index));
        if (rev == GR_TEXOPS)
            return FAILED;  // "loadReversedOp != GR_TEXOPS"
        // The swapped load needs a stage after this one, so a pass of one stage cannot take it.
        if (rev >= 16 && m_stageCounts[m_currentPass] < 2)
            return CONTINUE;
        m_loadReversedOp = rev;
        reversed = true;
    }
    uint32_t colorOp = FlagOp(Flags(index));
    bool keepAlpha = (reversed && NotReversible(m_loadReversedOp)) || NotReversible(m_passOp);
    if (!Write(colorOp, keepAlpha ? colorOp : 16, Flags(index), int32_t(m_groupStart + index)))
        return FAILED;
    m_texture &= ~chosen;
    m_color &= ~chosen;
    m_nonCommutativeColor &= ~chosen;
    *progressed = true;
    return CONTINUE;
}

CStagePacker::EResult CStagePacker::TextureStage(bool* progressed) {
    uint32_t candidates = (m_noTexture | m_texture) & ~m_nonCommutativeColor;
    // The last place is kept for the terminator that Close writes.
    if (m_currentStage + 1 == m_stageCounts[m_currentPass] || !candidates)
        return CONTINUE;
    uint32_t chosen = LowBit(candidates);
    uint32_t index = BitIndex(chosen);
    uint32_t colorOp;
    uint32_t alphaOp;
    // The first stage is a plain load; the layer's own operation waits in m_passOp and goes out
    // with the terminator. Operations {13, 13, 13} in four stages thus give colour operations 0,
    // 13, 13, 13.
    if (!m_currentStage) {
        colorOp = 0;
        alphaOp = NotReversible(m_passOp) ? 0 : 16;
    } else {
        uint32_t op = Op(index);
        // "CheckLoadOp(colorOp) || state->currentStage != 1 || state->loadReversedOp == GR_TEXOP_LOAD"
        if (!CheckLoadOp(op) && m_currentStage == 1 && m_loadReversedOp != GR_TEXOP_LOAD)
            return FAILED;
        colorOp = op ? op : m_loadReversedOp;
        alphaOp = 16;
    }
    bool hasTexture = (m_texture & chosen) != 0;
    if (!Write(colorOp, alphaOp, Flags(index), hasTexture ? int32_t(m_groupStart + index) : -1))
        return FAILED;
    // Only the texture is used up here: a colour argument of the same layer stays in m_color for
    // ColorArgStage.
    if (hasTexture)
        m_texture &= ~chosen;
    else
        m_noTexture &= ~chosen;
    *progressed = true;
    return CONTINUE;
}

CStagePacker::EResult CStagePacker::ColorArgStage(bool* progressed) {
    uint32_t candidates = m_color & ~m_nonCommutativeColor;
    // Arguments wait until the group's other textures are written, and stage 1 after a swapped
    // load is left to the load layer.
    if (m_currentStage + 1 == m_stageCounts[m_currentPass] || (m_texture & ~m_nonCommutativeColor) || !candidates ||
        (m_loadReversedOp && m_currentStage == 1))
        return CONTINUE;
    uint32_t chosen = LowBit(candidates);
    uint32_t index = BitIndex(chosen);
    uint32_t flagOp = FlagOp(Flags(index));
    uint32_t colorOp = flagOp;
    uint32_t alphaOp = 16;
    if (!m_currentStage) {
        // "layerFlags & GR_TEXFLAG_MODULATE_2X_ARG": the pass blends by the layer's argument.
        if (flagOp == GR_TEXOPS)
            return FAILED;
        // The argument itself is loaded with operation 0, and its operation moves to the
        // terminator as the operation of the whole pass.
        m_passOp = flagOp;
        colorOp = 0;
        alphaOp = NotReversible(m_passOp) ? 0 : 16;
    }
    if (!Write(colorOp, alphaOp, Flags(index), -1))
        return FAILED;
    m_noTexture &= ~chosen;
    m_color &= ~chosen;
    m_nonCommutativeColor &= ~chosen;
    *progressed = true;
    return CONTINUE;
}

bool CStagePacker::ShouldClose() const {
    uint32_t rest = Rest();
    bool reachedEnd = m_groupStart + m_scanned == m_layerCount;
    // The pass closes when one place is left. Rest() leaves out m_noTexture, so layers without a
    // texture do not by themselves hold a pass open.
    return m_currentStage + 1 == m_stageCounts[m_currentPass] ||
           (m_nonCommutativeColor && !(rest & ~m_nonCommutativeColor)) || (m_passOp >= 3 && !InSetA(m_passOp)) ||
           (m_passOp >= 3 && !rest) || (reachedEnd && !rest) || (m_passBreak && !rest) || m_flag22;
}

CStagePacker::EResult CStagePacker::Close() {
    // A pass of nothing but its terminator would repeat without end.
    if (!m_currentStage)
        return FAILED;
    if (!Write(m_passOp, GR_TEXOPS, 0, -1))
        return FAILED;
    m_noTexture &= ~1u;
    if (m_currentPass == m_pass) {
        if (m_currentStage > m_stageCounts[m_pass])
            return FAILED;
        m_stageCounts[m_pass] = m_currentStage;
    } else if (m_currentStage != m_stageCounts[m_currentPass]) {
        return FAILED;  // the stage counts of earlier passes no longer match
    }
    uint32_t rest = Rest();
    bool reachedEnd = m_groupStart + m_scanned == m_layerCount;
    m_currentStage = 0;
    m_loadReversedOp = 0;
    m_flag22 = false;
    m_passBreak = false;
    // When a group is split over passes, the next pass blends with the group's last operation: for
    // {0, 13, 13} that is 13, not the load. If the group is finished, Pack replaces this with the
    // next group's first operation.
    m_passOp = Op(m_scanned - 1);
    *m_isLast = !rest && reachedEnd;
    if (m_currentPass == m_pass)
        return DONE;
    ++m_currentPass;
    // A replayed pass that uses up the layers leaves nothing for the requested one. With {13, 13,
    // 13} and a count of 4 for pass 0, asking for pass 1 ends here.
    return *m_isLast ? FAILED : CONTINUE;
}

bool CStagePacker::Pack() {
    *m_isLast = 0;
    while (m_groupStart < m_layerCount) {
        if (!Scan())
            return false;
        // A pass may run on into the next group and then keeps its operation. With {0, 4, 5}, no
        // flags and room for eight, layer 2 starts a new group but is written as stage 2 of the
        // same pass.
        if (!m_currentStage)
            m_passOp = Op(0);
        m_loadReversedOp = 0;
        while (m_texture | m_noTexture | m_color | m_nonCommutativeColor) {
            bool progressed = false;
            EResult result = LoadStage(&progressed);
            if (result == CONTINUE)
                result = TextureStage(&progressed);
            if (result == CONTINUE)
                result = ColorArgStage(&progressed);
            if (result == CONTINUE && ShouldClose()) {
                result = Close();
                progressed = true;
            }
            if (result != CONTINUE)
                return result == DONE;
            // A round that wrote nothing would leave the sets as they are and repeat without end.
            if (!progressed)
                return false;
        }
        m_groupStart += m_scanned;
    }
    // Reached when the layers run out before the requested pass closes, as with a layer count of
    // 0.
    return false;
}

}  // namespace

bool CheckLoadOp(uint32_t op) {
    return op <= 2;
}

bool IGrStagePack(uint32_t layerCount, const uint32_t* ops, const uint32_t* layerFlags, uint32_t pass,
                  uint32_t* stageCounts, DdiStageDef* stages, uint32_t* isLast) {
    return CStagePacker(layerCount, ops, layerFlags, pass, stageCounts, stages, isLast).Pack();
}
