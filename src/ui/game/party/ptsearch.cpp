/*
 * Runs the party search window: three pages listing parties, heroes and henchmen, a row of buttons
 * acting on the selected entry, and the controls for posting the own search. The pages report
 * their selections, which are kept by page in m_selection, and RefreshButtons works out from the
 * active page's selection and the party client's state which buttons show and work. Clicks send
 * requests to the client modules; the window then redraws when the resulting UI messages arrive.
 * SelectList is the one place where the active page changes, so that the remembered tab, buttons
 * and status line stay in step.
 */
#include "ui/game/party/ptsearch.h"

#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptsearchpages.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t SEARCH_CHILD_ACCEPT = 0;
const uint32_t SEARCH_CHILD_ADD_HERO = 1;
const uint32_t SEARCH_CHILD_ADD_HENCHMAN = 2;
const uint32_t SEARCH_CHILD_DECLINE = 3;
const uint32_t SEARCH_CHILD_CLOSE = 4;
const uint32_t SEARCH_CHILD_REQUEST = 5;
const uint32_t SEARCH_CHILD_REMOVE = 6;
const uint32_t SEARCH_CHILD_CANCEL = 7;
const uint32_t SEARCH_CHILD_WHISPER = 8;
const uint32_t SEARCH_CHILD_VOTE = 9;
const uint32_t SEARCH_CHILD_ALL_LANGUAGES = 10;
const uint32_t SEARCH_CHILD_POST = 11;
const uint32_t SEARCH_CHILD_DESCRIPTION = 12;
const uint32_t SEARCH_CHILD_PAGES = 13;
const uint32_t SEARCH_CHILD_STATUS = 14;
// Codes 0 to 9 are the push buttons. They index SEARCH_CAPTIONS and the ButtonState arrays
// directly, and OnChildNotify passes clicks from codes below this value to OnClick, so the button
// codes must stay one unbroken run from 0.
const uint32_t SEARCH_BUTTONS = 10;

const uint32_t SEARCH_BUTTON_STYLE = 0x20100;
const uint32_t SEARCH_CHECK_STYLE = 0x8100;
const uint32_t SEARCH_PANEL_STYLE = 0x100;
// Ordered by child code: Close has code 4 and so takes the fifth entry, 40.
const uint32_t SEARCH_CAPTIONS[SEARCH_BUTTONS] = {1219, 57768, 57765, 1220, 40, 1210, 1209, 1211, 39926, 77606};
const uint32_t TEXT_ALL_LANGUAGES = 57829;
const uint32_t TEXT_POST = 53637;
const uint32_t PAGE_CAPTIONS[PT_SEARCH_LISTS] = {52140, 52139, 52138};
// Buttons by their row: from the left edge, then from the right edge inward.
const uint32_t LEFT_BUTTONS[] = {SEARCH_CHILD_WHISPER, SEARCH_CHILD_VOTE};
// Close sits at the right edge and the others follow to its left. Hidden buttons leave no gap, so
// the order matters just among those shown together.
const uint32_t RIGHT_BUTTONS[] = {SEARCH_CHILD_CLOSE,   SEARCH_CHILD_REMOVE, SEARCH_CHILD_ADD_HENCHMAN,
                                  SEARCH_CHILD_ADD_HERO, SEARCH_CHILD_REQUEST, SEARCH_CHILD_CANCEL,
                                  SEARCH_CHILD_DECLINE,  SEARCH_CHILD_ACCEPT};

const uint32_t TEXT_STATUS_HEROES = 57769;
const uint32_t TEXT_STATUS_HENCHMEN_LEADER = 57766;
const uint32_t TEXT_STATUS_HENCHMEN = 57767;
const uint32_t TEXT_STATUS_PARTIES_LEADER = 52135;
const uint32_t TEXT_STATUS_POSTED = 57317;
const uint32_t TEXT_STATUS_POSTED_EMPTY = 57764;
const uint32_t TEXT_STATUS_NOT_POSTED = 57318;

const float DESCRIPTION_MAX_WIDTH = 400;
// The party notices after which the server's view of the own entry wins.
const uint32_t NOTICE_SEARCH_REFUSED = 62;
const uint32_t NOTICE_SEARCH_ENDED = 72;

const uint32_t UI_MSG_VOTE_OPEN = 0x1000006D;
// Each of these has a case in OnUiMessage. The party change messages are registered separately
// through PtRegisterPartyMsgs and handled after that switch.
const uint32_t SEARCH_MESSAGES[] = {
    UI_MSG_HENCHMAN_ADDED,   UI_MSG_HENCHMAN_REMOVED, UI_MSG_HERO_ADDED,         UI_MSG_PARTY_REFUSED,
    UI_MSG_PARTY_OWN_CHANGED,        UI_MSG_PARTY_LEADER_CHANGED, UI_MSG_PARTY_SEARCH_OWN_SET,     UI_MSG_PARTY_SEARCH_CHANGED,
    UI_MSG_PARTY_SEARCH_REQUEST_IN,    UI_MSG_PARTY_SEARCH_REQUEST_GONE, UI_MSG_PARTY_SEARCH_REQUEST_OUT, PREF_MSG_FLAG_CHANGED,
    UI_MSG_PARTY_SEARCH_QUERY_OPEN,
};

