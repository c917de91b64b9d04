// The chapter page of crchapter.h.
#include "ui/game/charcreate/crchapter.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "engine/const/constmission.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/uictlbase.h"

namespace {

// Chapter n has its art at n - 1, and the length of this table decides how many cards are made and
// which choices are accepted.
const uint32_t s_chapterTexture[] = {164429, 164431, 205456};
const UiCardSelectParams CHAPTER_CARDS = {0.5f, 0.5f, 0.0f, 0.5f, 1.0f, 5};
// A card index counted from 0, so 2 is chapter 3.
const uint32_t FIRST_CARD = 2;

class ChapterPage : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        // The data points at the create parameter, which is itself a pointer, hence the double
        // indirection.
        m_context = *static_cast<CharCreateContext* const*>(data);
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t carousel = CharCreateCardsCreate(ThisFrame(), CHAPTER_CARDS);
        for (uint32_t chapter = 1; chapter <= std::size(s_chapterTexture); ++chapter)
            CharCreateCardsAdd(carousel, chapter - 1, s_chapterTexture[chapter - 1], 64, 256, 1, 1, 0,
                               ConstChapterGetName(chapter));
        CharCreateCardsSelect(carousel, FIRST_CARD);
        // The context is told separately from the carousel. If it has nothing pending and no
        // character created, this also sends the first profession request.
        m_context->SetChapter(FIRST_CARD + 1);
    }
    void OnChildNotify(void* data) override {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode != CHAR_CREATE_CARDS || notify.notifyId != UI_CARD_SELECT_NOTIFY_SELECT)
            return;
        const UiCardSelectChoice& choice = *reinterpret_cast<const UiCardSelectChoice*>(notify.value);
        ASSERT_MSG(choice.index < std::size(s_chapterTexture), "chapter");
        // The chapter is stored before the click is passed on, so whoever handles the click
        // already finds the new choice in the context.
        m_context->SetChapter(choice.index + 1);
        if (choice.doubleClick)
            FrameNotify(ThisFrame(), CHAR_CREATE_NOTIFY_CLICK, 0, nullptr);
    }
    void OnShown(void* data) override {
        // Null data means the page was hidden; only showing it restarts the cards' fade.
        if (data)
            FrameSendMessage(FrameGetChild(ThisFrame(), CHAR_CREATE_CARDS), UI_CARD_SELECT_MSG_RESTART_FADE, nullptr, nullptr);
    }

private:
    CharCreateContext* m_context = nullptr;
};

}  // namespace

uint32_t CharCreateChapterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlInstance<ChapterPage>(hdr, data, result);
}
