// QuestListProc of questlog.h: the groups in their order, which group an entry goes to, and the one
// selection across them.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "ui/game/quest/questgroup.h"
#include "ui/game/quest/questlistint.h"
#include "ui/game/quest/questlog.h"
#include "ui/uictlgroupheader.h"

namespace questlist {

// Routes quest entries into groups, which are items of one child frame list keyed by group code
// and sorted by GroupAfter. Requests arrive as messages and are passed on to one group or to all
// of them; what the groups report comes back inside the frame list's item notification and is
// answered here or passed to the parent. Each group tracks its own selection, so the list stores
// none: it asks the groups, and clears the others when one reports that it holds the selection.
const uint32_t CHILD_GROUPS = QUEST_LIST_CHILD_GROUPS;

uint32_t GroupSortClass(uint32_t group) {
    uint32_t sortClass = 0;
    FrameSendMessage(group, QUEST_GROUP_MSG_GET_SORT_CLASS, &sortClass, nullptr);
    return sortClass;
}

// Groups by sort class, then by decoded heading.
uint32_t GroupAfter(uint32_t groupA, uint32_t groupB) {
    // The buffers have the size QUEST_GROUP_MSG_GET_HEADING is defined for, and start zeroed so
    // that a heading left unwritten compares as empty text.
    wchar_t headingA[UI_CTL_GROUP_HEADER_NAME_CHARS] = {};
    wchar_t headingB[UI_CTL_GROUP_HEADER_NAME_CHARS] = {};
    FrameSendMessage(groupA, QUEST_GROUP_MSG_GET_HEADING, headingA, nullptr);
    FrameSendMessage(groupB, QUEST_GROUP_MSG_GET_HEADING, headingB, nullptr);
    return QuestGroupAfter(GroupSortClass(groupA), headingA, GroupSortClass(groupB), headingB) ? 1 : 0;
}

// Where an entry goes; false, logged, for a challenge the client does not hold.
bool GroupOf(const QuestTag& tag, QuestGroup* group) {
    switch (tag.questType) {
    case QUEST_TYPE_MISSION: *group = QuestGroupOfMission(); return true;
    case QUEST_TYPE_CHALLENGE: {
        CharCliChallengeText text = {};
        CharCliChallengeGetText(tag.id, &text);
        *group = QuestGroupOfChallenge(tag.id, text.flags, text.name);
        return true;
    }
    default: ASSERT_FAIL("No valid case for switch variable 'questTag.questType'"); return false;
    }
}

class QuestList : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t groups = FrameCreate(m_frameId, 0, CHILD_GROUPS, CtlFrameListProc, nullptr, nullptr);
        // Set while the frame list is still empty, so the order applies from the first group
        // added.
        CtlFrameListSetSortHandler(groups, GroupAfter);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        *answer = 0;
        switch (hdr->msgId) {
        case QUEST_LIST_MSG_ADD: Add(*static_cast<const QuestTag*>(data)); return true;
        case QUEST_LIST_MSG_GET_SELECTED: *static_cast<QuestTag*>(data) = Selected(); return true;
        case QUEST_LIST_MSG_REMOVE: Remove(*static_cast<const QuestTag*>(data)); return true;
        case QUEST_LIST_MSG_SELECT: Select(*static_cast<const QuestTag*>(data)); return true;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(Groups(), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            // The list has no size of its own: it measures as large as its groups do in the same
            // space.
            FrameMeasure(measure.result, Groups(), Vec2{measure.availWidth, measure.availHeight});
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Groups() const { return FrameGetChild(m_frameId, CHILD_GROUPS); }

    template <class Body>
    void ForEachGroup(Body body) const {
        // Group 0 ends the walk, so a list without groups never runs the body.
        uint32_t group = 0, code = 0;
        CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_FIRST, 0, &group, &code);
        while (group) {
            // The body may remove the group: the next one is found first.
            uint32_t next = 0, nextCode = 0;
            // The step to the next item starts from this group's code, which finds nothing to step
            // from once the body has removed the group.
            CtlFrameListGetItemRelative(Groups(), CTL_FRAMELIST_NEXT, code, &next, &nextCode);
            body(group, code);
            group = next;
            code = nextCode;
        }
    }

    void Add(const QuestTag& tag) {
        uint32_t code = 0;
        QuestGroup where = {};
        if (!QuestEntryCode(tag, &code) || !GroupOf(tag, &where))
            return;
        // Quests whose groups have equal codes meet in one group. The first of them creates it and
        // thereby sets its heading and sort class; later ones only add their entry.
        uint32_t group = CtlFrameListGetItemFrameId(Groups(), where.code);
        if (!group) {
            QuestGroupCreate create = {where.heading, where.sortClass};
            group = CtlFrameListAddItem(Groups(), 0, where.code, QuestEntryGroupProc, &create);
        }
        FrameSendMessage(group, QUEST_GROUP_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
    }

    void Remove(const QuestTag& tag) {
        // Asks every group instead of working out the one from the tag, so removal needs neither
        // the quest's flags nor its group name, which may be gone from the client by then.
        ForEachGroup([&](uint32_t group, uint32_t code) {
            FrameSendMessage(group, QUEST_GROUP_MSG_REMOVE, const_cast<QuestTag*>(&tag), nullptr);
            uint32_t empty = 0;
            FrameSendMessage(group, QUEST_GROUP_MSG_IS_EMPTY, &empty, nullptr);
            // A group goes with its last entry; the next quest of that code creates it anew.
            if (empty)
                CtlFrameListRemoveItem(Groups(), code);
        });
    }

    QuestTag Selected() const {
        QuestTag selected = QUEST_TAG_NONE;
        // At most one group should hold a selection; if several did for a moment, the last in list
        // order would be returned.
        ForEachGroup([&](uint32_t group, uint32_t) {
            QuestTag tag = QUEST_TAG_NONE;
            FrameSendMessage(group, QUEST_GROUP_MSG_GET_SELECTED, &tag, nullptr);
            if (tag.questType != QUEST_TYPE_NONE)
                selected = tag;
        });
        return selected;
    }

    // Clears the selection in the groups other than `keptGroup`, a frame id; 0 matches no group,
    // so it clears them all.
    void ClearSelection(uint32_t keptGroup) const {
        ForEachGroup([&](uint32_t group, uint32_t) {
            if (group != keptGroup)
                FrameSendMessage(group, QUEST_GROUP_MSG_CLEAR_SELECTION, nullptr, nullptr);
        });
    }

    void Select(const QuestTag& tag) {
        if (tag.questType == QUEST_TYPE_NONE) {
            ClearSelection(0);
            return;
        }
        uint32_t code = 0;
        QuestGroup where = {};
        if (!QuestEntryCode(tag, &code) || !GroupOf(tag, &where))
            return;
        // Selecting never creates a group, so the entry must have been added before; with no group
        // the assertion fires and nothing is sent.
        const uint32_t group = CtlFrameListGetItemFrameId(Groups(), where.code);
        ASSERT_MSG(group, "groupFrame");
        if (group)
            FrameSendMessage(group, QUEST_GROUP_MSG_SELECT, const_cast<QuestTag*>(&tag), nullptr);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode != CHILD_GROUPS || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The frame list wraps the group's own notification: `note.value` is a pointer to the
        // inner record, whose childId is the group's frame and whose childCode is its item code.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        switch (item.notifyId) {
        // The group that reports keeps its selection and the others lose theirs, which is what
        // leaves one selection across the list.
        case QUEST_GROUP_NOTIFY_HOLDS_SELECTION: ClearSelection(item.childId); break;
        case QUEST_GROUP_NOTIFY_DESELECTED: FrameNotify(m_frameId, QUEST_LIST_NOTIFY_DESELECTED, item.value, nullptr); break;
        case QUEST_GROUP_NOTIFY_CHOSEN: FrameNotify(m_frameId, QUEST_LIST_NOTIFY_SELECTED, item.value, nullptr); break;
        case QUEST_GROUP_NOTIFY_PLACE:
            // The item code itself travels in the pointer argument, not the address of a variable.
            FrameSendMessage(Groups(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(item.childCode)),
                             nullptr);
            break;
        default: break;
        }
    }
};

}  // namespace questlist

uint32_t QuestListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questlist::QuestList>(hdr, data, result);
}
