/*
 * Lets the user choose one of the party client's battles and join it. OnCreate builds the
 * children, fills the list and restores the last kind and name from the game context; a map that
 * fits neither outpost type leaves the guide without children and inert. Afterwards control comes
 * in through OnNotify and the two change messages: a new selection or list runs Update, and a
 * press of the enter button runs Enter, which joins at once or goes through Confirm and
 * OnConfirmed. The list holds battle ids, which Selected looks up again because battles can change
 * or vanish between messages.
 */
#include "ui/game/party/ptbattleguide.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliui.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/ptbattleguideint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"

namespace ptbattleguide {

const uint32_t BUTTON_STYLE = CTLBTN_STYLE_NO_GLYPH | FRAME_STYLE_PARENT_RELAYOUT;
// Words start with capitals.
const uint32_t NAME_STYLE =
    CTL_EDIT_STYLE_ENABLE_IME | CTL_EDIT_STYLE_UPPER_CASE | CTL_EDIT_STYLE_LOWER_CASE | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t LIST_VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const uint32_t LABEL_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t CONFIRM_STYLE = DLG_MSG_STYLE_ICON_3 | DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4;

// The typed name goes out with the join request; the outposts of map type 4 take longer names.
const uint32_t NAME_CHARS_TYPE_A = 32;
const uint32_t NAME_CHARS_TYPE_B = 20;

const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_CONFIRM_YES = 25;
const uint32_t TEXT_CONFIRM_NO = 26;
const uint32_t TEXT_INFO = 63141;
const uint32_t TEXT_TITLE_A = 61770;
const uint32_t TEXT_TITLE_B = 61771;
const uint32_t TEXT_LABEL_A = 59813;
const uint32_t TEXT_LABEL_B = 59814;
const uint32_t TEXT_CONFIRM_A = 63142;
const uint32_t TEXT_CONFIRM_B = 63143;
const uint32_t TEXT_ENTER_NONE = 59780;
const uint32_t TEXT_ENTER_BATTLE = 59871;
const uint32_t TEXT_ENTER_NAMED = 63140;
const uint32_t TEXT_ENTER_TOURNAMENT = 59783;
const uint32_t TEXT_ENTER_REGISTERED = 59784;

// The tournament whose entry fee is paid with ticket type 1 cannot be entered from here.
const uint32_t TICKET_TYPE_BLOCKED = 1;
// Kinds 6 to 10 are tournaments, on which the information button opens the tournament window.
const uint32_t KIND_INFO_FIRST = 6;

// Asks the in-game view to open the automated tournament window on a tournament {tournament id}.
const uint32_t UI_MSG_AUTO_TOURN_SHOW = 0x10000187;

// Gaps of the bottom rows.
const float NAME_ROW_GAP = 3;
const float NAME_LABEL_GAP = 5;

// The list's order by kind; a kind without one sorts first.
const uint32_t SORT_CODES[] = {2, 3, 5, 4, 7, 6, 0, 1};

uint32_t SortCode(const PartyCliBattle* battle) {
    if (!battle)
        return 0;
    // Kinds 0 to 7 index the table. A higher one, such as the listed kind 10, is logged and gets
    // 0, the same rank as kind 6.
    if (battle->type < sizeof(SORT_CODES) / sizeof(SORT_CODES[0]))
        return SORT_CODES[battle->type];
    LogMsg(2, "Battle type %u is not being handled by CBattleGuideFrame::BattleTypeToSortCodeLut()!", battle->type);
    return 0;
}

// The list's sort handler: by sort code, equal codes in slot order, so that the order is strict.
uint32_t Compare(uint32_t frameA, uint32_t frameB) {
    // An entry's child code is its battle id, as Fill adds it. The result is nonzero when A
    // belongs after B: kind 3 has code 4 and kind 2 code 5, so kind 3 comes first, while kinds 6
    // and 10 tie at 0 and go by id.
    const uint32_t idA = FrameGetChildCode(frameA), idB = FrameGetChildCode(frameB);
    const uint32_t codeA = SortCode(PartyCliBattleGet(idA)), codeB = SortCode(PartyCliBattleGet(idB));
    return codeA != codeB ? codeA > codeB : idA > idB;
}

// The outpost's map type, 0 when the current map is no outpost of map type 4 or 15.
uint32_t OutpostType() {
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
        return 0;
    for (uint32_t type : {PT_BATTLE_MAP_TYPE_A, PT_BATTLE_MAP_TYPE_B}) {
        if (PtIsMapType(type))
            return type;
    }
    return 0;
}

// The first battle offered for `tournament`, 0 when none.
uint32_t FindTournament(uint32_t tournament) {
    // Battles without a tournament carry 0 in that field, so a search for 0 would match one of
    // them.
    if (!tournament)
        return 0;
    for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);) {
        if (battle->tournament == tournament)
            return battle->battleId;
    }
    return 0;
}

