// QuestEntryGroupProc of questlistint.h: a group's header over its entries, and which of them is
// selected.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "ui/game/quest/questgroup.h"
#include "ui/game/quest/questlistint.h"
#include "ui/uictlgroupheader.h"

namespace questentrygroup {

const uint32_t CHILD_HEADER = QUEST_GROUP_CHILD_HEADER;
const uint32_t CHILD_ENTRIES = QUEST_GROUP_CHILD_ENTRIES;
const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const float ENTRIES_INDENT = 12;

uint32_t EntryGuide(uint32_t entry) {
    uint32_t guide = 0;
    FrameSendMessage(entry, QUEST_ENTRY_MSG_GET_GUIDE, &guide, nullptr);
    return guide;
}

void EntryName(uint32_t entry, TArray<wchar_t>* name) {
    FrameSendMessage(entry, QUEST_ENTRY_MSG_GET_NAME, name, nullptr);
    // An entry may have no decoded name yet; the added terminator makes Ptr() a valid empty string
    // for the comparison.
    if (!name->Count())
        name->Add(L'\0');
}

// Guide quests first, then by decoded name.
uint32_t EntryAfter(uint32_t entryA, uint32_t entryB) {
    TArray<wchar_t> nameA, nameB;
    EntryName(entryA, &nameA);
    EntryName(entryB, &nameB);
    return QuestEntryAfter(EntryGuide(entryA) != 0, nameA.Ptr(), EntryGuide(entryB) != 0, nameB.Ptr()) ? 1 : 0;
}

// Holds at most one selected entry, kept as its item code and not as a frame; the frame is looked
// up in the list at each use. The codes come from QuestEntryCode, so a tag leads to the same item
// in Add, Remove and SelectAsked.
class EntryGroup : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const QuestGroupCreate* create = static_cast<const QuestGroupCreate*>(createParam);
        ASSERT_MSG(create && create->heading, "create.heading");
        m_sortClass = create->sortClass;
        // The count takes in the terminator, so "Ruins" is stored as 6 characters and Ptr() can be
        // used as a string.
        m_heading.Set(create->heading, uint32_t(StrLen(create->heading)) + 1);
        const uint32_t header = FrameCreate(m_frameId, CHILD_STYLE, CHILD_HEADER, UiCtlGroupHeaderProc,
                                            const_cast<wchar_t*>(m_heading.Ptr()), nullptr);
        // The open state is looked up by heading, the same key under which OnHeaderNotify stores
        // it, and both the header and the list start from it.
        const bool expanded = QuestGroupIsExpanded(m_heading.Ptr());
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(expanded)),
                         nullptr);
        const uint32_t entries = FrameCreate(m_frameId, CHILD_STYLE, CHILD_ENTRIES, CtlFrameListProc, nullptr, nullptr);
        CtlFrameListSetSortHandler(entries, EntryAfter);
        FrameShow(entries, expanded);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        *answer = 0;
        switch (hdr->msgId) {
        case QUEST_GROUP_MSG_CLEAR_SELECTION: Deselect(); return true;
        case QUEST_GROUP_MSG_ADD: Add(*static_cast<const QuestTag*>(data)); return true;
        case QUEST_GROUP_MSG_IS_EMPTY: *static_cast<uint32_t*>(data) = CtlFrameListIsEmpty(Entries()); return true;
        case QUEST_GROUP_MSG_GET_HEADING:
            FrameSendMessage(Child(CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_GET_NAME, data, nullptr);
            return true;
        case QUEST_GROUP_MSG_GET_SELECTED: *static_cast<QuestTag*>(data) = SelectedTag(); return true;
        case QUEST_GROUP_MSG_GET_SORT_CLASS: *static_cast<uint32_t*>(data) = m_sortClass; return true;
        case QUEST_GROUP_MSG_REMOVE: Remove(*static_cast<const QuestTag*>(data)); return true;
        case QUEST_GROUP_MSG_SELECT: SelectAsked(*static_cast<const QuestTag*>(data)); return true;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Entries() const { return Child(CHILD_ENTRIES); }
    uint32_t Entry(uint32_t code) const { return CtlFrameListGetItemFrameId(Entries(), code); }

    // The tag comes from the entry's frame, so callers read it before the entry is removed or
    // m_hasSelection is cleared. Without a selection it is QUEST_TAG_NONE.
    QuestTag SelectedTag() const {
        QuestTag tag = QUEST_TAG_NONE;
        if (m_hasSelection)
            FrameSendMessage(Entry(m_selected), QUEST_ENTRY_MSG_GET_TAG, &tag, nullptr);
        return tag;
    }

    void Add(const QuestTag& tag) {
        uint32_t code = 0;
        // A tag without a code, or one already in the list, is ignored, so adding twice leaves one
        // entry.
        if (!QuestEntryCode(tag, &code) || Entry(code))
            return;
        if (tag.questType == QUEST_TYPE_MISSION) {
            CtlFrameListAddItem(Entries(), 0, code, QuestMissionEntryProc, nullptr);
            return;
        }
        uint32_t id = tag.id;
        CtlFrameListAddItem(Entries(), 0, code, QuestChallengeEntryProc, &id);
    }

    void Remove(const QuestTag& tag) {
        uint32_t code = 0;
        if (!QuestEntryCode(tag, &code) || !Entry(code))
            return;
        // Deselect still needs the entry's frame, to read its tag and restyle it, so it comes
        // before the removal.
        if (m_hasSelection && m_selected == code)
            Deselect();
        CtlFrameListRemoveItem(Entries(), code);
    }

    // The entry goes back to normal, and the list hears it lost the selection.
    void Deselect() {
        if (!m_hasSelection)
            return;
        const QuestTag tag = SelectedTag();
        FrameSendMessage(Entry(m_selected), QUEST_ENTRY_MSG_DESELECT, nullptr, nullptr);
        // Cleared before the notification, so a handler that asks back sees no selection and a
        // nested Deselect ends at once.
        m_hasSelection = false;
        // The tag is a local variable, so the receiver may use the pointer only during the call.
        FrameNotify(m_frameId, QUEST_GROUP_NOTIFY_DESELECTED, uintptr_t(&tag), nullptr);
    }

    // False for an entry the group does not hold.
    bool Select(uint32_t code) {
        if (!Entry(code))
            return false;
        // Choosing the selected entry again sends nothing but still succeeds, so OnNotify reports
        // a repeated press as chosen too.
        if (m_hasSelection && m_selected == code)
            return true;
        Deselect();
        // Sent while this group has no selection: if the receiver responds by clearing the groups,
        // Deselect finds nothing to do here, and the new selection is set only afterwards.
        FrameNotify(m_frameId, QUEST_GROUP_NOTIFY_HOLDS_SELECTION, 0, nullptr);
        m_hasSelection = true;
        m_selected = code;
        FrameSendMessage(Entry(code), QUEST_ENTRY_MSG_SELECT, nullptr, nullptr);
        return true;
    }

    // Unlike a press, a selection by message sends no QUEST_GROUP_NOTIFY_CHOSEN. A tag the group
    // does not hold changes nothing.
    void SelectAsked(const QuestTag& tag) {
        uint32_t code = 0;
        if (QuestEntryCode(tag, &code))
            Select(code);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == CHILD_HEADER) {
            OnHeaderNotify(note);
            return;
        }
        if (note.childCode != CHILD_ENTRIES || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The list wraps what an entry reports: value is the address of the entry's own record,
        // whose childCode is the item code.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (item.notifyId == QUEST_ENTRY_NOTIFY_PLACE) {
            FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(item.childCode)),
                             nullptr);
            return;
        }
        if (item.notifyId != QUEST_ENTRY_NOTIFY_PRESSED)
            return;
        // Being chosen may close the log: the group is looked at again before it goes on.
        const uint32_t frameId = m_frameId;
        // Select comes first, as the group may be gone when it returns. The check uses the local
        // copy because reading m_frameId would then touch a destroyed object.
        if (!Select(item.childCode) || !FrameIsValid(frameId))
            return;
        const QuestTag tag = SelectedTag();
        FrameNotify(frameId, QUEST_GROUP_NOTIFY_CHOSEN, uintptr_t(&tag), nullptr);
    }

    void OnHeaderNotify(const FrameNotifyRecord& note) {
        if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
            const bool expanded = note.value != 0;
            // Height counts a hidden list as 0, so the layout is renewed once the visibility has
            // changed.
            FrameShow(Entries(), expanded);
            FrameInvalidateLayout(m_frameId);
            QuestGroupSetExpanded(m_heading.Ptr(), expanded);
        } else if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_NAME && note.value == 0) {
            FrameNotify(m_frameId, QUEST_GROUP_NOTIFY_PLACE, 0, nullptr);
        }
    }

    float Height(uint32_t child, float width) const {
        Vec2 size = {0, 0};
        if (FrameIsShown(child))
            FrameMeasure(&size, child, Vec2{width, 0});
        return size.y;
    }

    // Frame coordinates grow upwards: the header sits at the top, the entries below it, indented.
    void Place(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth;
        const float indented = width > ENTRIES_INDENT ? width - ENTRIES_INDENT : 0;
        const float header = Height(Child(CHILD_HEADER), width);
        const float entries = Height(Entries(), indented);
        // With a client area of 200 by 60, a header 20 high and entries 40 high, the header stands
        // at y 40 and the list at (12, 0), 188 wide.
        FrameSetRect(Child(CHILD_HEADER), Vec2{0, layout.clientHeight - header}, Vec2{width, header});
        FrameSetRect(Entries(), Vec2{ENTRIES_INDENT, layout.clientHeight - header - entries}, Vec2{indented, entries});
    }

    // Must use the same widths and the same sum as Place, or the entries would not end at the
    // group's lower edge. A header of 20 and entries of 40 ask for 60; a closed group asks for 20.
    void Measure(const FrameMsgMeasure& measure) const {
        const float width = measure.availWidth;
        const float indented = width > ENTRIES_INDENT ? width - ENTRIES_INDENT : 0;
        *measure.result = Vec2{width, Height(Child(CHILD_HEADER), width) + Height(Entries(), indented)};
    }

    // Both the header's text and the key of the stored open state.
    TArray<wchar_t> m_heading;
    uint32_t m_sortClass = 0;
    bool m_hasSelection = false;
    // An item code, meaningful only while m_hasSelection is true.
    uint32_t m_selected = 0;
};

}  // namespace questentrygroup

// The create parameter is a QuestGroupCreate with a non-null heading; the group keeps its own copy
// of the heading.
uint32_t QuestEntryGroupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questentrygroup::EntryGroup>(hdr, data, result);
}
