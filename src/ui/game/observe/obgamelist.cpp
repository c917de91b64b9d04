// ObGameListProc of obgamelist.h: the categories of observable games in a scrolled list, one
// selection across them, and the card of the selected game below while there is room for it.
#include "ui/game/observe/obgamelist.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/observe/obgamelistint.h"
#include "ui/uictlborder.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t VIEW_STYLE = 0x20000;
const uint32_t CARD_STYLE = 768;

// Taking the array by reference ties callers to the header's name size, which matters because the
// message passes no length. The first character is cleared so that a category that writes nothing
// gives an empty name.
void CategoryName(uint32_t frameId, wchar_t (&name)[UI_CTL_GROUP_HEADER_NAME_CHARS]) {
    name[0] = 0;
    FrameSendMessage(frameId, OB_CATEGORY_MSG_GET_NAME, nullptr, name);
}

// Whether the category of `lhsFrame` belongs after that of `rhsFrame`: by code, equal codes by
// name.
uint32_t ObGameListCompareCategories(uint32_t lhsFrame, uint32_t rhsFrame) {
    // Add keeps one category for each code, so the codes normally settle the order and the names
    // are fetched only on a tie.
    const uint32_t lhs = FrameGetChildCode(lhsFrame), rhs = FrameGetChildCode(rhsFrame);
    if (lhs != rhs)
        return lhs > rhs;
    wchar_t lhsName[UI_CTL_GROUP_HEADER_NAME_CHARS], rhsName[UI_CTL_GROUP_HEADER_NAME_CHARS];
    CategoryName(lhsFrame, lhsName);
    CategoryName(rhsFrame, rhsName);
    return StrCmp(lhsName, rhsName) > 0;
}

