// Implements the animation playback of avcharview.h: entering an animation and starting its
// sequence at the speed that fits a wanted duration.
#include "agentview/avcharview.h"

#include <limits>

#include "agentview/avcharinterim.h"
#include "agentview/avseq.h"

void CCharView::PlayAnimation(uint32_t animation, uint32_t key, int32_t index, float duration) {
    uint32_t set = 0, clear = 0;
    CharAnimFlags(m_animation, animation, &set, &clear);
    m_animState = (m_animState & ~clear) | set;
    m_animation = animation;
    StartSequence(key, index, duration);
}

void CCharView::PlayAnim(uint32_t animation) {
    uint32_t key = CHAR_ANIM_KEY_NONE, index = 0;
    CharAnimData* data = m_animDataOverride ? m_animDataOverride : m_animData;
    int32_t seqIndex = data && CharAnimResolve(data, m_stance, animation, &key, &index) ? int32_t(index) : -1;
    PlayAnimation(animation, key, seqIndex, std::numeric_limits<float>::infinity());
}

void CCharView::StartSequence(uint32_t key, int32_t index, float duration) {
    m_viewFlags |= CHAR_VIEW_NEW_SEQUENCE;
    if (index != m_seqIndex || !(m_animState & CHAR_ANIM_SEQUENCE_ONCE))
        m_viewFlags |= CHAR_VIEW_RESTART_SEQUENCE;
    m_seqLength = m_model ? AvSeqGetDuration(m_model, index) : 1.0f;
    bool limited = false;
    m_animScale = CharAnimScale(m_seqLength, duration, &limited);
    if (limited) {
        if (const wchar_t* name = AvCharNameText(m_agentId))
            AvWarnAgent(2, name, L"Animation scale limit exceeded");
        else
            AvWarn(2, L"Animation scale limit exceeded");
    }
    m_seqIndex = index;
    m_seqId = key;
}
