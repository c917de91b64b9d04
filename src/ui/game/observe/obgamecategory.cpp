// ObGameCategoryProc of obgamelistint.h: one category of observable games, a collapsible header
// over the category's games ordered by how long they have run.
#include "base/rtl/assertion.h"
#include "client/mission/missionobserve.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "ui/game/observe/obgamelist.h"
#include "ui/game/observe/obgamelistint.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t HEADER_STYLE = 768;
const uint32_t ENTRIES_STYLE = 768;

// Whether the entry of `lhsFrame` belongs after that of `rhsFrame`: the longer running first.
uint32_t ObGameCategoryCompare(uint32_t lhsFrame, uint32_t rhsFrame) {
    // An entry's child code is its game key, because OB_CATEGORY_MSG_ADD files the item under
    // gameKey. The record is looked up afresh for every comparison, so a game has to be in the
    // mission client's table whenever its entry is sorted.
    const MissionCliObserveEntry* lhsGame = MissionCliObserveFind(FrameGetChildCode(lhsFrame));
    const MissionCliObserveEntry* rhsGame = MissionCliObserveFind(FrameGetChildCode(rhsFrame));
    ASSERT_MSG(lhsGame, "lhsGame");
    ASSERT_MSG(rhsGame, "rhsGame");
    // Nonzero puts the left entry after the right one, so the minutes rise down the list: 30
    // against 5 answers 1 and the game at 30 goes below. Equal minutes answer 0 both ways round.
    return rhsGame->minutes < lhsGame->minutes;
}

