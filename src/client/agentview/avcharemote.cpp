// Implements the emotes of avcharview.h: a sequence the player asked for, with the props and
// dance models some professions show with it.
#include <limits>

#include "base/rtl/file.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avseq.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"

using IAgentView::ActionChar;

namespace {

// Turns an emote action into one sequence on the character's model, with props or dancer ghosts
// beside it where the profession calls for them. PlayEmote reads key, flags and variant from the
// action, settles the accompaniment first because that step may change the key, then picks and
// plays the sequence. Both of its exits finish the action. Dancers are kept in a list by agent
// outside the view, while a view flag records that some were added, so the two are cleared
// together.
const uint32_t EMOTE_PRIORITY_MAX = 32;

// Emote flags.
const uint32_t EMOTE_PROP = 0x1;
const uint32_t EMOTE_DANCER = 0x2;
const uint32_t EMOTE_DANCE_PROPS = 0x4;
const uint32_t EMOTE_KEEP = 0x8;
const uint32_t EMOTE_LOOP = 0x10;

const uint32_t DANCE_KEY = 0x43394F1D;
const uint32_t PLAIN_DANCE_KEY = 0x31939CBB;
// Dance props of professions 9 and 10.
const uint32_t DANCE_PROPS[2] = {272500, 272495};
// Emote props by profession 0..10 (the default for professions without their own).
const uint32_t EMOTE_PROPS[11] = {144780, 144781, 144782, 144780, 144779, 144776,
                                  175338, 175337, 175343, 275022, 275021};
const uint32_t CLASS_INFO_PROFESSION = 5;
// The dancers beside professions 7 and 8, by body type (appearance value 6 zero or not).
const uint32_t DANCER_FILES[2][2] = {{193187, 193192}, {193193, 193194}};

}  // namespace

void CCharView::AddDancer(uint32_t fileId) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    // A dancer whose model is still downloading is left out of this dance.
    Ghost* dancer = GhostCreateFromFile(name, DANCE_KEY, std::numeric_limits<float>::infinity(), m_position, 0);
    if (!dancer)
        return;
    AvCharAddDancer(m_agentId, dancer);
    m_viewFlags |= CHAR_VIEW_DANCERS;
}

uint32_t CCharView::RecordAppearanceBodyType() const {
    return CharCliAppearanceUnpack(APPEARANCE_BODY_TYPE, RecordAppearance());
}

uint32_t CCharView::Profession() const {
    // The visible data wins. When it holds 0, the class info of the character id is asked, and 0
    // remains when there is neither.
    if (m_dataVisible.profession)
        return m_dataVisible.profession;
    const CharCliClassInfo* info = m_charId ? CharCliClassFindInfo(m_charId) : nullptr;
    return info ? info->word[CLASS_INFO_PROFESSION] : 0;
}

void CCharView::PlayEmote(ActionChar* action) {
    uint32_t key = action->arg[0], flags = action->arg[1], variant = action->arg[2];
    uint32_t priority = m_animation < CHAR_ANIMATIONS ? CharAnimGetInfo(m_animation)->priority : 0;
    bool loop = (flags & EMOTE_LOOP) != 0;
    // An animation with a priority above 32 is not interrupted, and a kept loop is not restarted
    // when its key is already the current one. An animation number outside the table counts as
    // priority 0.
    if (priority > EMOTE_PRIORITY_MAX || (loop && (flags & EMOTE_KEEP) && key == m_seqId)) {
        FinishAction(action);
        return;
    }
    if (!(flags & EMOTE_KEEP)) {
        AvCharRemoveDancers(m_agentId);
        m_viewFlags &= ~CHAR_VIEW_DANCERS;
    }
    if (loop)
        m_viewFlags |= CHAR_VIEW_RESTART_SEQUENCE;
    uint32_t profession = Profession();
    bool transformed = m_animDataOverride != nullptr;
    if (key == DANCE_KEY) {
        // Profession 9 attaches 272500 and profession 10 attaches 272495.
        if ((profession == 9 || profession == 10) && (flags & EMOTE_DANCE_PROPS)) {
            AttachLinkObjectId(LINK_KIND_AURA_PROP, 0, DANCE_PROPS[profession - 9], 0);
            m_viewFlags |= CHAR_VIEW_EMOTE_PROPS;
        } else if ((profession == 7 || profession == 8) && (flags & EMOTE_DANCER) && !transformed) {
            // With EMOTE_KEEP the earlier dancers were not removed above, so this test stops a
            // repeated dance from adding another. Profession 8 with a nonzero body type gets file
            // 193194.
            if (!AvCharHasDancer(m_agentId))
                AddDancer(DANCER_FILES[profession - 7][RecordAppearanceBodyType() != 0]);
        } else {
            // Without props or a dancer the key itself changes, and AvSeqPick below looks for the
            // plain dance instead.
            key = PLAIN_DANCE_KEY;
        }
    } else if ((flags & EMOTE_PROP) && !transformed && !(m_viewFlags & CHAR_VIEW_EMOTE_PROPS)) {
        // Professions above 10 use entry 0, so profession 12 gets 144780. The view flag set next
        // keeps a later emote from attaching a second prop.
        AttachLinkObjectId(LINK_KIND_EMOTE_PROP, 0, EMOTE_PROPS[profession <= 10 ? profession : 0], 0);
        m_viewFlags |= CHAR_VIEW_EMOTE_PROPS;
    }
    int32_t index = m_model ? AvSeqPick(m_model, key, variant) : -1;
    // Without a model or a matching sequence the character goes back to standing.
    if (index < 0)
        PlayAnim(GetStandAnimation());
    else
        PlayAnimation(loop ? CHAR_ANIM_EMOTE_LOOP : CHAR_ANIM_EMOTE, key, index,
                      std::numeric_limits<float>::infinity());
    FinishAction(action);
}
