// The floating texts of atfloat.h.
#include "ui/game/agenttext/atfloat.h"

#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctltext.h"
#include "ui/game/agenttext/atint.h"

namespace {

// Drives a text that floats up over an agent and fades. The frame procedure builds the object on
// the create message, keeps it in the frame's param slot, steps it through the virtual Tick on
// updates and deletes it on destroy. Started texts share one list, which Separate walks to find
// free room sideways. A text is therefore projected first, then separated, and linked last: if it
// were already in the list, Separate would find the text itself and push it on without end.
const uint32_t CHILD_TEXT = 2;
const uint32_t TEXT_STYLE = 0x184280;
const uint32_t TEXT_FORMAT = 16;

// The texts start this far below their anchor and rise from there.
const float START_OFFSET = -15.0f;
const float SEPARATE_GAP = 4.0f;

// Per kind (0 fast, 1 slow): how far a text rises, how fast, and the shares of its rise over
// which it fades in and from which it fades out.
struct AtFloatRise {
    float distance;
    float speed;
    float fadeInEnd;
    float fadeOutStart;
};
const AtFloatRise RISE[2] = {{50, 40, 0.05f, 0.5f}, {50, 25, 0.25f, 0.75f}};

TList<CAtFloat::Node> s_floatList{int32_t(offsetof(CAtFloat::Node, link))};

// Alternates with every text separated, process-wide; the first goes left.
bool s_separateLeft;

// `share` is the part of the rise already done; Tick ends the text before it passes 1, so the
// fade-out cannot go below 0. A fast text at share 0.75 gets 255 * 0.25 / 0.5 = 127.5, rounded to
// 128.
uint32_t AtFloatAlpha(const AtFloatRise& rise, float share) {
    if (share < rise.fadeInEnd)
        return uint32_t(std::lround(255 * share / rise.fadeInEnd));
    if (share > rise.fadeOutStart)
        return uint32_t(std::lround(255 * (1 - share) / (1 - rise.fadeOutStart)));
    return 255;
}

void AtFloatCreate(uint32_t frame, void** param, const AtFloatInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    CAtFloat* text = MemNewObject<CAtFloat>(__FILE__, __LINE__, frame, AtCheckAgent(info.agent, "AtFloatCreate"));
    *param = text;
    text->m_offset.y = START_OFFSET;
    text->m_color = info.color;
    text->m_kind = info.fast ? 0 : 1;
    const uint32_t child = FrameCreate(frame, TEXT_STYLE, CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    CtlTextSetColor(child, info.color);
    CtlTextSetCodedText(child, info.text);
    CtlTextSetTextStyle(child, TEXT_FORMAT);
    FrameSetTextStyle(child, int32_t(info.style));
    text->SetFlags(AT_FLAG_ANCHOR_HEAD, true);
    text->UpdatePosition();
    text->Place();
    text->Separate(SEPARATE_GAP);
    text->Start();
}

}  // namespace

CAtFloat::CAtFloat(uint32_t frameId, AgentId agent) : CAtBase(frameId, agent) {
    m_node.text = this;
}

CAtFloat::~CAtFloat() {
    m_node.link.Unlink();
}

void CAtFloat::Start() {
    m_flags |= AT_FLAG_HIDDEN;
    FrameShow(m_frameId, false);
    FrameSubscribe(m_frameId, FRAME_MSG_UPDATE);
    s_floatList.Link(&m_node);
    FrameEnable(m_frameId, false);
}

void CAtFloat::Separate(float gap) {
    // Flips even when nothing is in the way, so a lone text also uses up a turn.
    s_separateLeft = !s_separateLeft;
    const float direction = s_separateLeft ? -1.0f : 1.0f;
    bool shifted = false;
    // Each shift moves the same way, so the text clears the others in the end.
    const Node* other = s_floatList.Head();
    while (other) {
        const MathRect& rect = other->text->m_rect;
        if (!IAtRectsOverlap(rect, m_rect)) {
            other = s_floatList.Next(other);
            continue;
        }
        // Going left, 10..30 against 20..40 moves by -10 to 0..20 and just touches. Going right
        // can take more than one pass: 10..30 moves by 10 to 20..40, then by 20 to 40..60.
        const float shift = direction * (m_rect.x2 - rect.x1);
        m_offset.x += shift;
        m_rect.x1 += shift;
        m_rect.x2 += shift;
        m_position.x += shift;
        shifted = true;
        // A shift can land on a text already passed, so the walk starts over.
        other = s_floatList.Head();
    }
    // The gap goes into the offset alone, so it shows from the next UpdatePosition.
    if (shifted)
        m_offset.x += direction * gap;
}

void CAtFloat::Tick(float seconds) {
    const AtFloatRise& rise = RISE[m_kind];
    m_offset.y += rise.speed * seconds;
    const float risen = m_offset.y - START_OFFSET;
    if (rise.distance < risen) {
        // The destroy message deletes this object, so no member may be touched after this call.
        FrameDestroy(m_frameId);
        return;
    }
    const uint32_t alpha = AtFloatAlpha(rise, risen / rise.distance);
    m_color = (m_color & 0x00FFFFFF) | (alpha << 24);
    CtlTextSetModelColor(FrameGetChild(m_frameId, CHILD_TEXT), m_color);
    UpdatePosition();
    Place();
}

Vec2 CAtFloat::Measure() const {
    Vec2 size = {0, 0};
    if (const uint32_t child = FrameGetChild(m_frameId, CHILD_TEXT))
        FrameMeasure(&size, child, {0, 0});
    return size;
}

uint32_t IAtFloatCount() {
    uint32_t count = 0;
    for (const CAtFloat::Node* node = s_floatList.Head(); node; node = s_floatList.Next(node))
        ++count;
    return count;
}

const CAtFloat* IAtFloatFirst() {
    const CAtFloat::Node* node = s_floatList.Head();
    return node ? node->text : nullptr;
}

uint32_t AtFloatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    CAtFloat* text = hdr->param ? static_cast<CAtFloat*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The data points to the pointer given to FrameCreate, hence the double indirection. Kinds
        // with another create parameter must handle this message themselves.
        AtFloatCreate(hdr->frameId, hdr->param, **static_cast<const AtFloatInfo* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(text);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = text->Measure();
        return 0;
    case FRAME_MSG_UPDATE:
        text->Tick(static_cast<const FrameMsgUpdate*>(data)->smoothed);
        return 0;
    default:
        return AtDefProc(hdr, data, result);
    }
}