// Keeps no list of its own: the items of the entry list stand for the games, and whether that list
// is shown is the expanded state. The parent list drives a category by messages, while what the
// player does arrives from the two children in OnChildNotify and goes up as OB_CATEGORY_NOTIFY
// values.
class ObGameCategory : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        const auto& create = *static_cast<const ObGameCategoryCreate*>(createParam);
        m_category = create.category;
        // Both children have to exist before the calls below, since Header() and Entries() find
        // them by child code.
        FrameCreate(m_frameId, HEADER_STYLE, OB_CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc,
                    const_cast<wchar_t*>(create.name), nullptr);
        FrameCreate(m_frameId, ENTRIES_STYLE, OB_CATEGORY_CHILD_ENTRIES, CtlFrameListSelectProc, nullptr, nullptr);
        CtlFrameListSetSortHandler(Entries(), ObGameCategoryCompare);
        FrameSetMouseFlags(Entries(), 0, ~0u);
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        // The flag means collapsed, hence the negation. PREF_FLAGS stands for a category without a
        // flag and is tested first, so it does not reach PrefGetFlag. Category 7 reads flag 27 + 7
        // = 34; category 9 has none and starts expanded.
        const uint32_t flag = ObCategoryPrefFlag(m_category);
        ShowExpanded(flag == PREF_FLAGS || !PrefGetFlag(flag));
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case OB_CATEGORY_MSG_CLEAR_SELECTION:
            CtlFrameListClearSelection(Entries());
            return true;
        case OB_CATEGORY_MSG_ADD: {
            // The record's address becomes the entry's create parameter, and its key the child
            // code that GetKeys, the removal and the comparison rely on.
            const auto* game = static_cast<const MissionCliObserveEntry*>(data);
            CtlFrameListAddItem(Entries(), 0, game->gameKey, ObGameEntryProc,
                                const_cast<MissionCliObserveEntry*>(game));
            return true;
        }
        case OB_CATEGORY_MSG_GET_KEYS:
            GetKeys(*static_cast<const ObGameListKeys*>(data));
            return true;
        case OB_CATEGORY_MSG_IS_EMPTY:
            ASSERT_MSG(result, "isEmpty");
            *static_cast<uint32_t*>(result) = CtlFrameListIsEmpty(Entries());
            return true;
        case OB_CATEGORY_MSG_GET_NAME:
            ASSERT_MSG(result, "name");
            FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_GET_NAME, result, nullptr);
            return true;
        case OB_CATEGORY_MSG_GET_SELECTED: {
            ASSERT_MSG(result, "selectedGameKey");
            // Zeroed first, so that it reads as no selection until the list fills it in; no
            // selection is answered as key 0.
            CtlFrameListSelection selection = {};
            FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
            *static_cast<uint32_t*>(result) = selection.hasSelection ? selection.code : 0;
            return true;
        }
        case OB_CATEGORY_MSG_REMOVE: {
            // The key itself travels in the pointer argument, so there is nothing to dereference.
            const uint32_t key = uint32_t(uintptr_t(data));
            // The parent sends a removal to all its categories without knowing which one holds the
            // game, so a key that is missing here is an ordinary case.
            if (CtlFrameListGetItemFrameId(Entries(), key))
                CtlFrameListRemoveItem(Entries(), key);
            return true;
        }
        case OB_CATEGORY_MSG_SELECT_FIRST:
            *static_cast<uint32_t*>(result) = SelectFirst();
            return true;
        case FRAME_MSG_NOTIFY:
            OnChildNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            Stack(layout.clientWidth, layout.clientHeight, true);
            return false;
        }
        case FRAME_MSG_MEASURE: {
            // Takes the whole width on offer. The top of 0 goes unused, as Stack returns before
            // placing when `place` is false.
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, Stack(measure.availWidth, 0, false)};
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Header() const { return FrameGetChild(m_frameId, OB_CATEGORY_CHILD_HEADER); }
    uint32_t Entries() const { return FrameGetChild(m_frameId, OB_CATEGORY_CHILD_ENTRIES); }

    // Keeps the header's open state and the visibility of the entries in step. It neither saves
    // the preference nor notifies, which lets OnCreate use it to restore a state; OnExpanded adds
    // both for a change by the player.
    void ShowExpanded(bool expanded) const {
        FrameSendMessage(Header(), UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(expanded)),
                         nullptr);
        FrameShow(Entries(), expanded);
        // The height from Stack counts only the children that are shown, so a change of visibility
        // makes the old layout stale.
        FrameInvalidateLayout(m_frameId);
        FrameUpdateLayout(m_frameId);
    }

    // The filter takes the games of collapsed or of expanded categories, or all.
    void GetKeys(const ObGameListKeys& request) const {
        ASSERT_MSG(request.keys, "gameKeys");
        const bool expanded = FrameIsShown(Entries());
        if ((request.filter == OB_GAME_LIST_KEYS_COLLAPSED && expanded) ||
            (request.filter == OB_GAME_LIST_KEYS_EXPANDED && !expanded))
            return;
        const uint32_t entries = Entries();
        // Keys are appended and the array is not cleared, so one request sent to several
        // categories gathers all their games.
        for (uint32_t entry = FrameGetRelative(entries, FRAME_REL_FIRST_CHILD, 0); entry;
             entry = FrameGetRelative(entries, FRAME_REL_NEXT_SIBLING, entry))
            request.keys->Add(FrameGetChildCode(entry));
    }

    uint32_t SelectFirst() const {
        // Both start at 0, which is the answer when the list has no item to give.
        uint32_t item = 0, code = 0;
        CtlFrameListGetShownItemRelative(Entries(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        if (item)
            CtlFrameListSelect(Entries(), code);
        return code;
    }

    void OnChildNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == OB_CATEGORY_CHILD_HEADER) {
            if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
                OnExpanded(note.value != 0);
            else if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_NAME && note.value == 0)
                FrameNotify(m_frameId, OB_CATEGORY_NOTIFY_NAMED, 0, nullptr);
            return;
        }
        if (note.childCode != OB_CATEGORY_CHILD_ENTRIES)
            return;
        // For an item notification the value is the address of the entry's own notification
        // record, so it is checked for null before it is read.
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && note.value &&
            reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == OB_ENTRY_NOTIFY_ACTIVATE) {
            FrameNotify(m_frameId, OB_CATEGORY_NOTIFY_ACTIVATE, 0, nullptr);
        } else if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            // The list selects this category with the game, and the others let theirs go.
            FrameNotify(m_frameId, OB_CATEGORY_NOTIFY_SELECT, note.value, nullptr);
        }
    }

    void OnExpanded(bool expanded) const {
        // The preference is written before the parent is told, so a listener that reads it finds
        // the new state.
        const uint32_t flag = ObCategoryPrefFlag(m_category);
        if (flag != PREF_FLAGS)
            PrefSetFlag(flag, !expanded);
        ShowExpanded(expanded);
        FrameNotify(m_frameId, OB_CATEGORY_NOTIFY_EXPANDED, expanded, nullptr);
    }

    // The header on top, the games below it while shown; answers the height they take.
    float Stack(float width, float top, bool place) const {
        // Measures first and places in a second pass. With a top of 100, a header 20 high and
        // entries 60 high, the header's lower edge is at 80, that of the entries at 20, and the
        // answer is 80. A hidden child adds nothing.
        float height = 0;
        Vec2 sizes[2] = {};
        const uint32_t children[2] = {Header(), Entries()};
        for (uint32_t i = 0; i < 2; ++i) {
            if (FrameIsShown(children[i])) {
                FrameMeasure(&sizes[i], children[i], Vec2{width, 0});
                height += sizes[i].y;
            }
        }
        if (!place)
            return height;
        // Frame coordinates grow upwards: the header's top is the frame's.
        for (uint32_t i = 0; i < 2; ++i) {
            if (!FrameIsShown(children[i]))
                continue;
            top -= sizes[i].y;
            FrameSetRect(children[i], Vec2{0, top}, Vec2{width, sizes[i].y});
        }
        return height;
    }

    uint32_t m_category = OB_CATEGORY_NONE;
};

}  // namespace

uint32_t ObGameCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObGameCategory>(hdr, data, result);
}