class BattleGuide : public CtlInstance {
public:
    void OnCreate(void*) override {
        m_mapType = OutpostType();
        if (!m_mapType) {
            LogMsg(2, "PtBattleGuide: the current map is no outpost of map type 4 or 15; nothing offered");
            return;
        }
        CreateButton(PT_BATTLE_GUIDE_CHILD_ENTER, nullptr);
        CreateButton(PT_BATTLE_GUIDE_CHILD_CANCEL, TextEncode(TEXT_CANCEL));
        CreateButton(PT_BATTLE_GUIDE_CHILD_INFO, TextEncode(TEXT_INFO));
        const uint32_t name =
            FrameCreate(m_frameId, NAME_STYLE, PT_BATTLE_GUIDE_CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
        // The limit is one above the name's length, 33 for map type 4 and 21 for the other; 33 is
        // also the size of the buffer in Enter.
        CtlEditSetMaxCharCount(name, (TypeA() ? NAME_CHARS_TYPE_A : NAME_CHARS_TYPE_B) + 1);
        CtlViewChild page = {0, CtlFrameListSelectProc, nullptr};
        const uint32_t view =
            FrameCreate(m_frameId, LIST_VIEW_STYLE, PT_BATTLE_GUIDE_CHILD_LIST, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        CtlFrameListSetSortHandler(List(), Compare);
        FrameCreate(m_frameId, LABEL_STYLE, PT_BATTLE_GUIDE_CHILD_LABEL, CtlTextProc, nullptr, nullptr);
        Fill();
        // An array that holds nothing has not even a terminator to read, so the field then gets an
        // empty literal.
        const TArray<wchar_t>& remembered = *RememberedName();
        CtlEditSetText(name, remembered.Count() ? remembered.Ptr() : L"");
        // This needs the filled list, and Update after it needs both the selection and the
        // restored name to set the enter button.
        SelectKind(GmContextGet()->battleKind);
        FrameSetTitle(m_frameId, TextEncode(TypeA() ? TEXT_TITLE_A : TEXT_TITLE_B));
        Update();
        FrameSubscribe(m_frameId, UI_MSG_PARTY_BATTLES_CHANGED);
        // A removed tournament takes its battles along without a message of the party client.
        FrameSubscribe(m_frameId, UI_MSG_TOURNAMENT_TABLE_CHANGED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        if (!m_mapType)
            return false;
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            Place(layout.clientWidth, layout.clientHeight);
            return false;
        }
        case UI_MSG_PARTY_BATTLES_CHANGED:
        case UI_MSG_TOURNAMENT_TABLE_CHANGED: OnBattlesChanged(); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(PT_BATTLE_GUIDE_CHILD_LIST)); }
    bool TypeA() const { return m_mapType == PT_BATTLE_MAP_TYPE_A; }

    TArray<wchar_t>* RememberedName() const {
        // The letters are crossed: type A keeps its name in nameFilterB, the other type in
        // nameFilterA. OnCreate and StoreName both come through here, so reading and writing
        // agree.
        GmContext* context = GmContextGet();
        return TypeA() ? &context->nameFilterB : &context->nameFilterA;
    }

    void CreateButton(uint32_t code, const wchar_t* caption) const {
        // The enter button is created with a null caption, as UpdateEnter sets it from the
        // selection before OnCreate ends.
        const uint32_t button =
            FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(caption), nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    }

    const PartyCliBattle* Selected() const {
        // Null means that nothing is selected or that the selected id no longer names a battle;
        // callers treat the two alike. The battle is fetched anew rather than kept in a member.
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        return selection.hasSelection ? PartyCliBattleGet(selection.code) : nullptr;
    }

    // Lists the battles offered anew, keeping the selected one selected while it is offered.
    void Fill() const {
        // Read before the clear, as the selected entry is about to go.
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        CtlFrameListClear(List());
        for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);) {
            if (IPtBattleIsListed(*battle))
                CtlFrameListAddItem(List(), 0, battle->battleId, PtBattleGuideEntryProc,
                                    reinterpret_cast<void*>(uintptr_t(battle->battleId)));
        }
        // The battle may have gone or no longer be listed, and then nothing is selected again. One
        // whose kind changed is found by its id at its new place, such as battle 2 going from kind
        // 0 to 4.
        if (selection.hasSelection && CtlFrameListGetItemFrameId(List(), selection.code))
            CtlFrameListSelect(List(), selection.code);
    }

    // Selects the first battle of `kind` in list order.
    void SelectKind(uint32_t kind) const {
        // The walk goes by child code, stepping on from the code just visited, and item is 0 past
        // the end or in an empty list. With battles 3 and 4 both of kind 3, battle 3 is chosen;
        // without a match the selection stays as it was.
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &item, &code)) {
            const PartyCliBattle* battle = PartyCliBattleGet(code);
            if (battle && battle->type == kind) {
                CtlFrameListSelect(List(), code);
                return;
            }
        }
    }

    void Update() const {
        UpdateEnter();
        UpdateInfo();
        // The layout invalidation in here also covers the information button, whose showing or
        // hiding in UpdateInfo changes the row of buttons.
        UpdateName();
    }

    void UpdateEnter() const {
        const PartyCliBattle* battle = Selected();
        uint32_t caption = TEXT_ENTER_NONE;
        bool enabled = false;
        if (battle) {
            switch (battle->type) {
            case 0:
            case 1:
            case 2:
            case 4: caption = TEXT_ENTER_BATTLE, enabled = true; break;
            case PT_BATTLE_KIND_NAMED:
                caption = TEXT_ENTER_NAMED;
                enabled = CtlEditGetTextLength(Child(PT_BATTLE_GUIDE_CHILD_NAME)) != 0;
                break;
            case 5: caption = TEXT_ENTER_NAMED, enabled = true; break;
            case PT_BATTLE_KIND_OPEN_TOURNAMENT: caption = TEXT_ENTER_TOURNAMENT, enabled = true; break;
            case PT_BATTLE_KIND_TOURNAMENT: {
                // The lookup can yield null; an unknown tournament disables the button just as the
                // blocked ticket type does.
                const MissionCliTournament* tournament = IPtBattleGetTournament(*battle);
                caption = TEXT_ENTER_REGISTERED;
                enabled = tournament && IPtTournamentGetTicketType(*tournament) != TICKET_TYPE_BLOCKED;
                break;
            }
            // This kind gets a caption and the information button, but enabled stays false, so it
            // cannot be entered.
            case PT_BATTLE_KIND_LAST: caption = TEXT_ENTER_TOURNAMENT; break;
            // A batch (436) changes a listed battle without a word to the guide until it ends.
            default:
                LogMsg(2, "PtBattleGuide: battle %u became of kind %u; not offered", battle->battleId, battle->type);
                break;
            }
        }
        const uint32_t enter = Child(PT_BATTLE_GUIDE_CHILD_ENTER);
        CtlBtnSetCodedText(enter, TextEncode(caption));
        // Enter relies on this state, so a kind left disabled here is not joined.
        FrameEnable(enter, enabled);
    }

    void UpdateInfo() const {
        const PartyCliBattle* battle = Selected();
        FrameShow(Child(PT_BATTLE_GUIDE_CHILD_INFO),
                  battle && battle->type >= KIND_INFO_FIRST && battle->type <= PT_BATTLE_KIND_LAST);
    }

    void UpdateName() const {
        const PartyCliBattle* battle = Selected();
        const bool named = battle && battle->type == PT_BATTLE_KIND_NAMED;
        const uint32_t label = Child(PT_BATTLE_GUIDE_CHILD_LABEL);
        if (named)
            CtlTextSetCodedText(label, TextEncode(TypeA() ? TEXT_LABEL_A : TEXT_LABEL_B));
        FrameShow(label, named);
        FrameShow(Child(PT_BATTLE_GUIDE_CHILD_NAME), named);
        FrameInvalidateLayout(m_frameId);
    }

    void OnBattlesChanged() const {
        Fill();
        Update();
        // The question is tied to its tournament, not to a battle slot: it stays while some
        // visible battle names that tournament and is destroyed when none does.
        const uint32_t confirm = Child(PT_BATTLE_GUIDE_CHILD_CONFIRM);
        if (confirm && !FindTournament(uint32_t(FrameGetUserData(confirm))))
            FrameDestroy(confirm);
    }

    void PressEnter() const {
        // Presses the button instead of calling Enter, so the Enter key and a double click take
        // the same way through OnNotify as a mouse click.
        FrameSendMessage(Child(PT_BATTLE_GUIDE_CHILD_ENTER), CTLBTN_MSG_PRESS, nullptr, nullptr);
    }

    void Enter() const {
        // A press of the disabled button (the name field's Enter, a double click) enters nothing.
        if (!FrameIsEnabled(Child(PT_BATTLE_GUIDE_CHILD_ENTER)))
            return;
        // The button may be stale: a batch or a reset of the party client changes battles silently.
        const PartyCliBattle* battle = Selected();
        if (!battle) {
            LogMsg(2, "PtBattleGuide: the selected battle is gone; nothing entered");
            return;
        }
        // The guide stays open here; OnConfirmed does the joining and closing if the question is
        // answered with button 6.
        if (battle->type == PT_BATTLE_KIND_TOURNAMENT) {
            Confirm(*battle);
            return;
        }
        // Zeroed so that kinds other than the named one send an empty name. The buffer fits the
        // longer limit, 32 characters and the terminator, whichever outpost type is set.
        wchar_t name[NAME_CHARS_TYPE_A + 1] = {};
        if (battle->type == PT_BATTLE_KIND_NAMED)
            CtlEditGetText(Child(PT_BATTLE_GUIDE_CHILD_NAME), name, sizeof(name) / sizeof(name[0]));
        PartyCliBattleJoin(battle->battleId, name);
        // Destroying the guide also stores the name and the kind, through the notices its children
        // send as they go.
        FrameDestroy(m_frameId);
    }

    // Asks before entering a tournament of the registered party; a new question replaces the last.
    void Confirm(const PartyCliBattle& battle) const {
        const MissionCliTournament* tournament = IPtBattleGetTournament(battle);
        if (!tournament) {
            LogMsg(2, "PtBattleGuide: battle %u names no known tournament; nothing asked", battle.battleId);
            return;
        }
        if (const uint32_t old = Child(PT_BATTLE_GUIDE_CHILD_CONFIRM))
            FrameDestroy(old);
        // The encoded tournament name in nested is inserted into the question, and create points
        // into text, so text has to live until the box has been created.
        TArray<wchar_t> text, nested;
        TextEncodeArgsTo(&text, TypeA() ? TEXT_CONFIRM_A : TEXT_CONFIRM_B, TEXT_PARAM_SEG1,
                         TextEncodeTo(&nested, tournament->name), TEXT_PARAM_END);
        DlgMsgCreate create = {text.Ptr()};
        const uint32_t box =
            FrameCreate(m_frameId, CONFIRM_STYLE, PT_BATTLE_GUIDE_CHILD_CONFIRM, UiCtlMsgBoxProc, &create, nullptr);
        FramePushClass(box, UiCtlDlgProc, 0);
        // OnBattlesChanged and OnConfirmed read the tournament back from here. The id still fits
        // if the battle moves to another slot.
        FrameSetUserData(box, tournament->id);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_6, const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM_YES)), nullptr);
        FrameSendMessage(box, DLGMSG_MSG_SET_BUTTON_4, const_cast<wchar_t*>(TextEncode(TEXT_CONFIRM_NO)), nullptr);
    }

    void OnConfirmed(uint32_t box) const {
        const uint32_t tournament = uint32_t(FrameGetUserData(box));
        // The question may have been open for a while, and battles can go without a message. On
        // failure the guide stays open for another choice.
        if (!FindTournament(tournament)) {
            LogMsg(2, "PtBattleGuide: tournament %u is no longer offered; nothing entered", tournament);
            return;
        }
        PartyCliBattleJoinByTournament(tournament);
        FrameDestroy(m_frameId);
    }

    void ShowTournament() const {
        const PartyCliBattle* battle = Selected();
        if (!battle)
            return;
        uint32_t tournament = battle->tournament;
        FrameBroadcast(UI_MSG_AUTO_TOURN_SHOW, &tournament, 0);
    }

    void StoreName() const {
        const uint32_t name = Child(PT_BATTLE_GUIDE_CHILD_NAME);
        TArray<wchar_t>* stored = RememberedName();
        // One more for the terminator: "Raiders" has 7 characters and takes 8. An empty field
        // stores a count of 1, the terminator alone.
        const uint32_t size = CtlEditGetTextLength(name) + 1;
        stored->SetCount(size);
        ASSERT_MSG(stored->Ptr(), "nameStorage->Ptr()");
        CtlEditGetText(name, stored->Ptr(), size);
    }

    void StoreKind() const {
        const PartyCliBattle* battle = Selected();
        GmContextGet()->battleKind = battle ? battle->type : GM_BATTLE_KIND_NONE;
    }

    void OnListNotify(const FrameNotifyRecord& note) const {
        switch (note.notifyId) {
        case FRAME_NOTIFY_DESTROYING: StoreKind(); return;
        case CTL_FRAMELIST_NOTIFY_ITEM:
            // The list wraps what an entry notifies: value points at the entry's own record, whose
            // id tells a double click from other notices.
            if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId ==
                PT_BATTLE_ENTRY_NOTIFY_DOUBLE_CLICK)
                PressEnter();
            return;
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
        case CTL_FRAMELIST_NOTIFY_SELECTED: Update(); return;
        default: return;
        }
    }

    void OnNameNotify(const FrameNotifyRecord& note) const {
        switch (note.notifyId) {
        case FRAME_NOTIFY_DESTROYING: StoreName(); return;
        case CTLEDIT_NOTIFY_CHANGED: UpdateEnter(); return;
        case CTLEDIT_NOTIFY_ENTER: PressEnter(); return;
        default: return;
        }
    }

    void OnNotify(const FrameNotifyRecord& note) const {
        // While the guide goes its children go one by one: the choices are kept, nothing updated.
        if (FrameIsDestroying(m_frameId)) {
            // Each choice is stored on the notice of the child that holds it, while that child can
            // still be read, so the order in which the children go does not matter.
            if (note.notifyId == FRAME_NOTIFY_DESTROYING && note.childCode == PT_BATTLE_GUIDE_CHILD_NAME)
                StoreName();
            if (note.notifyId == FRAME_NOTIFY_DESTROYING && note.childCode == PT_BATTLE_GUIDE_CHILD_LIST)
                StoreKind();
            return;
        }
        const bool click = note.notifyId == CTLBTN_NOTIFY_CLICK;
        switch (note.childCode) {
        case PT_BATTLE_GUIDE_CHILD_ENTER:
            if (click)
                Enter();
            return;
        case PT_BATTLE_GUIDE_CHILD_CANCEL:
            if (click) {
                PartyCliBattleListClose();
                FrameDestroy(m_frameId);
            }
            return;
        case PT_BATTLE_GUIDE_CHILD_INFO:
            if (click)
                ShowTournament();
            return;
        case PT_BATTLE_GUIDE_CHILD_CONFIRM:
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
                OnConfirmed(note.childId);
            return;
        case PT_BATTLE_GUIDE_CHILD_NAME: OnNameNotify(note); return;
        case PT_BATTLE_GUIDE_CHILD_LIST: OnListNotify(note); return;
        default: return;
        }
    }

    // The buttons from the right along the bottom; above them, while shown, the name row; the list
    // in the rest.
    void Place(float width, float height) const {
        // Y counts upward from the bottom edge, so the button row sits at 0. With a width of 500
        // and buttons of 100, cancel starts at 400, enter at 300 and information at 200; a hidden
        // one is skipped and leaves no gap.
        float right = width, row = 0;
        for (uint32_t code : {PT_BATTLE_GUIDE_CHILD_CANCEL, PT_BATTLE_GUIDE_CHILD_ENTER, PT_BATTLE_GUIDE_CHILD_INFO}) {
            const uint32_t button = Child(code);
            if (!FrameIsShown(button))
                continue;
            Vec2 size = {0, 0};
            FrameMeasure(&size, button, Vec2{width, 0});
            right -= size.x;
            FrameSetRect(button, Vec2{right, 0}, size);
            row = size.y > row ? size.y : row;
        }
        float bottom = row;
        const uint32_t name = Child(PT_BATTLE_GUIDE_CHILD_NAME);
        // UpdateName shows and hides label and field together, so testing the field is enough.
        if (FrameIsShown(name)) {
            const uint32_t label = Child(PT_BATTLE_GUIDE_CHILD_LABEL);
            Vec2 labelSize = {0, 0}, nameSize = {0, 0};
            FrameMeasure(&labelSize, label, Vec2{width, 0});
            const float nameLeft = labelSize.x + NAME_LABEL_GAP;
            // A label wider than the guide leaves the field no width instead of a negative one. In
            // a width of 500, a label of 60 puts the field at 65 and leaves it 435.
            const float nameWidth = width > nameLeft ? width - nameLeft : 0;
            FrameMeasure(&nameSize, name, Vec2{nameWidth, 0});
            const float nameRow = labelSize.y > nameSize.y ? labelSize.y : nameSize.y;
            bottom += NAME_ROW_GAP;
            FrameSetRect(label, Vec2{0, bottom}, Vec2{labelSize.x, nameRow});
            FrameSetRect(name, Vec2{nameLeft, bottom}, Vec2{nameWidth, nameRow});
            bottom += nameRow;
        }
        // With a button row of 24 and a name row of 20 the list starts at 24 + 3 + 20 = 47; it
        // gets the remaining height, or 0 where the rows take it up.
        FrameSetRect(Child(PT_BATTLE_GUIDE_CHILD_LIST), Vec2{0, bottom},
                     Vec2{width, height > bottom ? height - bottom : 0});
    }

    uint32_t m_mapType = 0;
};

}  // namespace ptbattleguide

uint32_t PtBattleGuideProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Answered ahead of the instance, so the battle list is closed even where the guide created no
    // children. A result pointer must be given but is not written.
    if (hdr->msgId == FRAME_MSG_CLOSE_QUERY) {
        // The guide never keeps itself open; closing it ends the party's wait for a battle.
        ASSERT_MSG(result, "breakClose");
        PartyCliBattleListClose();
        return 0;
    }
    return CtlInstanceProc<ptbattleguide::BattleGuide>(hdr, data, result);
}
