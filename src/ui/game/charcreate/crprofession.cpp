// The profession page of crprofession.h.
#include "ui/game/charcreate/crprofession.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/uictlbase.h"
#include "ui/uictltip.h"
#include "ui/uiforms.h"

namespace {

// Indexed by profession id, as is the description table. Entry 0 only fills the place, since the
// cards start at profession 1.
const uint32_t PROFESSION_ART[CHAR_PROFESSIONS] = {0,      164455, 164451, 164447, 164449, 164445,
                                                    164443, 164441, 164453, 205464, 205462};
const uint32_t PROFESSION_DESCRIPTION[CHAR_PROFESSIONS] = {0, 425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};
const uint32_t DESCRIPTION_STYLE = 0x24100;
const uint32_t NAME_STYLE = 0x24000;
const uint32_t NAME_TEXT_STYLE = 8;
const float DESCRIPTION_Y = 68;
// The languages whose profession names stand beside the cards.
const uint32_t NAMED_LANGUAGES[] = {1, 6, 7, 8};

// Shows the professions the chapter offers as a carousel of cards, with name and description of
// the chosen one. A picked card goes to the context, and the texts follow when the context's
// profession message comes back, so the page does not change them at the click itself.
class ProfessionPage : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        // Has to be set before BuildCards and UpdateTexts, which both read the context.
        m_context = *static_cast<CharCreateContext* const*>(data);
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t description =
            FrameCreate(ThisFrame(), DESCRIPTION_STYLE, CHAR_CREATE_PROFESSION_DESCRIPTION, CtlTextProc, nullptr, nullptr);
        FramePushClass(description, UiCtlTipProc, 0);
        uint32_t name = FrameCreate(ThisFrame(), NAME_STYLE, CHAR_CREATE_PROFESSION_NAME, CtlTextProc, nullptr, L"Name");
        CtlTextSetTextStyle(name, NAME_TEXT_STYLE);
        FramePushClass(name, UiCtlTipProc, 0);
        BuildCards();
        UpdateTexts();
        FrameLoadForm(ThisFrame(), UI_FORM_CHAR_CREATE_PROFESSION);
        // Needs the name frame created above; it decides whether that frame is visible in the
        // current language.
        ApplyLanguage(TextGetLanguage());
        for (uint32_t msgId : {CHAR_CREATE_MSG_CHAPTER, CHAR_CREATE_MSG_PROFESSION, CHAR_CREATE_MSG_SEX,
                               FRAME_MSG_TEXT_LANGUAGE})
            FrameSubscribe(ThisFrame(), msgId);
    }
    // The data is read as a text language message, and the name is shown or hidden to suit.
    void OnUiScale(void* data) override { ApplyLanguage(static_cast<const FrameMsgTextLanguage*>(data)->language); }
    void OnChildNotify(void* data) override {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode != CHAR_CREATE_CARDS || notify.notifyId != UI_CARD_SELECT_NOTIFY_SELECT)
            return;
        const UiCardSelectChoice& choice = *reinterpret_cast<const UiCardSelectChoice*>(notify.value);
        // A card index is valid only against the list filled by the latest BuildCards.
        ASSERT_MSG(choice.index < m_professions.Count(), "index < m_professions.Count()");
        // The index counts cards, not professions. If profession 2 were not available, card 0
        // would be profession 1 and card 1 profession 3, so the id has to come from the list.
        m_context->ChooseProfession(m_professions[choice.index]);
        // A double click chooses first and then notifies the parent, which thus finds the new
        // profession already passed to the context.
        if (choice.doubleClick)
            FrameNotify(ThisFrame(), CHAR_CREATE_NOTIFY_CLICK, 0, nullptr);
    }
    void OnLayout(void* data) override {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        uint32_t description = FrameGetChild(ThisFrame(), CHAR_CREATE_PROFESSION_DESCRIPTION);
        Vec2 size = {};
        // The text may take up to half the client width, and its measured size is then centred. In
        // a client 800 wide the limit is 400; a text measuring 300 starts at x 250.
        FrameMeasure(&size, description, Vec2{layout.clientWidth * 0.5f, layout.clientHeight});
        FrameSetRect(description, Vec2{(layout.clientWidth - size.x) * 0.5f, DESCRIPTION_Y}, size);
    }
    void OnShown(void* data) override {
        if (data)
            FrameSendMessage(FrameGetChild(ThisFrame(), CHAR_CREATE_CARDS), UI_CARD_SELECT_MSG_RESTART_FADE, nullptr, nullptr);
    }

    // A chapter change affects which cards exist, a profession change only the texts, and a change
    // of sex renews both.
    void OnCreationEvent(uint32_t msgId) {
        if (msgId == CHAR_CREATE_MSG_SEX || msgId == CHAR_CREATE_MSG_CHAPTER)
            BuildCards();
        if (msgId == CHAR_CREATE_MSG_SEX || msgId == CHAR_CREATE_MSG_PROFESSION)
            UpdateTexts();
    }

