// Implements the voice and lip sync of avcharview.h: one spoken sound at a time per character,
// and the mouth sequence following the progress of the sound it speaks.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/agentview/avcharview.h"

namespace {

// The mouth's sequence, whose phase the spoken sound's progress sets.
const uint32_t SEQ_MOUTH = 0x339EC012;

}  // namespace

void CCharView::PlayVoice(uint32_t fileId, uint32_t flags) {
    if (m_voice && SndIsActive(m_voice))
        return;
    HandleCloseSafe(m_voice);
    m_voice = nullptr;
    // The view keeps the voice's handle to know when it ends; players' voices take precedence.
    flags &= ~SND_FLAG_NO_HANDLE;
    if (m_playerId)
        flags |= SND_FLAG_PRIORITY;
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    m_voice = SndPlay3d(name, flags, {m_position.x, m_position.y, m_position.z}, 0);
    if (flags & SND_FLAG_LEVEL)
        StartLipSync(m_voice);
}

void CCharView::FollowVoice() {
    if (!m_voice)
        return;
    if (!SndIsActive(m_voice)) {
        HandleClose(m_voice);
        m_voice = nullptr;
        return;
    }
    SndSetPosition(m_voice, {m_position.x, m_position.y, m_position.z});
}

void CCharView::StartLipSync(HSound sound) {
    StopLipSync();
    ASSERT_MSG(!m_lipSyncSound, "!m_lipSyncSound");
    m_lipSyncSound = HandleDuplicate(sound);
    if (m_model)
        ModelSeqPlay(m_model, SEQ_MOUTH, 1.0f, 0);
}

void CCharView::StopLipSync() {
    if (!m_lipSyncSound)
        return;
    if (SndIsActive(m_lipSyncSound))
        SndStop(m_lipSyncSound, 0);
    HandleClose(m_lipSyncSound);
    m_lipSyncSound = nullptr;
    if (m_model)
        ModelSeqStop(m_model, SEQ_MOUTH);
}

void CCharView::FollowLipSync() {
    if (!m_lipSyncSound)
        return;
    if (!SndIsActive(m_lipSyncSound)) {
        StopLipSync();
        return;
    }
    if (m_model)
        ModelSeqSetPhase(m_model, SEQ_MOUTH, std::min(SndGetProgress(m_lipSyncSound), 1.0f));
}
