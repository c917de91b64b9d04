// The entries of questlistint.h: a quest's and the current mission's.
#include "base/rtl/array.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/quest/questgroup.h"
#include "ui/game/quest/questint.h"
#include "ui/game/quest/questlistint.h"

namespace questentry {

const uint32_t NAME_STYLE = CTLTEXT_STYLE_ONE_LINE;
const uint32_t TEXT_NAME_NESTED = 1121;
const uint32_t TEXT_MISSION_NAME = 1122;
const float NAME_INSET = 4;
// Left free both above and below the name, so it counts twice in the entry's height.
const float ENTRY_PADDING = 2;

// What both entries share: the selection behind the name, the colours, the press and the order.
class QuestEntry : public CtlInstance {
public:
    // Queries write their result through data and leave 0 in the answer; the cases that return
    // false do their work but leave the answer unset.
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case QUEST_ENTRY_MSG_DESELECT: ShowSelected(false); return Answered(answer);
        case QUEST_ENTRY_MSG_SELECT: ShowSelected(true); return Answered(answer);
        case QUEST_ENTRY_MSG_GET_GUIDE: *static_cast<uint32_t*>(data) = Guide(); return Answered(answer);
        // The group sorts by this text, so it is the decoded name and not the coded one.
        case QUEST_ENTRY_MSG_GET_NAME:
            CtlTextGetDecodedText(Child(QUEST_ENTRY_CHILD_NAME), static_cast<TArray<wchar_t>*>(data));
            return Answered(answer);
        case QUEST_ENTRY_MSG_GET_TAG: *static_cast<QuestTag*>(data) = Tag(); return Answered(answer);
        case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*static_cast<const FrameMsgMouse*>(data)); return false;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return Answered(answer);
        default: return OnEntryMessage(hdr, data);
        }
    }

