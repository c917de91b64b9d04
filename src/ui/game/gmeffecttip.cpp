// The tooltips of the effect monitor's mission, value and morale icons (gmeffectint.h).
#include "base/rtl/mem.h"
#include "client/pref/pref.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmeffectint.h"
#include "ui/uictltip.h"

namespace {

// Builds tooltips whose text and refresh rules come from a GmEffectTipKind table. Setting a tip
// passes a record of factory, kind and agent to the frame; the factory turns it into a content
// object, which asks the kind for its text and lists the messages that concern it. The kind is
// kept by pointer throughout, so it must outlive the tooltip.
struct EffectTipRecord {
    UiTipFactoryRecord base;
    const GmEffectTipKind* kind;
    uint32_t agent;
};

class EffectTip : public UiTipContent {
public:
    EffectTip(const GmEffectTipKind* kind, uint32_t agent) : m_kind(kind), m_agent(agent) {}

    const wchar_t* Text() override { return m_kind->text(&m_text, m_agent); }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        if (!Concerns(hdr->msgId))
            return false;
        // With `agentFirst` the payload must begin with the agent's id; another agent or null data
        // gives false.
        return !m_kind->agentFirst || (data && *static_cast<const uint32_t*>(data) == m_agent);
    }

    void Messages(TArray<uint32_t>* msgIds) override {
        for (uint32_t i = 0; i < m_kind->msgCount; ++i)
            msgIds->Add(m_kind->msgIds[i]);
    }

private:
    bool Concerns(uint32_t msgId) const {
        for (uint32_t i = 0; i < m_kind->msgCount; ++i) {
            if (m_kind->msgIds[i] == msgId)
                return true;
        }
        return false;
    }

    const GmEffectTipKind* m_kind;
    uint32_t m_agent;
    TArray<wchar_t> m_text;
};

UiTipContent* EffectTipFactory(const UiTipFactoryRecord* record) {
    // The cast works because `base` is the first member of the record.
    const auto* tip = reinterpret_cast<const EffectTipRecord*>(record);
    return MemNewObject<EffectTip>(__FILE__, __LINE__, tip->kind, tip->agent);
}

}  // namespace

void GmEffectSetTip(uint32_t icon, const GmEffectTipKind* kind, uint32_t agent) {
    if (PrefGetFlag(GM_EFFECT_PREF_NO_TOOLTIPS)) {
        FrameClearTooltip(icon);
        return;
    }
    const EffectTipRecord record = {{EffectTipFactory}, kind, agent};
    FrameSetTooltip(icon, UI_TIP_STYLE_NARROW, UiTipFactoryProc, &record, sizeof(record));
}
