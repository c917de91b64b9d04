// The chat edit state: the entered lines with their browse cursor, the recent whisper partners,
// the half-typed lines and the names offered for completion (chatcli.h, chatint.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatint.h"
#include "client/friend/friendcli.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"

namespace {

// Holds one shared state for the chat input and serves the calls that browse, store and complete
// text in it. Entered lines sit in a linked list, and the browse cursor is itself a link in that
// list, so a step older or newer relinks it past one line. Whisper partners, party members,
// friends and guild members are gathered into one packed set, which is broadcast when it differs
// from the last one. Gathering runs only while tracking is on. IChatEditReset empties the lists at
// both ends of the log's life.
const uint32_t HISTORY_LINES = 50;
const uint32_t WHISPER_NAMES = 8;
// The coded-text wrapper of a literal name.
const TextId TEXT_NAME = 8;

struct HistoryNode {
    TLink<HistoryNode> link;
    wchar_t text[1];  // terminated; the node is allocated to hold it
};

struct WhisperName {
    TLink<WhisperName> link;
    TArray<wchar_t> name;
};

struct Fragment {
    TArray<wchar_t> text;
    uint32_t hadFocus = 0;
};

struct EditState {
    // The lists need their link offsets before the first node is linked. The zero added to both
    // fragments makes them empty strings rather than empty arrays, which GetFragment asserts.
    EditState() {
        history.SetLinkOffset(PriqLinkOffset(&HistoryNode::link));
        whisperNames.SetLinkOffset(PriqLinkOffset(&WhisperName::link));
        message.text.Add(0);
        whisperName.text.Add(0);
    }