// The vote dialog's request for a player by name.
struct VoteOpen {
    uint32_t kind;
    const wchar_t* name;
};

// What a button shows.
struct ButtonState {
    // A zeroed state means hidden and disabled, so the code that fills the states names just the
    // buttons that apply.
    bool shown;
    bool enabled;
};

// Whether the current map lets parties find each other.
bool MapAllowsParties() {
    // A party size or player limit of exactly 1 leaves no room for anyone else; a value of 0
    // passes both tests. The answer decides whether the party page is enabled and whether the post
    // check box can appear.
    return !PtIsMapType(4) && PtGetMissionPartySize() != 1 && PtGetMissionPlayerLimit() != 1;
}

bool HeroesOffered() {
    // Two separate reasons to say no: the map forbids heroes, or the pool holds none.
    return !(PtGetMapFlags() & PT_MAP_FLAG_NO_HEROES) && CharCliHeroGetPoolCount() != 0;
}

bool HenchmenOffered() {
    // A fresh index on each call makes this a test for a first entry, with no enumeration state
    // left behind.
    uint32_t index = 0;
    return CharCliIdListEnum(&index) != 0;
}

class PtSearch : public CtlInstance {
public:
    void OnCreate(void*) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Pages() const { return Child(SEARCH_CHILD_PAGES); }
    // Works for a disabled page as well, since OnCreate adds the three pages whatever the map
    // offers. Before they are added it trips the assertion.
    uint32_t PageFrame(uint32_t list) const {
        uint32_t frame = CtlPageGetPageFrame(Pages(), list);
        ASSERT_MSG(frame, "listFrame");
        return frame;
    }
    uint32_t Selection(uint32_t list) const { return m_selection[list]; }
    bool Shown(uint32_t code) const { return FrameIsShown(Child(code)); }

    void CreateButton(uint32_t code, uint32_t style, uint32_t caption) const;
    uint32_t NextEnabledPage(uint32_t start) const;
    void SelectList(uint32_t list);
    void SwitchFromDisabled(uint32_t list, bool enabled);
    void RefreshButtons();
    void RefreshPartyButtons(ButtonState (&states)[SEARCH_BUTTONS]) const;
    void RefreshStatus();
    const wchar_t* StatusText() const;
    void RefreshPartySize() const;
    void RefreshLanguageFilter() const;
    void PostOwn(uint32_t target) const;
    void Press(uint32_t code) const;
    void OnClick(uint32_t code);
    void OnChildNotify(const FrameNotifyRecord& note);
    void OnUiMessage(uint32_t msgId, void* data);
    float Place(float width, float height, bool place) const;

    // The selected id of each page, 0 for none, kept while another page is active.
    uint32_t m_selection[PT_SEARCH_LISTS] = {};
    uint32_t m_activeList = PT_SEARCH_LIST_PARTIES;
};

void PtSearch::CreateButton(uint32_t code, uint32_t style, uint32_t caption) const {
    uint32_t button = FrameCreate(m_frameId, style, code, UiCtlBtnProc, nullptr, nullptr);
    FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    CtlBtnSetCodedText(button, TextEncode(caption));
}

