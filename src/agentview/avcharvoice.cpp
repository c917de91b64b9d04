// Implements the voice of avcharview.h: one spoken sound at a time per character.
#include "agentview/avcharview.h"

#include "base/rtl/file.h"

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