    TList<HistoryNode> history;  // oldest first
    TLink<HistoryNode> cursor;   // unlinked, or between two history nodes
    // Where an unlinked cursor is placed again: right after this line. Null means the newest end.
    HistoryNode* browse = nullptr;
    uint32_t historyCount = 0;
    TList<WhisperName> whisperNames;  // most recent first
    uint32_t whisperNameCount = 0;
    // Gates both the recording of whisper partners and the rebuilding of nameSet; a reset leaves
    // it as it is.
    bool tracking = false;
    Fragment message;
    Fragment whisperName;
    // Coded texts packed one after another, each with its own terminator, so Count() and not the
    // first zero gives the end.
    TArray<wchar_t> nameSet;
};

EditState& State() {
    static EditState s_state;
    return s_state;
}

// The history node before the cursor, null when the cursor is unlinked or first.
HistoryNode* BeforeCursor() {
    EditState& state = State();
    if (!state.cursor.IsLinked())
        return nullptr;
    // The cursor is linked as a node of the list would be: the node before it is found by walking.
    HistoryNode* before = nullptr;
    // Next() can return the cursor itself dressed as a node. The address test has to come first,
    // because the cursor has no text behind its link.
    for (HistoryNode* node = state.history.Head(); node; node = state.history.Next(node)) {
        if (&node->link == &state.cursor)
            break;
        before = node;
    }
    return before;
}

// Appends the name as a terminated coded text; the + 1 keeps the terminator that separates it from
// the next name.
void AppendName(TArray<wchar_t>* set, const wchar_t* name) {
    const wchar_t* coded = TextEncodeArgs(TEXT_NAME, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
    set->AddRange(coded, uint32_t(StrLen(coded) + 1));
}

// Names from other players go into a coded text's literal only when it can carry them.
bool Offerable(const wchar_t* name, const wchar_t* own) {
    return name && *name && StrCmp(name, own) && !TextLiteralUnfit(name);
}

void FreeAll() {
    EditState& state = State();
    // The cursor lives inside the state and not on the heap, so it must leave the list before the
    // loop deletes what Head() returns.
    state.cursor.Unlink();
    // Ends because deleting a node also takes it out of the list, which gives a new Head() each
    // time.
    while (HistoryNode* node = state.history.Head())
        MemDeleteObject(node);
    while (WhisperName* node = state.whisperNames.Head())
        MemDeleteObject(node);
    state.historyCount = 0;
    state.whisperNameCount = 0;
    state.browse = nullptr;
}

void OnFriendEvent(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (!head.sourceId && (head.code == GC_EVENT_FRIEND || head.code == GC_EVENT_CONTACT_NAMES))
        ChatCliRebuildNames();
}

}  // namespace

// Unregistering before registering keeps a repeated start from leaving two handlers. The fragments
// are cleared only at a start, so half-typed lines outlast the end of the log.
void IChatEditReset(bool starting) {
    FreeAll();
    ChatCliRebuildNames();
    EventUnregisterHandler(EVENT_APP, OnFriendEvent);
    if (!starting)
        return;
    EventRegisterHandler(EVENT_APP, OnFriendEvent, 0);
    ChatCliSetMessageFragment(L"", 0);
    ChatCliSetWhisperFragment(L"", 0);
}

// --- History ---

void ChatCliHistoryAdd(const wchar_t* text) {
    EditState& state = State();
    HistoryNode* before = BeforeCursor();
    // Set before the early return, so that after sending a recalled line unchanged the next browse
    // starts at that line again.
    state.browse = before;
    // Compares with the line the cursor stands behind, not with the newest one. A line typed again
    // with the cursor unlinked is therefore recorded twice.
    if (before && !StrCmp(before->text, text))
        return;
    size_t chars = StrLen(text);
    ASSERT_MSG(chars, "length");
    HistoryNode* node =
        MemNewObjectSized<HistoryNode>(offsetof(HistoryNode, text) + (chars + 1) * sizeof(wchar_t), __FILE__, __LINE__);
    std::memcpy(node->text, text, (chars + 1) * sizeof(wchar_t));
    state.history.Link(node);
    if (state.historyCount == HISTORY_LINES) {
        HistoryNode* oldest = state.history.Head();
        if (state.browse == oldest)
            state.browse = nullptr;
        MemDeleteObject(oldest);
    } else {
        ++state.historyCount;
    }
    // The next placing of an unlinked cursor goes behind the new line, so the first step older
    // returns it.
    state.browse = node;
}

namespace {

// Links the unlinked cursor right after the browse entry, or at the newest end.
void PlaceCursor() {
    EditState& state = State();
    if (state.cursor.IsLinked())
        return;
    // With lines A, B, C and browse at B, `after` is C and the cursor lands between them: older
    // then gives B, newer gives C. Without a browse entry `after` is null, which means the end.
    HistoryNode* after = state.browse ? state.history.Next(state.browse) : nullptr;
    // The cursor is a link of the list's kind: linking it before `after` (or at the end) goes
    // through a node whose link it is.
    HistoryNode* cursorNode =
        reinterpret_cast<HistoryNode*>(reinterpret_cast<char*>(&state.cursor) - offsetof(HistoryNode, link));
    state.history.Link(cursorNode, LIST_LINK_BEFORE, after);
}

// Steps back from the link to the start of a node that would contain it. Only the link of the
// result may be used; its text is other memory of the state.
HistoryNode* CursorNode() {
    return reinterpret_cast<HistoryNode*>(reinterpret_cast<char*>(&State().cursor) - offsetof(HistoryNode, link));
}

}  // namespace

const wchar_t* ChatCliHistoryNewer() {
    EditState& state = State();
    PlaceCursor();
    HistoryNode* next = state.history.Next(CursorNode());
    if (!next)
        return nullptr;
    // Moves the cursor past the returned line. Both browse calls leave the line they return
    // directly before the cursor, which is how BeforeCursor finds the recalled line. At the newest
    // end nothing moves and null is returned.
    state.history.Link(CursorNode(), LIST_LINK_AFTER, next);
    return next->text;
}

const wchar_t* ChatCliHistoryOlder() {
    EditState& state = State();
    // The first call only places the cursor and returns the line before it; stepping already here
    // would skip the browse line.
    if (!state.cursor.IsLinked()) {
        PlaceCursor();
        HistoryNode* before = state.history.Prev(CursorNode());
        return before ? before->text : nullptr;
    }
    HistoryNode* before = state.history.Prev(CursorNode());
    HistoryNode* earlier = before ? state.history.Prev(before) : nullptr;
    // Steps only when a still older line exists. At the oldest line the cursor stays behind it and
    // the same text is returned again.
    if (before && earlier) {
        state.history.Link(CursorNode(), LIST_LINK_BEFORE, before);
        before = earlier;
    }
    return before ? before->text : nullptr;
}

// Forgets the browsed position but keeps `browse`. After A, B, C are added and browsing went back
// to A, the next step older starts at C again.
void ChatCliHistoryResetCursor() {
    State().cursor.Unlink();
}

// --- Whisper partners ---

void ChatCliAddWhisperName(const wchar_t* name) {
    EditState& state = State();
    if (!state.tracking)
        return;
    WhisperName* node = nullptr;
    for (WhisperName* each = state.whisperNames.Head(); each; each = state.whisperNames.Next(each)) {
        if (!StrCmp(each->name.Ptr(), name, CHAT_WHISPER_NAME_CHARS)) {
            node = each;
            break;
        }
    }
    if (!node && state.whisperNameCount < WHISPER_NAMES) {
        node = MemNewObject<WhisperName>(__FILE__, __LINE__);
        ++state.whisperNameCount;
    } else if (!node) {
        // With eight partners known, the node of the one longest silent is reused for the new
        // name, so the count stays.
        node = state.whisperNames.Tail();
    }
    node->name.Set(name, uint32_t(StrLen(name) + 1));
    // Linking moves a node that is already in the list, so a known partner comes to the front
    // without a second entry.
    state.whisperNames.Link(node, LIST_LINK_AFTER);
    ChatCliRebuildNames();
}

// The pointer leads into the stored name, so it must not be kept across a later add or reset.
const wchar_t* ChatCliGetLastWhisperName() {
    const WhisperName* front = State().whisperNames.Head();
    return front ? front->name.Ptr() : nullptr;
}

// --- Fragments ---

namespace {

void SetFragment(Fragment* fragment, const wchar_t* text, uint32_t hadFocus) {
    ASSERT(text);
    fragment->text.Set(text, uint32_t(StrLen(text) + 1));
    fragment->hadFocus = hadFocus;
}

void GetFragment(const Fragment& fragment, TArray<wchar_t>* text, uint32_t* hadFocus) {
    ASSERT(text);
    ASSERT(hadFocus);
    ASSERT_MSG(fragment.text.Count(), "s_fragment.Count()");
    *text = fragment.text;
    *hadFocus = fragment.hadFocus;
}

}  // namespace

void ChatCliSetMessageFragment(const wchar_t* text, uint32_t hadFocus) {
    SetFragment(&State().message, text, hadFocus);
}

void ChatCliSetWhisperFragment(const wchar_t* text, uint32_t hadFocus) {
    SetFragment(&State().whisperName, text, hadFocus);
}

void ChatCliGetMessageFragment(TArray<wchar_t>* text, uint32_t* hadFocus) {
    GetFragment(State().message, text, hadFocus);
}

void ChatCliGetWhisperFragment(TArray<wchar_t>* text, uint32_t* hadFocus) {
    GetFragment(State().whisperName, text, hadFocus);
}

// --- Names offered for completion ---

void ChatCliGetNameSet(TArray<wchar_t>* names) {
    ASSERT_MSG(names, "packedEncodedTextSet");
    *names = State().nameSet;
}

// The flag has to be set first, since the rebuild returns at once without it.
void ChatCliEnableNames() {
    State().tracking = true;
    ChatCliRebuildNames();
}

// Leaves the last name set in place, and ChatCliGetNameSet still returns it.
void ChatCliDisableNames() {
    State().tracking = false;
}

void ChatCliRebuildNames() {
    EditState& state = State();
    if (!state.tracking)
        return;
    TArray<wchar_t> set;
    const wchar_t* own = GuildCliGetMemberName();
    own = own ? own : L"";
    for (WhisperName* node = state.whisperNames.Head(); node; node = state.whisperNames.Next(node)) {
        if (Offerable(node->name.Ptr(), own))
            AppendName(&set, node->name.Ptr());
    }
    // The player is left out by id here, while the other sources compare names with `own`.
    uint32_t self = MissionCliGetPlayerId();
    for (uint32_t i = 0; i < PartyCliPartyGetPlayerCount(0); ++i) {
        const PartyCliPlayer* member = PartyCliPartyGetPlayer(0, i);
        ASSERT(member);
        if (!(member->flags & PARTY_PLAYER_FLAG_0) || member->playerId == self)
            continue;
        const wchar_t* decorated = CharCliPlayerGetCharName(member->playerId);
        wchar_t name[CHAT_WHISPER_NAME_CHARS * 2];
        // A name that is missing or consists only of a suffix comes out empty and is passed over
        // below.
        ChatCliStripNameSuffix(name, decorated ? decorated : L"", std::size(name));
        if (*name && !TextLiteralUnfit(name))
            AppendName(&set, name);
    }
    for (uint32_t index = 0; const FriendEntry* entry = FriendCliEnum(&index);) {
        if (entry->status && Offerable(entry->characterName, own))
            AppendName(&set, entry->characterName);
    }
    for (uint32_t cursor = 0; const GuildCliMemberView* member = GuildCliNextMember(&cursor);) {
        if (member->onlineStatus && Offerable(member->name, own))
            AppendName(&set, member->name);
    }
    // The count is compared first, so memcmp reads no further than both arrays reach. Order
    // matters: the same names in another order count as a change.
    bool same = set.Count() == state.nameSet.Count() && !std::memcmp(set.Ptr(), state.nameSet.Ptr(), set.Bytes());
    state.nameSet = set;
    // Sent after the new set is stored, because the message carries a pointer to the stored one.
    if (!same)
        FrameBroadcast(UI_MSG_CHAT_NAME_SET_CHANGED, &state.nameSet, 0);
}