void PtSearch::OnCreate(void*) {
    // Read up front, because SelectList writes the page actually shown back to partySearchTab.
    uint32_t start = GmContextGet()->partySearchTab;
    ASSERT_MSG(start < PT_SEARCH_LISTS, "partySearchTab < LISTS");
    uint32_t status = FrameCreate(m_frameId, SEARCH_PANEL_STYLE, SEARCH_CHILD_STATUS, CtlTextProc, nullptr, nullptr);
    CtlTextSetCodedText(status, TextEncode(TEXT_STATUS_PARTIES_LEADER));
    CreateButton(SEARCH_CHILD_ALL_LANGUAGES, SEARCH_CHECK_STYLE, TEXT_ALL_LANGUAGES);
    CreateButton(SEARCH_CHILD_POST, SEARCH_CHECK_STYLE, TEXT_POST);
    FrameCreate(m_frameId, SEARCH_PANEL_STYLE, SEARCH_CHILD_DESCRIPTION, PtSearchDescriptionProc, nullptr, nullptr);
    // The order of this list has no bearing on the captions, which are looked up by code.
    for (uint32_t code : {SEARCH_CHILD_ACCEPT, SEARCH_CHILD_ADD_HENCHMAN, SEARCH_CHILD_ADD_HERO, SEARCH_CHILD_DECLINE,
                          SEARCH_CHILD_CLOSE, SEARCH_CHILD_REQUEST, SEARCH_CHILD_REMOVE, SEARCH_CHILD_CANCEL,
                          SEARCH_CHILD_WHISPER, SEARCH_CHILD_VOTE})
        CreateButton(code, SEARCH_BUTTON_STYLE, SEARCH_CAPTIONS[code]);
    uint32_t pages = FrameCreate(m_frameId, 0, SEARCH_CHILD_PAGES, UiCtlPagesProc, nullptr, nullptr);
    bool parties = MapAllowsParties();
    // On a map without parties the page is still added, with a default proc in place of the list,
    // so that the page codes stay 0 to 2 and PageFrame finds a frame for each. The page is then
    // disabled below.
    const FrameProc procs[PT_SEARCH_LISTS] = {parties ? PtSearchPartyListProc : CtlDefProc, PtSearchHeroListProc,
                                              PtSearchHenchmanListProc};
    for (uint32_t list = 0; list < PT_SEARCH_LISTS; ++list)
        CtlPageAddPage(pages, CtlPageAdd{TextEncode(PAGE_CAPTIONS[list]), 0, list, procs[list], nullptr});
    CtlPageEnablePage(pages, PT_SEARCH_LIST_PARTIES, parties);
    CtlPageEnablePage(pages, PT_SEARCH_LIST_HEROES, HeroesOffered());
    CtlPageEnablePage(pages, PT_SEARCH_LIST_HENCHMEN, HenchmenOffered());
    // The remembered page may be disabled on this map, in which case the window opens on the next
    // enabled one. If none is enabled, the remembered page is shown all the same.
    uint32_t list = NextEnabledPage(start);
    CtlPageShowPage(pages, list);
    // The first run of RefreshButtons and RefreshStatus happens in here and reaches for the
    // buttons, check boxes, description and status line, so it has to follow their creation.
    SelectList(list);
    RefreshPartySize();
    RefreshLanguageFilter();
    PtRegisterPartyMsgs(m_frameId);
    for (uint32_t msgId : SEARCH_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
    FrameBroadcast(UI_MSG_PARTY_SEARCH_OPENED, nullptr, 0);
}

// From `start` on, the first enabled page, 2 followed by 0; `start` itself when none is.
uint32_t PtSearch::NextEnabledPage(uint32_t start) const {
    // Three steps try each page once, the start page first. With start 2 and only page 0 enabled,
    // step 0 tries 2 and step 1 tries (2 + 1) % 3 = 0.
    for (uint32_t step = 0; step < PT_SEARCH_LISTS; ++step) {
        uint32_t list = (start + step) % PT_SEARCH_LISTS;
        if (CtlPageIsPageEnabled(Pages(), list))
            return list;
    }
    return start;
}

void PtSearch::SelectList(uint32_t list) {
    ASSERT_MSG(list < PT_SEARCH_LISTS, "list < arrsize(m_selection)");
    // The selection is fetched first because RefreshButtons decides from m_selection of the active
    // page.
    FrameSendMessage(PageFrame(list), PT_SEARCH_PAGE_MSG_GET_SELECTION, &m_selection[list], nullptr);
    GmContextGet()->partySearchTab = list;
    m_activeList = list;
    RefreshButtons();
    RefreshStatus();
}

// Enables or disables a page; the window leaves it for the next enabled one when it was active.
void PtSearch::SwitchFromDisabled(uint32_t list, bool enabled) {
    // The page has to be disabled before NextEnabledPage starts its search from it, or that search
    // would stop at the same page again.
    CtlPageEnablePage(Pages(), list, enabled);
    if (enabled || m_activeList != list)
        return;
    uint32_t next = NextEnabledPage(list);
    CtlPageShowPage(Pages(), next);
    SelectList(next);
}

// Starts from a set in which everything is hidden and fills in what the active page allows, so a
// button of the page just left cannot stay behind. Without a selected entry the set stays empty
// and only Close remains.
void PtSearch::RefreshButtons() {
    ButtonState states[SEARCH_BUTTONS] = {};
    uint32_t selected = Selection(m_activeList);
    switch (m_activeList) {
    case PT_SEARCH_LIST_HEROES: {
        const CharCliHeroData* hero = selected ? CharCliHeroGetData(selected) : nullptr;
        if (!hero)
            break;
        // The party takes only heroes below CHAR_HEROES.
        states[SEARCH_CHILD_ADD_HERO] = {true, !hero->agentId && hero->hero < CHAR_HEROES};
        // Both buttons show for a known hero, and agentId decides which one works: 0 leaves Remove
        // disabled, any other value enables it and disables Add. With agentId 0 and a number of
        // CHAR_HEROES or above, neither works.
        states[SEARCH_CHILD_REMOVE] = {true, hero->agentId != 0};
        break;
    }
    case PT_SEARCH_LIST_HENCHMEN: {
        if (!PartyCliIsLeader() || !selected)
            break;
        // The selected id is the henchman's agent; finding it in the own party, party 0, switches
        // the working button from Add to Remove.
        bool inParty = PartyCliPartyFindHenchman(0, selected, nullptr) != 0;
        states[SEARCH_CHILD_ADD_HENCHMAN] = {true, !inParty};
        states[SEARCH_CHILD_REMOVE] = {true, inParty};
        break;
    }
    case PT_SEARCH_LIST_PARTIES: RefreshPartyButtons(states); break;
    default: ASSERT_FAIL("No valid case for switch variable 'm_activeList'"); break;
    }
    for (uint32_t code = 0; code < SEARCH_BUTTONS; ++code) {
        // Close has no state of its own, and applying the zeroed one would hide it.
        if (code == SEARCH_CHILD_CLOSE)
            continue;
        FrameShow(Child(code), states[code].shown);
        FrameEnable(Child(code), states[code].enabled);
    }
    FrameInvalidateLayout(m_frameId);
}

// Whisper and vote are offered to any member, while the remaining buttons act for the whole party
// and appear for its leader alone. Which of those show depends on the requests open between the
// own party and the selected entry.
void PtSearch::RefreshPartyButtons(ButtonState (&states)[SEARCH_BUTTONS]) const {
    uint32_t searchId = Selection(PT_SEARCH_LIST_PARTIES);
    const PartyCliSearchEntry* entry = searchId ? PartyCliSearchGetEntry(searchId) : nullptr;
    if (!entry)
        return;
    bool own = searchId == PartyCliSearchGetOwnId();
    states[SEARCH_CHILD_WHISPER] = {true, true};
    states[SEARCH_CHILD_VOTE] = {!own, int32_t(entry->district) == MissionCliGetDistrict()};
    if (!PartyCliIsLeader())
        return;
    if (own) {
        // On the own entry the leader would be whispering to himself. Other members keep the
        // button, because for them the entry names someone else.
        states[SEARCH_CHILD_WHISPER].enabled = false;
        return;
    }
    bool incoming = PartyCliSearchHasIncoming(searchId) != 0;
    bool outgoing = PartyCliSearchHasOutgoing(searchId) != 0;
    // Added in 64 bits so that the sum cannot wrap. Where 8 are allowed, an own party of 3 fits an
    // entry of 5; 4 and 5 make 9, and Accept or Request then shows but stays disabled.
    bool fits = uint64_t(PtGetPartySize(0)) + entry->partySize <= PtGetMissionPartySize();
    // Requests open in both directions at once leave just whisper and vote.
    if (incoming && outgoing)
        return;
    if (outgoing) {
        states[SEARCH_CHILD_CANCEL] = {true, true};
    } else if (incoming) {
        states[SEARCH_CHILD_ACCEPT] = {true, fits};
        states[SEARCH_CHILD_DECLINE] = {true, true};
    } else {
        states[SEARCH_CHILD_REQUEST] = {true, fits};
    }
}

void PtSearch::RefreshStatus() {
    bool post = MapAllowsParties() && PartyCliIsLeader();
    uint32_t check = Child(SEARCH_CHILD_POST);
    // The box shows whether a search is posted as far as the party client knows, whatever was
    // clicked last.
    CtlBtnSetChecked(check, PartyCliSearchGetOwnId() != 0);
    FrameShow(check, post);
    uint32_t description = Child(SEARCH_CHILD_DESCRIPTION);
    // Has to be worked out before FrameShow below changes what FrameIsShown answers. It is true
    // only on the step from hidden to shown, so the panel can tell that step from a plain refresh.
    bool appearing = post && !FrameIsShown(description);
    FrameSendMessage(description, PT_SEARCH_DESCRIPTION_MSG_RESET, reinterpret_cast<void*>(uintptr_t(appearing)), nullptr);
    FrameShow(description, post);
    CtlTextSetCodedText(Child(SEARCH_CHILD_STATUS), StatusText());
    FrameInvalidateLayout(m_frameId);
}

// Text `textId` with the own party's leader as its parameter; without a known leader, the text
// alone.
const wchar_t* WithLeaderName(uint32_t textId) {
    const wchar_t* name = PtGetPartyLeaderName(0);
    return name && name[0] ? TextEncodeArgs(textId, TEXT_PARAM_SEG1, name, TEXT_PARAM_END) : TextEncode(textId);
}

// The parties page is handled after the switch. There a leader gets a fixed text, while other
// members read the posted search or learn that there is none.
const wchar_t* PtSearch::StatusText() const {
    bool leader = PartyCliIsLeader() != 0;
    switch (m_activeList) {
    case PT_SEARCH_LIST_HEROES: return TextEncode(TEXT_STATUS_HEROES);
    case PT_SEARCH_LIST_HENCHMEN:
        return leader ? TextEncode(TEXT_STATUS_HENCHMEN_LEADER) : WithLeaderName(TEXT_STATUS_HENCHMEN);
    default: break;
    }
    if (leader)
        return TextEncode(TEXT_STATUS_PARTIES_LEADER);
    // With no own search the lookup gives null and the text below is used. Both posted texts
    // receive the leader's name and the description; an empty description just picks the other
    // text id.
    if (const PartyCliSearchEntry* own = PartyCliSearchGetEntry(PartyCliSearchGetOwnId()))
        return TextEncodeArgs(own->description[0] ? TEXT_STATUS_POSTED : TEXT_STATUS_POSTED_EMPTY, TEXT_PARAM_STR1,
                              own->leaderName, TEXT_PARAM_STR2, own->description, TEXT_PARAM_END);
    return WithLeaderName(TEXT_STATUS_NOT_POSTED);
}

void PtSearch::RefreshPartySize() const {
    uint32_t size = PtGetPartySize(0);
    // The pages out of view get the size too, so that switching to one needs no extra refresh.
    for (uint32_t list : {PT_SEARCH_LIST_PARTIES, PT_SEARCH_LIST_HENCHMEN, PT_SEARCH_LIST_HEROES})
        FrameSendMessage(PageFrame(list), PT_SEARCH_PAGE_MSG_PARTY_SIZE, reinterpret_cast<void*>(uintptr_t(size)), nullptr);
}

// The preference is the single source for this filter. A click on the check box does no more than
// write it, and PREF_MSG_FLAG_CHANGED leads here to set the box and refilter the party page.
void PtSearch::RefreshLanguageFilter() const {
    uint32_t check = Child(SEARCH_CHILD_ALL_LANGUAGES);
    FrameShow(check, PtIsTerritoryTwo());
    CtlBtnSetChecked(check, PrefGetFlag(PT_PREF_FLAG_ALL_LANGUAGES) != 0);
    FrameSendMessage(PageFrame(PT_SEARCH_LIST_PARTIES), PT_SEARCH_PAGE_MSG_REFILTER, nullptr, nullptr);
    FrameInvalidateLayout(m_frameId);
}

// Posts the own search with the panel's text and type, or changes only what differs from the
// posted one.
void PtSearch::PostOwn(uint32_t target) const {
    uint32_t panel = Child(SEARCH_CHILD_DESCRIPTION);
    wchar_t description[PARTY_SEARCH_TEXT_CHARS] = {};
    // The data argument carries the buffer's size in characters, and the result argument is the
    // buffer itself.
    FrameSendMessage(panel, PT_SEARCH_DESCRIPTION_MSG_GET_TEXT, reinterpret_cast<void*>(uintptr_t(PARTY_SEARCH_TEXT_CHARS)),
                     description);
    uint32_t type = PT_SEARCH_TYPES;
    FrameSendMessage(panel, PT_SEARCH_DESCRIPTION_MSG_GET_TYPE, nullptr, &type);
    if (const PartyCliSearchEntry* own = PartyCliSearchGetEntry(PartyCliSearchGetOwnId())) {
        // With a search posted and the text unchanged, a new type is sent on its own, and an
        // unchanged type sends nothing. A changed text falls through to a full post, which carries
        // the type as well.
        if (std::wcsncmp(own->description, description, PARTY_SEARCH_TEXT_CHARS) == 0) {
            if (own->type != type)
                PartyCliSearchSetOwnType(type);
            return;
        }
    }
    // The target is 0 for a post addressed to nobody in particular; the Request button passes the
    // id of the selected entry.
    PartyCliSearchSetOwn(type, description, target);
}

// Presses a button the way the player would: only while it is shown and enabled.
void PtSearch::Press(uint32_t code) const {
    uint32_t button = Child(code);
    if (FrameIsShown(button) && FrameIsEnabled(button))
        CtlBtnPress(button);
}

void PtSearch::OnClick(uint32_t code) {
    // Used by whisper and vote, which do nothing when the selected entry cannot be found any more.
    const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(Selection(PT_SEARCH_LIST_PARTIES));
    switch (code) {
    case SEARCH_CHILD_ACCEPT:
    case SEARCH_CHILD_DECLINE:
    case SEARCH_CHILD_CANCEL:
        // RefreshPartyButtons offers these three only on the party page with an entry selected, so
        // the assertions check that the buttons have kept up with the selection.
        ASSERT_MSG(m_activeList == PT_SEARCH_LIST_PARTIES, "m_activeList == LIST_PARTIES");
        ASSERT_MSG(Selection(PT_SEARCH_LIST_PARTIES), "searchId");
        // Decline and cancel share one action. Which of the two buttons is shown follows from the
        // direction of the open request.
        code == SEARCH_CHILD_ACCEPT ? PartyCliSearchPrimaryAction(Selection(PT_SEARCH_LIST_PARTIES))
                                    : PartyCliSearchSecondaryAction(Selection(PT_SEARCH_LIST_PARTIES));
        break;
    case SEARCH_CHILD_ADD_HERO:
        ASSERT_MSG(m_activeList == PT_SEARCH_LIST_HEROES, "m_activeList == LIST_HEROES");
        ASSERT_MSG(Selection(PT_SEARCH_LIST_HEROES), "hero");
        CharCliHeroAdd(Selection(PT_SEARCH_LIST_HEROES));
        break;
    case SEARCH_CHILD_ADD_HENCHMAN:
        ASSERT_MSG(m_activeList == PT_SEARCH_LIST_HENCHMEN, "m_activeList == LIST_HENCHMEN");
        ASSERT_MSG(Selection(PT_SEARCH_LIST_HENCHMEN), "agentId");
        PartyCliInviteHenchman(Selection(PT_SEARCH_LIST_HENCHMEN));
        break;
    case SEARCH_CHILD_CLOSE: FrameClose(m_frameId); break;
    case SEARCH_CHILD_REQUEST:
        ASSERT_MSG(m_activeList == PT_SEARCH_LIST_PARTIES && Selection(PT_SEARCH_LIST_PARTIES), "selectionId");
        // With an own search posted, the primary action on the entry is enough. Without one, the
        // request goes out as a new post that has the selected entry as its target.
        if (PartyCliSearchGetOwnId())
            PartyCliSearchPrimaryAction(Selection(PT_SEARCH_LIST_PARTIES));
        else
            PostOwn(Selection(PT_SEARCH_LIST_PARTIES));
        break;
    case SEARCH_CHILD_REMOVE:
        // Remove is shared by the hero and henchman pages, and the active page decides whose id
        // this is.
        ASSERT_MSG(Selection(m_activeList), "selectionId");
        if (m_activeList == PT_SEARCH_LIST_HEROES)
            CharCliHeroRemove(Selection(m_activeList));
        else if (m_activeList == PT_SEARCH_LIST_HENCHMEN)
            PartyCliKickHenchman(Selection(m_activeList));
        break;
    case SEARCH_CHILD_WHISPER:
        if (entry)
            FrameBroadcast(UI_MSG_START_WHISPER, const_cast<wchar_t*>(entry->leaderName), 0);
        break;
    case SEARCH_CHILD_VOTE:
        if (entry) {
            // A local whose address goes into the broadcast, so a receiver has to use it before it
            // returns.
            VoteOpen vote = {0, entry->leaderName};
            FrameBroadcast(UI_MSG_VOTE_OPEN, &vote, 0);
        }
        break;
    default: break;
    }
}

void PtSearch::OnChildNotify(const FrameNotifyRecord& note) {
    uint32_t code = note.childCode;
    // Buttons end here even when the notification is not a click, so the switch below deals only
    // with the check boxes, the description and the pages.
    if (code < SEARCH_BUTTONS) {
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            OnClick(code);
        return;
    }
    switch (code) {
    case SEARCH_CHILD_ALL_LANGUAGES:
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED || note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            PrefSetFlag(PT_PREF_FLAG_ALL_LANGUAGES, note.notifyId == CTLBTN_NOTIFY_CHECKED);
        break;
    case SEARCH_CHILD_POST:
        // Ticking posts a search without a target. The description panel supplies the text, which
        // may be empty.
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
            PostOwn(0);
        else if (note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            PartyCliSearchLeaderAction();
        break;
    case SEARCH_CHILD_DESCRIPTION:
        if (note.notifyId == PT_SEARCH_DESCRIPTION_NOTIFY_COMMIT) {
            // Committing the text posts the search without a click on the check box, so the box is
            // ticked to match.
            CtlBtnSetChecked(Child(SEARCH_CHILD_POST), true);
            PostOwn(0);
        } else if (note.notifyId == PT_SEARCH_DESCRIPTION_NOTIFY_TYPE) {
            uint32_t length = 0;
            FrameSendMessage(note.childId, PT_SEARCH_DESCRIPTION_MSG_GET_LENGTH, nullptr, &length);
            // Choosing a type is not enough to post a search. It is sent once a search is posted
            // already or there is some text to go with it.
            if (PartyCliSearchGetOwnId() || length)
                PostOwn(0);
        }
        break;
    case SEARCH_CHILD_PAGES:
        if (note.notifyId == CTL_PAGE_NOTIFY_CHANGED) {
            if (note.value < PT_SEARCH_LISTS)
                SelectList(uint32_t(note.value));
        } else if (note.notifyId == CTL_PAGE_NOTIFY_PAGE && note.value) {
            // The page control wraps what a page sent: code names the page, and notifyId and value
            // are that page's own.
            const auto& page = *reinterpret_cast<const CtlPageNotify*>(note.value);
            ASSERT_MSG(page.code < PT_SEARCH_LISTS, "list < arrsize(m_selection)");
            if (page.notifyId == PT_SEARCH_PAGE_NOTIFY_ACTIVATE && page.code == m_activeList) {
                // Each row holds a page's first and second choice. For a party that has sent a
                // request, RefreshPartyButtons hides Request and shows Accept, so activating that
                // entry accepts it.
                const uint32_t order[PT_SEARCH_LISTS][2] = {{SEARCH_CHILD_REQUEST, SEARCH_CHILD_ACCEPT},
                                                            {SEARCH_CHILD_ADD_HERO, SEARCH_CHILD_REMOVE},
                                                            {SEARCH_CHILD_ADD_HENCHMAN, SEARCH_CHILD_REMOVE}};
                uint32_t first = order[page.code][0];
                // Press checks the chosen button once more, so nothing happens when the second
                // choice is not available either.
                Press(Shown(first) && FrameIsEnabled(Child(first)) ? first : order[page.code][1]);
            } else if (page.notifyId == PT_SEARCH_PAGE_NOTIFY_SELECTION && m_selection[page.code] != page.value) {
                // Stored for a page out of view as well, but the buttons belong to the active page
                // and are refreshed for that one alone.
                m_selection[page.code] = uint32_t(page.value);
                if (page.code == m_activeList)
                    RefreshButtons();
            }
        }
        break;
    default: break;
    }
}

void PtSearch::OnUiMessage(uint32_t msgId, void* data) {
    switch (msgId) {
    case UI_MSG_HENCHMAN_ADDED:
    case UI_MSG_HENCHMAN_REMOVED: SwitchFromDisabled(PT_SEARCH_LIST_HENCHMEN, HenchmenOffered()); return;
    case UI_MSG_HERO_ADDED: SwitchFromDisabled(PT_SEARCH_LIST_HEROES, HeroesOffered()); return;
    case UI_MSG_PARTY_REFUSED: {
        uint32_t code = static_cast<const PartyCliUiText*>(data)->code;
        // Other notices say nothing about the own search and must leave the check box and the text
        // being written alone.
        if (code != NOTICE_SEARCH_REFUSED && code != NOTICE_SEARCH_ENDED)
            return;
        CtlBtnSetChecked(Child(SEARCH_CHILD_POST), PartyCliSearchGetOwnId() != 0);
        FrameSendMessage(Child(SEARCH_CHILD_DESCRIPTION), PT_SEARCH_DESCRIPTION_MSG_RESET, nullptr, nullptr);
        return;
    }
    case UI_MSG_PARTY_OWN_CHANGED: RefreshButtons(); return;
    case UI_MSG_PARTY_LEADER_CHANGED:
    case UI_MSG_PARTY_SEARCH_OWN_SET:
        RefreshButtons();
        RefreshStatus();
        return;
    case UI_MSG_PARTY_SEARCH_CHANGED: {
        // The data is a pointer to the entry pointer, and the entry pointer itself may be null.
        const auto* entry = *static_cast<const PartyCliSearchEntry* const*>(data);
        if (!entry)
            return;
        // The tests are independent: the changed entry can be both the selected one and the own
        // one, and then the buttons and the status line both need a refresh.
        if (m_activeList == PT_SEARCH_LIST_PARTIES && entry->searchId == Selection(PT_SEARCH_LIST_PARTIES))
            RefreshButtons();
        if (entry->searchId == PartyCliSearchGetOwnId())
            RefreshStatus();
        return;
    }
    case UI_MSG_PARTY_SEARCH_REQUEST_IN:
    case UI_MSG_PARTY_SEARCH_REQUEST_GONE:
    case UI_MSG_PARTY_SEARCH_REQUEST_OUT:
        // The first word is the search id the request concerns. Only the selected entry has its
        // requests reflected in the buttons, so others are passed over.
        if (m_activeList == PT_SEARCH_LIST_PARTIES && *static_cast<const uint32_t*>(data) == Selection(m_activeList))
            RefreshButtons();
        return;
    case PREF_MSG_FLAG_CHANGED:
        if (static_cast<const uint32_t*>(data)[0] == PT_PREF_FLAG_ALL_LANGUAGES)
            RefreshLanguageFilter();
        return;
    case UI_MSG_PARTY_SEARCH_QUERY_OPEN:
        // The window answers by writing 1 to the asker's word; with no window open this handler
        // does not run and the word stays as the asker set it.
        if (data)
            *static_cast<uint32_t*>(data) = 1;
        return;
    default: break;
    }
    // The id is checked before data is read, as its shape differs between messages. Party 0 is the
    // own one, and its size also enters the test whether another party fits, hence the buttons.
    if (PtIsPartyChangeMsg(msgId) && *static_cast<const uint32_t*>(data) == 0) {
        RefreshPartySize();
        RefreshButtons();
    }
}

// From the top: the status line, a line of space, the post check box beside the description
// (at most 400 wide), the language check box; at the bottom the buttons in one row; the pages
// fill the rest. Answers the height the rows take, measured with the pages' own.
float PtSearch::Place(float width, float height, bool place) const {
    auto measure = [&](uint32_t code) {
        Vec2 size;
        FrameMeasure(&size, Child(code), Vec2{width, 0});
        return size;
    };
    // y grows upward and top is the lower edge of what has been placed. With height 400, a status
    // line of 20, a font height of 15, a post row of 60 and a language box of 20, top ends at 285.
    // With buttons 25 high the pages then get the 260 between 25 and 285, and the answer when
    // placing is 140.
    float top = height;
    Vec2 status = measure(SEARCH_CHILD_STATUS);
    top -= status.y;
    if (place)
        FrameSetRect(Child(SEARCH_CHILD_STATUS), Vec2{0, top}, Vec2{width, status.y});
    top -= FrameGetFontHeight(m_frameId);
    if (Shown(SEARCH_CHILD_POST)) {
        Vec2 post = measure(SEARCH_CHILD_POST);
        float rest = width - post.x;
        // Takes what the check box leaves, between 0 and 400: a width of 300 with a box of 100
        // gives 200, a width of 600 gives 400, and a box wider than the window gives 0 instead of
        // a negative width.
        float descriptionWidth = rest < DESCRIPTION_MAX_WIDTH ? (rest > 0 ? rest : 0) : DESCRIPTION_MAX_WIDTH;
        Vec2 description = measure(SEARCH_CHILD_DESCRIPTION);
        float row = post.y > description.y ? post.y : description.y;
        top -= row;
        if (place) {
            FrameSetRect(Child(SEARCH_CHILD_POST), Vec2{0, top}, Vec2{post.x, row});
            FrameSetRect(Child(SEARCH_CHILD_DESCRIPTION), Vec2{post.x, top}, Vec2{descriptionWidth, row});
        }
    }
    if (Shown(SEARCH_CHILD_ALL_LANGUAGES)) {
        Vec2 check = measure(SEARCH_CHILD_ALL_LANGUAGES);
        top -= check.y;
        if (place)
            FrameSetRect(Child(SEARCH_CHILD_ALL_LANGUAGES), Vec2{0, top}, check);
    }
    float row = 0, left = 0, right = width;
    auto put = [&](uint32_t code, bool fromLeft) {
        if (!Shown(code))
            return;
        Vec2 size = measure(code);
        row = size.y > row ? size.y : row;
        // The width comes off before placing, so `right` is the button's left edge. With width 500
        // and buttons of 100, Close lands at 400 and the next shown one at 300.
        if (!fromLeft)
            right -= size.x;
        if (place)
            FrameSetRect(Child(code), Vec2{fromLeft ? left : right, 0}, size);
        if (fromLeft)
            left += size.x;
    };
    for (uint32_t code : LEFT_BUTTONS)
        put(code, true);
    for (uint32_t code : RIGHT_BUTTONS)
        put(code, false);
    if (place) {
        // In a window too low for its rows the pages shrink to height 0 instead of a negative one.
        FrameSetRect(Pages(), Vec2{0, row}, Vec2{width, top > row ? top - row : 0});
        return height - top + row;
    }
    Vec2 pages;
    FrameMeasure(&pages, Pages(), Vec2{width, 0});
    // The given height cancels out here, since top started from it, so a measure depends on the
    // width and the children alone.
    return height - top + row + pages.y;
}

bool PtSearch::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
        return PtStackAnswer(hdr->msgId, data,
                             [this](float width, float height, bool place) { return Place(width, height, place); });
    // Messages without a case above all end up in OnUiMessage, which therefore has to recognise
    // the id before it touches data.
    default: OnUiMessage(hdr->msgId, data); return false;
    }
}

}  // namespace

uint32_t PtSearchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The closing is announced before CtlInstanceProc handles the destroy message, and only when
    // the slot behind hdr->param holds something.
    if (hdr->msgId == FRAME_MSG_DESTROY && hdr->param && *hdr->param)
        FrameBroadcast(UI_MSG_PARTY_SEARCH_CLOSED, nullptr, 0);
    return CtlInstanceProc<PtSearch>(hdr, data, result);
}