private:
    void BuildCards() {
        UiCardSelectParams params = {0.33296215f, 1.3f, 0.0f, 0.988989f, 1.0f, m_context->Chapter() == 1 ? 8u : 10u};
        uint32_t carousel = CharCreateCardsCreate(ThisFrame(), params);
        // Emptied together with each rebuild, so that list positions and card indexes both start
        // again at 0.
        m_professions.SetCount(0);
        for (uint32_t profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
            if (!CharCreateContext::ProfessionAvailable(profession, m_context->Chapter()))
                continue;
            // Read before the add, so it is the position the profession is about to get and the
            // index its card is given.
            uint32_t index = m_professions.Count();
            m_professions.Add(profession);
            CharCreateCardsAdd(carousel, index, PROFESSION_ART[profession], 32, 384, 0.8984375f, 0.876953125f, 1,
                               ConstCharGetProfessionText3(profession));
            // Each build selects this card if the chapter offers it, including the rebuilds after
            // a change of sex or chapter.
            if (profession == 1)
                CharCreateCardsSelect(carousel, index);
        }
    }
    void UpdateTexts() {
        uint32_t profession = m_context->Profession();
        uint32_t name = ConstCharGetProfessionName(profession);
        // The name stands alone here and is also put into the description below as its text
        // argument, so both have to be set again when the profession changes.
        CtlTextSetCodedText(FrameGetChild(ThisFrame(), CHAR_CREATE_PROFESSION_NAME), TextEncode(name));
        CtlTextSetCodedText(FrameGetChild(ThisFrame(), CHAR_CREATE_PROFESSION_DESCRIPTION),
                            TextEncodeArgs(PROFESSION_DESCRIPTION[profession], TEXT_PARAM_SEG1, TextEncode(name),
                                           TEXT_PARAM_END));
    }
    // The name frame is visible for the four listed languages and hidden for all others.
    void ApplyLanguage(uint32_t language) {
        bool named = false;
        for (uint32_t shown : NAMED_LANGUAGES)
            named = named || shown == language;
        FrameShow(FrameGetChild(ThisFrame(), CHAR_CREATE_PROFESSION_NAME), named);
    }

    // Borrowed from the create parameter; the page does not delete it.
    CharCreateContext* m_context = nullptr;
    // Profession ids in card order: the entry at a card's index is the profession that card stands
    // for.
    TArray<uint32_t> m_professions;
};

}  // namespace

uint32_t CharCreateProfessionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case CHAR_CREATE_MSG_SEX:
    case CHAR_CREATE_MSG_CHAPTER:
    case CHAR_CREATE_MSG_PROFESSION:
        // These messages bypass UiCtlInstance, so the instance is checked here: without one the
        // message is dropped.
        if (hdr->param && *hdr->param)
            UiCtlInstanceFromParam<ProfessionPage>(hdr)->OnCreationEvent(hdr->msgId);
        return 0;
    default: return UiCtlInstance<ProfessionPage>(hdr, data, result);
    }
}
