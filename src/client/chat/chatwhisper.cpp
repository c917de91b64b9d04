// Whispers and the login server's chat notices (chatcli.h, chatint.h): filtered, held while the
// game view is not ready, refused from ignored players (and, by the player's wish, from all but
// friends and party members), counted in the recent-whisperer cache and printed.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/chat/chatint.h"
#include "client/comm/commcli.h"
#include "client/friend/friendcli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "client/trade/tradecli.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/text/text.h"
#include "sound/sound.h"

namespace {

// The codes are contiguous, and IChatOnLoginReport relies on it by checking just the first and the
// last. EVENT_COUNT is itself an event, the one that carries a count, and not the number of
// events.
const uint32_t EVENT_WHISPER = 45;
const uint32_t EVENT_STATUS = 46;
const uint32_t EVENT_FLAG = 47;
const uint32_t EVENT_KEY = 48;
const uint32_t EVENT_STATUS_TEXT = 49;
const uint32_t EVENT_COUNT = 50;

// "CheckIgnoreNonFriendWhispers": only friends and party members are heard.
const uint32_t PREF_FRIEND_WHISPERS_ONLY = 85;
// Three minutes, counted from a sender's latest whisper and not from the first.
const uint32_t WHISPERER_LIFETIME_MS = 180000;
const uint32_t WHISPER_SOUND_FILE = 152357;
const uint32_t CHAT_TYPE_LOGIN_NOTICE = 13;
// Whispers held while the game view is not ready; beyond this the oldest go.
const uint32_t HELD_WHISPERS_MAX = 64;

const TextId TEXT_WHISPER = 1645;
const TextId TEXT_CONFIRMED = 1917;
const TextId TEXT_FLAG = 1925;
const TextId TEXT_RECORD = 1891;
const TextId TEXT_STATUS_OK = 1890;
const TextId TEXT_COUNT = 1892;
const TextId TEXT_COUNT_HIGH = 1926;
const uint32_t COUNT_HIGH = 30;

const uint32_t STATUS_WHISPER_SENT = 2;
const uint32_t STATUS_WHISPER_CONFIRMED = 118;
const uint32_t STATUS_LOGIN_AGAIN = 123;
const uint32_t STATUS_TEXT_LIST = 231;

// In units, terminator included. Event 46 carries two such fields of 1024 bytes each.
const uint32_t STATUS_TEXT_CHARS = 512;
const uint32_t STATUS_TEXT_OFFSET = 44;  // of the text of event 49

void Print(uint32_t type, const wchar_t* coded) {
    CommCliPrint(type, coded);
}

// Whether a whisper of `sender` is heard.
bool Accepts(const wchar_t* sender) {
    // Null when the sender is on no list. The ignored check comes before the preference and the
    // party check, so an ignored party member is refused as well.
    const FriendEntry* entry = FriendCliFindByCharName(sender);
    // An ignored player is never heard.
    if (entry && entry->category == FRIEND_CATEGORY_IGNORED)
        return false;
    if (!PrefGetFlag(PREF_FRIEND_WHISPERS_ONLY))
        return true;
    // The party is asked before the missing entry refuses the sender, so a party member who is on
    // no list is still heard.
    uint32_t player = CharCliPlayerFindByCharName(sender);
    if (player && PartyCliPartyFindPlayer(0, player, nullptr))
        return true;
    if (!entry)
        return false;
    // Categories 1 and 3 are heard outright, category 4 only while the sender is a trade partner.
    switch (entry->category) {
    case 1:
    case 3:
        return true;
    case 4:
        return TradeCliIsPartner(sender) != 0;
    default:
        return false;
    }
}

// Notes that `sender` whispered now; a sender new to the cache sounds the notice.
void NoteWhisperer(ChatLog* log, const wchar_t* sender) {
    uint32_t now = TimeGetMs();
    // The list runs from the oldest lastMs to the newest, so the first entry still alive ends the
    // search. An entry last heard at 1000 is kept at 180999 and dropped at 181000. Deleting a node
    // also unlinks it, which is what moves the loop on.
    while (ChatWhisperer* oldest = log->whispererTimes.Head()) {
        if (oldest->lastMs + WHISPERER_LIFETIME_MS > now)
            break;
        MemDeleteObject(oldest);
    }
    ChatWhisperer* node = log->whisperers.Find(sender);
    if (!node) {
        node = MemNewObject<ChatWhisperer>(__FILE__, __LINE__);
        // The key and the hash are taken from the node's own copy of the name, so the copy must
        // come first. The sender's string belongs to a whisper that is freed after delivery.
        StrCopy(node->name, sender, CHAT_WHISPER_NAME_CHARS);
        node->key.m_name = node->name;
        log->whisperers.Add(node, ChatWhispererKey::Hash(node->name));
        wchar_t sound[FILE_ID_NAME_CHARS];
        FileMakeIdName(WHISPER_SOUND_FILE, sound);
        SndPlay(sound, SND_FLAG_NO_HANDLE);
    }
    // Runs for known senders too: the new time and the fresh link move the node to the young end
    // and keep the list in order of time.
    node->lastMs = now;
    log->whispererTimes.Link(node);
}

// Leaves the whisper to the caller, who frees it. A refused sender leaves no trace: no cache
// entry, no sound, no whisper name and no print.
void Deliver(const ChatWhisper* whisper) {
    if (!Accepts(whisper->sender))
        return;
    if (ChatLog* log = IChatGetLog())
        NoteWhisperer(log, whisper->sender);
    ChatCliAddWhisperName(whisper->sender);
    Print(CHAT_TYPE_WHISPER, TextEncodeArgs(TEXT_WHISPER, TEXT_PARAM_STR1, whisper->sender, TEXT_PARAM_STR2,
                                            whisper->text, TEXT_PARAM_END));
}

// A text of at most `chars` units from `at`, cut at `end` and terminated, into `out`.
void TakeText(const uint8_t* at, const uint8_t* end, wchar_t* out, size_t chars) {
    // An odd last byte is dropped, so 7 bytes give 3 units, and an end at or before the start
    // gives an empty text.
    size_t units = end > at ? size_t(end - at) / 2 : 0;
    // Keeps one unit for the terminator. `chars` must be at least 1, as 0 would wrap around here.
    if (units > chars - 1)
        units = chars - 1;
    std::memcpy(out, at, units * 2);
    out[units] = 0;
}

uint32_t Word(const uint8_t* at) {
    uint32_t value;
    // Copied instead of read through a cast pointer, as the body need not be aligned.
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// A text that can be the literal of a coded text; logs the event as dropped when it cannot.
bool Printable(uint32_t code, const wchar_t* text) {
    if (wchar_t c = TextLiteralUnfit(text)) {
        LogMsg(2, "ChatCli (event %u): text character %u; ignored", code, unsigned(c));
        return false;
    }
    return true;
}

// The body is a word, a sender field of fixed size and then the text up to the event's end.
// MinimumBytes has made sure of the first two, so the subtraction for the text's length cannot
// wrap.
void OnWhisper(const uint8_t* body, uint32_t bytes) {
    wchar_t sender[CHAT_WHISPER_NAME_CHARS];
    TakeText(body + 4, body + 4 + sizeof(sender), sender, CHAT_WHISPER_NAME_CHARS);
    const uint8_t* textAt = body + 4 + sizeof(sender);
    // One unit more than the event holds, for a text that comes without a terminator: 6 bytes give
    // 4 units, 3 for the text and 1 for its end.
    size_t chars = (bytes - (textAt - body)) / 2 + 1;
    // The text lies at the end of the object, so one block sized from its offset holds both.
    ChatWhisper* whisper =
        MemNewObjectSized<ChatWhisper>(offsetof(ChatWhisper, text) + chars * sizeof(wchar_t), __FILE__, __LINE__);
    whisper->senderWord = Word(body);
    TakeText(textAt, body + bytes, whisper->text, chars);
    StrCopy(whisper->sender, sender, CHAT_WHISPER_NAME_CHARS);
    // The filter overwrites its input, so it works on the copies in the whisper while the local
    // `sender` keeps the name as it came.
    uint32_t level = PrefGetChatFilterLevel();
    ChatCliFilterText(whisper->sender, level);
    ChatCliFilterText(whisper->text, level);
    // A suppressed word in either drops the whisper; a censored name still shows as it came.
    if (!whisper->sender[0] || !whisper->text[0] || !Printable(EVENT_WHISPER, sender) ||
        !Printable(EVENT_WHISPER, whisper->text)) {
        IChatFreeWhisper(whisper);
        return;
    }
    // Puts the unfiltered name back, which Accepts, the cache and the whisper name list need to
    // match the real player.
    StrCopy(whisper->sender, sender, CHAT_WHISPER_NAME_CHARS);
    ChatLog* log = IChatGetLog();
    if (!log->deliver) {
        // The 65th whisper pushes out the first. It is freed before its slot goes, as the array
        // holds bare pointers, and the ordered delete keeps the others in order of arrival.
        if (log->held.Count() == HELD_WHISPERS_MAX) {
            IChatFreeWhisper(log->held[0]);
            log->held.DeleteOrdered(0);
        }
        // The list owns the whisper from here on, and ChatCliReleaseWhispers frees it.
        log->held.Add(whisper);
        return;
    }
    Deliver(whisper);
    IChatFreeWhisper(whisper);
}

// Reads two words and two fixed text fields, 2056 bytes in all. It needs no length of its own, as
// MinimumBytes asks for exactly that.
void OnStatus(const uint8_t* body) {
    uint32_t status = Word(body);
    uint32_t number = Word(body + 4);
    wchar_t textA[STATUS_TEXT_CHARS];
    wchar_t textB[STATUS_TEXT_CHARS];
    TakeText(body + 8, body + 8 + sizeof(textA), textA, STATUS_TEXT_CHARS);
    TakeText(body + 8 + sizeof(textA), body + 8 + 2 * sizeof(textA), textB, STATUS_TEXT_CHARS);
    TextId textId = CommCliGetStatusTextId(status);
    // A status without a text stops here, before any of the special cases below can act.
    if (!textId || !Printable(EVENT_STATUS, textA) || !Printable(EVENT_STATUS, textB))
        return;
    // Status 118 prints two notices: this one and then the status's own text at the end.
    if (status == STATUS_WHISPER_CONFIRMED)
        Print(CHAT_TYPE_NOTICE, TextEncodeArgs(TEXT_CONFIRMED, TEXT_PARAM_STR1, textA, TEXT_PARAM_END));
    if (status == STATUS_WHISPER_SENT || status == STATUS_WHISPER_CONFIRMED)
        ChatCliAddWhisperName(textA);
    // Logs in again in place of a notice, hence the return before the print.
    if (status == STATUS_LOGIN_AGAIN) {
        GcLogin(nullptr, nullptr, nullptr);
        return;
    }
    if (status == STATUS_TEXT_LIST) {
        const uint32_t payload[3] = {0, 0, 1};
        FrameBroadcast(UI_MSG_TEXT_LIST_START, const_cast<uint32_t*>(payload), 0);
    }
    Print(CHAT_TYPE_NOTICE, TextEncodeArgs(textId, TEXT_PARAM_NUM1, number, TEXT_PARAM_STR1, textA, TEXT_PARAM_STR2,
                                           textB, TEXT_PARAM_END));
}

void OnKey(const uint8_t* body) {
    GcContactEntry contact;
    // An id that matches no contact prints nothing.
    if (!GcFindContact(body, &contact))
        return;
    wchar_t name[GC_CHARACTER_NAME_CHARS];
    // The end of the first name's field bounds the copy, so a name that fills the field is cut by
    // one unit and still terminated.
    TakeText(reinterpret_cast<const uint8_t*>(contact.names[0]),
             reinterpret_cast<const uint8_t*>(contact.names[0] + GC_CHARACTER_NAME_CHARS), name,
             GC_CHARACTER_NAME_CHARS);
    if (Printable(EVENT_KEY, name))
        Print(CHAT_TYPE_NOTICE, TextEncodeArgs(TEXT_RECORD, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
}

void OnStatusText(const uint8_t* body, uint32_t bytes) {
    uint32_t status = Word(body);
    // Status 0 has a text of its own and is not looked up; any other status without a text is
    // ignored.
    TextId textId = status ? CommCliGetStatusTextId(status) : TEXT_STATUS_OK;
    if (!textId)
        return;
    wchar_t text[STATUS_TEXT_CHARS];
    // The text takes whatever follows byte 44. An event of exactly 44 bytes gives an empty text,
    // and one beyond 511 units is cut.
    TakeText(body + STATUS_TEXT_OFFSET, body + bytes, text, STATUS_TEXT_CHARS);
    if (Printable(EVENT_STATUS_TEXT, text))
        Print(CHAT_TYPE_NOTICE, TextEncodeArgs(textId, TEXT_PARAM_STR1, text, TEXT_PARAM_END));
}

void OnCount(const uint8_t* body) {
    uint32_t count = Word(body);
    Print(CHAT_TYPE_NOTICE, TextEncodeArgs(TEXT_COUNT, TEXT_PARAM_NUM1, count, TEXT_PARAM_END));
    // A count of 29 prints one notice, a count of 30 prints two.
    if (count >= COUNT_HIGH)
        Print(CHAT_TYPE_NOTICE, TextEncode(TEXT_COUNT_HIGH));
}

// The bytes each event must hold at least.
uint32_t MinimumBytes(uint32_t code) {
    // These sizes let the handlers read their fixed parts without further checks, so a handler
    // that reads more needs a larger size here. The default is the single word of the flag and
    // count events.
    switch (code) {
    case EVENT_WHISPER:
        return 4 + CHAT_WHISPER_NAME_CHARS * 2;
    case EVENT_STATUS:
        return 8 + 2 * STATUS_TEXT_CHARS * 2;
    case EVENT_KEY:
        return GC_ID_BYTES;
    case EVENT_STATUS_TEXT:
        return STATUS_TEXT_OFFSET;
    default:
        return 4;
    }
}

}  // namespace

void IChatFreeWhisper(ChatWhisper* whisper) {
    MemDeleteObject(whisper);
}

void IChatOnLoginEvent(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    // Only reports with a source of 0 are passed on; the body starts right behind the head.
    if (!head.sourceId)
        IChatOnLoginReport(head, static_cast<const uint8_t*>(data) + sizeof(head));
}

void IChatOnLoginReport(const EventAppHead& head, const uint8_t* body) {
    // OnWhisper uses the log without checking it, so it must exist by now.
    ASSERT_MSG(IChatGetLog(), "s_log");
    // Foreign codes pass silently, as other events may come this way; an event of ours that is too
    // short is logged.
    if (head.code < EVENT_WHISPER || head.code > EVENT_COUNT)
        return;
    if (head.bytes < MinimumBytes(head.code)) {
        LogMsg(2, "ChatCli (event %u): %u bytes; ignored", head.code, head.bytes);
        return;
    }
    switch (head.code) {
    case EVENT_WHISPER:
        OnWhisper(body, head.bytes);
        break;
    case EVENT_STATUS:
        OnStatus(body);
        break;
    case EVENT_FLAG:
        if (Word(body))
            Print(CHAT_TYPE_LOGIN_NOTICE, TextEncode(TEXT_FLAG));
        break;
    case EVENT_KEY:
        OnKey(body);
        break;
    case EVENT_STATUS_TEXT:
        OnStatusText(body, head.bytes);
        break;
    // The range check above leaves only EVENT_COUNT for this case.
    default:
        OnCount(body);
        break;
    }
}

void ChatCliHoldWhispers() {
    // Later whispers queue in `held`; those already printed are not affected.
    if (ChatLog* log = IChatGetLog())
        log->deliver = 0;
}

void ChatCliReleaseWhispers() {
    ChatLog* log = IChatGetLog();
    // The world can show before the game state made the log: the whispers it would hold are none.
    if (!log) {
        LogMsg(2, "ChatCliReleaseWhispers: no chat log");
        return;
    }
    // Set before the loop, so that a whisper arriving during a delivery would be printed at once
    // and not added to the array being walked.
    log->deliver = 1;
    // Accepts runs now and not on arrival, so a player ignored in the meantime is not heard. The
    // cache likewise notes the time of release.
    for (ChatWhisper* whisper : log->held) {
        Deliver(whisper);
        IChatFreeWhisper(whisper);
    }
    // The pointers are freed by now, so the list must forget them before the next hold.
    log->held.SetCount(0);
}