protected:
    virtual QuestTag Tag() const = 0;
    virtual const wchar_t* CodedName() const = 0;
    virtual uint32_t Guide() const = 0;
    virtual bool OnEntryMessage(const FrameMsgHdr*, void*) { return false; }

    // Ends in the virtual CodedName, so a derived class must set whatever its name depends on
    // before calling this.
    void CreateChildren() {
        const uint32_t selection =
            FrameCreate(m_frameId, 0, QUEST_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetDepth(selection, -1);
        const uint32_t name = FrameCreate(m_frameId, NAME_STYLE, QUEST_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        // The entry alone takes the mouse, so a press anywhere on it chooses it.
        FrameSetMouseFlags(selection, 0, ~0u);
        FrameSetMouseFlags(name, 0, ~0u);
        ShowSelected(false);
        RefreshName();
    }

    void RefreshName() { CtlTextSetCodedText(Child(QUEST_ENTRY_CHILD_NAME), CodedName()); }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    static bool Answered(uint32_t* answer) {
        *answer = 0;
        return true;
    }

    // The flag travels in the data pointer itself; nothing is pointed at.
    void ShowSelected(bool selected) {
        FrameSendMessage(Child(QUEST_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                         reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
        CtlTextSetColor(Child(QUEST_ENTRY_CHILD_NAME), selected ? QUEST_ENTRY_COLOR_SELECTED : QUEST_ENTRY_COLOR_NORMAL);
    }

    // A press only reports itself. The highlight changes when the group sends
    // QUEST_ENTRY_MSG_SELECT back, so the choice stays with the group.
    void OnMouseDown(const FrameMsgMouse& mouse) {
        if (mouse.button == 0 && mouse.over)
            FrameNotify(m_frameId, QUEST_ENTRY_NOTIFY_PRESSED, 0, nullptr);
    }

    // A name decoded anew may move the entry.
    void OnNotify(const FrameNotifyRecord& note) {
        // The group passes this on to its list as CTL_FRAMELIST_MSG_PLACE_ITEM for this one item.
        if (note.childCode == QUEST_ENTRY_CHILD_NAME && note.notifyId == CTLTEXT_NOTIFY_DECODED)
            FrameNotify(m_frameId, QUEST_ENTRY_NOTIFY_PLACE, 0, nullptr);
    }

    // A client area of 200 by 20 gives the highlight all of it and the name 196 by 16 at (4, 2).
    // The clamps keep a tiny entry from a negative size: at width 3 the name gets 0, not -1.
    void Place(const FrameMsgLayout& layout) {
        FrameSetRect(Child(QUEST_ENTRY_CHILD_SELECTION), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        const float width = layout.clientWidth > NAME_INSET ? layout.clientWidth - NAME_INSET : 0;
        const float height = layout.clientHeight > 2 * ENTRY_PADDING ? layout.clientHeight - 2 * ENTRY_PADDING : 0;
        FrameSetRect(Child(QUEST_ENTRY_CHILD_NAME), Vec2{NAME_INSET, ENTRY_PADDING}, Vec2{width, height});
    }

    // The width offered is taken whole; only the height comes from the name. A name 14 high makes
    // the entry 18 high, and Place takes the same 4 off again.
    void Measure(const FrameMsgMeasure& measure) const {
        Vec2 name = {0, 0};
        FrameMeasure(&name, Child(QUEST_ENTRY_CHILD_NAME), Vec2{measure.availWidth, 0});
        *measure.result = Vec2{measure.availWidth, name.y + 2 * ENTRY_PADDING};
    }
};

class ChallengeEntry : public QuestEntry {
public:
    void OnCreate(void* createParam) override {
        // Copied by value, since the group passes the address of a local variable, and set before
        // CreateChildren, which already looks up the name by it.
        m_id = *static_cast<const uint32_t*>(createParam);
        CreateChildren();
        FrameSubscribe(m_frameId, UI_MSG_CHALLENGE_POSITION);
    }

private:
    // Asked anew at each call, so the name and the guide flag follow the client's data.
    CharCliChallengeText Text() const {
        CharCliChallengeText text = {};
        CharCliChallengeGetText(m_id, &text);
        return text;
    }
    QuestTag Tag() const override { return {QUEST_TYPE_CHALLENGE, m_id}; }
    uint32_t Guide() const override { return (Text().flags & QUEST_FLAG_GUIDE) ? 1 : 0; }
    const wchar_t* CodedName() const override {
        const CharCliChallengeText text = Text();
        const wchar_t* name = QuestCheckedText(text.description, "name", m_id);
        // Checked before the flag, so the nested form is never built around a null name.
        if (!name)
            return TextEncode(QUEST_TEXT_NONE);
        if (text.flags & QUEST_FLAG_NAME_NESTED)
            return TextEncodeArgs(TEXT_NAME_NESTED, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
        return name;
    }
    // The notice carries a quest id through data, so an entry ignores those for other quests. A
    // match renews the name; once that is decoded, OnNotify asks for a new place in the list.
    bool OnEntryMessage(const FrameMsgHdr* hdr, void* data) override {
        // The notice may come for a quest the client no longer holds.
        if (hdr->msgId == UI_MSG_CHALLENGE_POSITION && data && *static_cast<const uint32_t*>(data) == m_id &&
            QuestChallengeHeld(m_id))
            RefreshName();
        return false;
    }

    uint32_t m_id = 0;
};

// Needs no create parameter and subscribes to nothing, as its name is a fixed text. Guide 0 sorts
// it among the quests without the guide flag.
class MissionEntry : public QuestEntry {
public:
    void OnCreate(void*) override { CreateChildren(); }

private:
    QuestTag Tag() const override { return QUEST_TAG_MISSION; }
    uint32_t Guide() const override { return 0; }
    const wchar_t* CodedName() const override { return TextEncode(TEXT_MISSION_NAME); }
};

}  // namespace questentry

// The create parameter must point to the quest's id, a uint32_t, which is read during creation.
uint32_t QuestChallengeEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questentry::ChallengeEntry>(hdr, data, result);
}

uint32_t QuestMissionEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<questentry::MissionEntry>(hdr, data, result);
}