// Two levels of frame lists share one selection: the outer list selects a category, and the
// category's own list selects the game. m_selected holds the resulting key, and Select brings the
// outer list and the card into line with it. Games enter through Add, which makes categories as
// needed, and leave through Remove, which drops the emptied ones.
class ObGameList : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild categories = {0, CtlFrameListSelectProc, nullptr};
        const uint32_t view =
            FrameCreate(m_frameId, VIEW_STYLE, OB_GAME_LIST_CHILD_VIEW, UiCtlViewProc, &categories, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        // Set while the list is still empty, so the first category added is already placed by it.
        CtlFrameListSetSortHandler(Categories(), ObGameListCompareCategories);
        FrameCreate(m_frameId, CARD_STYLE, OB_GAME_LIST_CHILD_CARD, ObGameCardProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case OB_GAME_LIST_MSG_ADD:
            Add(*static_cast<const MissionCliObserveEntry*>(data));
            return true;
        case OB_GAME_LIST_MSG_CLEAR:
            FrameSendMessage(Categories(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
            // Resets the key and the card along with the emptied list. The parent is not notified,
            // as it sent the message itself.
            Select(0, 0, false);
            return true;
        case OB_GAME_LIST_MSG_GET_KEYS: {
            const auto& request = *static_cast<const ObGameListKeys*>(data);
            ASSERT_MSG(request.keys, "gameKeys");
            // The same request goes to each category in list order; they test the filter
            // themselves and append to the one array.
            SendCategories(OB_CATEGORY_MSG_GET_KEYS, data);
            return true;
        }
        case OB_GAME_LIST_MSG_REMOVE:
            Remove(uint32_t(uintptr_t(data)));
            return true;
        case OB_GAME_LIST_MSG_SELECT_FIRST:
            *static_cast<uint32_t*>(result) = SelectFirst();
            return true;
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, measure.availHeight};
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, OB_GAME_LIST_CHILD_VIEW)); }
    uint32_t Card() const { return FrameGetChild(m_frameId, OB_GAME_LIST_CHILD_CARD); }

    // The next sibling is read after the message is sent, so a message that removes the category
    // must not go through here. Remove has its own loop for that reason.
    void SendCategories(uint32_t msgId, void* data) const {
        const uint32_t categories = Categories();
        for (uint32_t category = FrameGetRelative(categories, FRAME_REL_FIRST_CHILD, 0); category;
             category = FrameGetRelative(categories, FRAME_REL_NEXT_SIBLING, category))
            FrameSendMessage(category, msgId, data, nullptr);
    }

    void Add(const MissionCliObserveEntry& game) const {
        const uint32_t code = ObGetGameCategory(game);
        uint32_t category = CtlFrameListGetItemFrameId(Categories(), code);
        if (!category) {
            // A category is made for its first game and named from it; later games with the same
            // code join it under that name.
            ObGameCategoryCreate create = {code, ObGetCategoryName(code, game)};
            category = CtlFrameListAddItem(Categories(), 0, code, ObGameCategoryProc, &create);
        }
        FrameSendMessage(category, OB_CATEGORY_MSG_ADD, const_cast<MissionCliObserveEntry*>(&game), nullptr);
    }

    // The key does not tell the category, so all of them are asked to remove it.
    void Remove(uint32_t key) {
        const uint32_t categories = Categories();
        for (uint32_t category = FrameGetRelative(categories, FRAME_REL_FIRST_CHILD, 0); category;) {
            // Read before the category can be removed, since its frame can no longer lead to the
            // next one afterwards.
            const uint32_t next = FrameGetRelative(categories, FRAME_REL_NEXT_SIBLING, category);
            FrameSendMessage(category, OB_CATEGORY_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(key)), nullptr);
            uint32_t empty = 0;
            FrameSendMessage(category, OB_CATEGORY_MSG_IS_EMPTY, nullptr, &empty);
            if (empty)
                CtlFrameListRemoveItem(categories, FrameGetChildCode(category));
            category = next;
        }
        // Key 0 means no selection, so it must not match an empty m_selected. When the selected
        // game goes, the notification with 0 lets the parent choose another.
        if (key && key == m_selected) {
            m_selected = 0;
            FrameSendMessage(Card(), OB_CARD_MSG_SHOW, nullptr, nullptr);
            FrameNotify(m_frameId, OB_GAME_LIST_NOTIFY_SELECT, 0, nullptr);
        }
    }

    // The caller learns the key from the answer: the category's selection reaches the list
    // without a notification.
    uint32_t SelectFirst() {
        uint32_t item = 0, code = 0;
        CtlFrameListGetShownItemRelative(Categories(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        uint32_t key = 0;
        // While this is set, a selection that comes back through OnNotify still updates the key
        // and the card, but the parent is not notified.
        m_quiet = true;
        if (item)
            FrameSendMessage(item, OB_CATEGORY_MSG_SELECT_FIRST, nullptr, &key);
        m_quiet = false;
        // Settles what no notification has settled. With 70 selected before and no category left,
        // the key is 0 and Select clears the selection and the card; if the key already agrees
        // there is nothing to do.
        if (key != m_selected)
            Select(code, key, false);
        return m_selected;
    }

    // The key is stored before the frames are touched. The category is selected only for a nonzero
    // key; with 0 its code is ignored and the outer selection cleared.
    void Select(uint32_t category, uint32_t key, bool notify) {
        m_selected = key;
        if (key)
            CtlFrameListSelect(Categories(), category);
        else
            CtlFrameListClearSelection(Categories());
        FrameSendMessage(Card(), OB_CARD_MSG_SHOW, reinterpret_cast<void*>(uintptr_t(key)), nullptr);
        if (notify)
            FrameNotify(m_frameId, OB_GAME_LIST_NOTIFY_SELECT, key, nullptr);
    }

    // The category list passes on its categories' notifications with the category's code.
    void OnNotify(const FrameNotifyRecord& note) {
        // The value is the address of the category's own notification record, so anything but an
        // item notification, or a null value, has to be turned away before the cast.
        if (note.childCode != OB_GAME_LIST_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
            return;
        const auto& category = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        switch (category.notifyId) {
        case OB_CATEGORY_NOTIFY_ACTIVATE:
            FrameNotify(m_frameId, OB_GAME_LIST_NOTIFY_ACTIVATE, 0, nullptr);
            break;
        case OB_CATEGORY_NOTIFY_EXPANDED:
            FrameNotify(m_frameId, OB_GAME_LIST_NOTIFY_COLLAPSE, category.value, nullptr);
            break;
        case OB_CATEGORY_NOTIFY_NAMED:
            // The name is the second sort key, so a category whose name has arrived is put in its
            // place again.
            FrameSendMessage(Categories(), CTL_FRAMELIST_MSG_PLACE_ITEM,
                             reinterpret_cast<void*>(uintptr_t(category.childCode)), nullptr);
            break;
        case OB_CATEGORY_NOTIFY_SELECT:
            // The child code names the category and the value carries the game key.
            Select(category.childCode, uint32_t(category.value), !m_quiet);
            break;
        default:
            break;
        }
    }

    // The card at the bottom at its own height, while that is at most half the list's; the
    // categories above it.
    void Layout(const FrameMsgLayout& layout) const {
        Vec2 card = {0, 0};
        FrameMeasure(&card, Card(), Vec2{layout.clientWidth, layout.clientHeight});
        // With a list 400 high, a card of 200 is shown and one of 201 is hidden. Hidden, its
        // height counts as 0 and the view takes the whole list. The card sits at y 0 because frame
        // coordinates grow upwards.
        const bool cardFits = layout.clientHeight / 2 >= card.y;
        FrameShow(Card(), cardFits);
        const float cardHeight = cardFits ? card.y : 0;
        if (cardFits)
            FrameSetRect(Card(), Vec2{0, 0}, Vec2{layout.clientWidth, cardHeight});
        FrameSetRect(FrameGetChild(m_frameId, OB_GAME_LIST_CHILD_VIEW), Vec2{0, cardHeight},
                     Vec2{layout.clientWidth, layout.clientHeight - cardHeight});
    }

    // The selected game's key, 0 for none.
    uint32_t m_selected = 0;
    bool m_quiet = false;
};

}  // namespace

uint32_t ObGameListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObGameList>(hdr, data, result);
}
