// The chat log's line items (gmchatlogint.h): a line's coded text behind its time stamp, its
// colours by channel, the rewriting of its decoded text into quoted text and template links, and
// the clicks on its links.
#include <cstdarg>
#include <iterator>

#include "base/os/win32/ostime.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/account/accountcli.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmchatlogint.h"
#include "ui/game/templates/templates.h"
#include "ui/uiint.h"

namespace {

// An item shows one chat line through a rich text child and keeps what a click needs. SetText
// joins the time stamp, the emote's prefix and the coded line and hands them to the child, which
// sends the decoded text back for Rewrite to change in place. That pass quotes what the speaker
// typed, turns template groups into links and records them in the line; OnLink later finds a
// clicked link there by its number. The line asks its parent, the log, for disclaimers and tells
// it about clicked names and empty texts.
const uint32_t TEXT_CHILD = 0;
const uint32_t CHAT_LINE_TEXT_STYLE = CTLTEXTML_STYLE_ANCHOR_ON_PRESS | FRAME_STYLE_PARENT_UPDATE;
const uint32_t TEXT_STYLE_FLAGS = 24;
const uint32_t ANCHOR_STYLE = 24;
const uint32_t ANCHOR_HOVER_COLOR = 0xFFFF0000;

const TextId TEXT_NOTHING = 1;
const TextId TEXT_TIME_STAMP = 100270;  // {7 = colour, 11 = clock}
const TextId TEXT_EMOTE = 57736;
const uint32_t TIME_STAMP_COLOR = 0xC8FFFFFF;

const uint32_t CHANNEL_ALLIES = 3;
const uint32_t CHANNEL_GUILD = 11;
const uint32_t CHANNEL_TRADE = 12;
const uint32_t CHANNEL_EMOTE = 13;

// Link 1 is the speaker's name as the server's markup gives it; template links count from 2.
const uint32_t LINK_SPEAKER = 1;
const uint32_t LINK_FIRST_TEMPLATE = 2;
const uint32_t SPEAKER_CHARS = 256;

struct ChannelColors {
    uint32_t text;
    uint32_t name;
};
// Indexed by the channel's number, so the order of the pairs matters: the guild channel, 11, takes
// the twelfth pair, text 0xFFE0E0E0 and name 0xFF80C0FF.
const ChannelColors CHANNEL_COLORS[COMM_TYPES] = {
    {0xFFE0E0E0, 0xFFFFC060}, {0xFFE0E0E0, 0xFF60A0FF}, {0xFFC0D0FF, 0xFFC0D0FF}, {0xFFFFFFFF, 0xFFFFFF80},
    {0xFFB0B0B0, 0xFFCCCCCC}, {0xFF50FFDF, 0xFF50FFDF}, {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFCCCCCC, 0xFFCCCCCC},
    {0xFF50FFDF, 0xFFCCCCCC}, {0xFFE0E0E0, 0xFF00FF60}, {0xFF80FF80, 0xFF80FF80}, {0xFFE0E0E0, 0xFF80C0FF},
    {0xFFFFC4C0, 0xFFFFC0C4}, {0xFFFF9020, 0xFFFF9020}, {0xFFE0E0E0, 0xFF80C0FF},
};
// For a channel number of COMM_TYPES or more, which would index past the table.
const ChannelColors OTHER_COLORS = {0xFFCCCCCC, 0xFFCCCCCC};

const ChannelColors& ColorsOf(uint32_t channel) {
    return channel < COMM_TYPES ? CHANNEL_COLORS[channel] : OTHER_COLORS;
}

const wchar_t QUOTE[] = L"<quote>";
// The scans step over a marker by this count, so it must equal the marker's length without the
// terminator.
const size_t QUOTE_CHARS = 7;
const wchar_t PARAGRAPH[] = L"<p>";
const size_t PARAGRAPH_CHARS = 3;

// One rewritten group. Code and name are terminated copies, because the text they were cut from is
// replaced once the rewriting ends.
struct TemplateLink {
    uint32_t linkId = 0;
    TArray<wchar_t> code;
    TArray<wchar_t> name;
    uint32_t templateType = 0;
};

// The item's record, made at the create message and freed at the destroy message. The links belong
// to the text rewritten last.
struct Line {
    uint32_t frame = 0;
    Ui::CLayout layout;
    uint32_t channel = CHANNEL_ALLIES;
    // Only stored and answered here; the log sets it and decides what it means for showing the
    // item.
    uint32_t expired = 0;
    // Set when the rewritten text has no characters; the log then keeps the item hidden, whatever
    // its channel.
    uint32_t empty = 0;
    TArray<TemplateLink> links;
};

// --- Building the rewritten text ---

void Append(TArray<wchar_t>* out, const wchar_t* chars, size_t count) {
    out->AddRange(chars, uint32_t(count));
}

void AppendText(TArray<wchar_t>* out, const wchar_t* text) {
    Append(out, text, StrLen(text));
}

// The tags here hold numbers only: a small buffer holds any of them.
void AppendTag(TArray<wchar_t>* out, const wchar_t* format, ...) {
    // The longest tag is the one that opens a link's name: 23 fixed characters and three numbers
    // of at most 10 digits make 53, 54 with the terminator.
    wchar_t tag[64];
    va_list args;
    va_start(args, format);
    StrPrintfV(tag, std::size(tag), format, args);
    va_end(args);
    AppendText(out, tag);
}

// Characters that the markup shows as they are, whatever they hold.
void AppendQuoted(TArray<wchar_t>* out, const wchar_t* chars, size_t count) {
    // The count says how many of the following characters are plain, so it must match what is
    // appended next: five characters go out behind quote=5, even if they look like a tag.
    AppendTag(out, L"<quote=%u>", uint32_t(count));
    Append(out, chars, count);
}

// Replaces the text by the built one. Pointers into the old characters end here, so callers append
// everything they still need first.
void Finish(TArray<wchar_t>* out, TArray<wchar_t>* text) {
    out->Add(0);
    *text = *out;
}

// On the guild channel each "<p>" of the message ends a run shown as it stands; the marker goes.
void QuoteParagraphs(TArray<wchar_t>* text) {
    const wchar_t* start = text->Ptr();
    const wchar_t* quote = StrStr(start, QUOTE);
    // Without the marker nothing is known to be the speaker's own text, and the line stays as it
    // came.
    if (!quote)
        return;
    TArray<wchar_t> out;
    Append(&out, start, size_t(quote - start));
    const wchar_t* rest = quote + QUOTE_CHARS;
    // With a and b on either side of a paragraph marker, a goes out behind quote=1 and b is left
    // as the rest.
    while (const wchar_t* paragraph = StrStr(rest, PARAGRAPH)) {
        AppendQuoted(&out, rest, size_t(paragraph - rest));
        rest = paragraph + PARAGRAPH_CHARS;
    }
    // The plain marker is put back in front of the last run, because QuoteLinks runs next and
    // starts its scan there. The counted tags written above do not match it.
    Append(&out, QUOTE, QUOTE_CHARS);
    AppendText(&out, rest);
    Finish(&out, text);
}

// A group "[" name ";" code "]" with a name and a code.
struct TemplateGroup {
    // All three point into the scanned text and last only as long as it does.
    const wchar_t* open;
    const wchar_t* semicolon;
    const wchar_t* close;
};

// Judges the first opening bracket only. In "hi [Fire;OQ]" the three pointers land on characters
// 3, 8 and 11; in "[a] [b;c]" the first bracket fails and the second is not tried. The group is
// left unset on failure.
bool FindGroup(const wchar_t* from, TemplateGroup* group) {
    const wchar_t* open = StrChr(from, L'[');
    if (!open)
        return false;
    const wchar_t* semicolon = open + 1;
    // Stopping at a closing bracket keeps a semicolon further on from being taken for this
    // group's.
    while (*semicolon && *semicolon != L';' && *semicolon != L']')
        ++semicolon;
    if (*semicolon != L';' || semicolon == open + 1)
        return false;
    const wchar_t* close = StrChr(semicolon + 1, L']');
    if (!close || close == semicolon + 1)
        return false;
    *group = {open, semicolon, close};
    return true;
}

// Takes the characters up to but not including "to" and terminates them, since code and name are
// later read as strings.
void CopyRange(TArray<wchar_t>* out, const wchar_t* from, const wchar_t* to) {
    out->Set(from, uint32_t(to - from));
    out->Add(0);
}

// Asks the log for the disclaimer of the template type, which heads the link.
bool Disclaimer(const Line* line, uint32_t templateType, TArray<wchar_t>* disclaimer) {
    // The log fills the array during this call. A disclaimer not decoded yet comes back as a lone
    // terminator, which passes the test below and gives a link without a heading; an array left
    // empty fails it.
    FrameNotify(line->frame, GM_CHAT_LINE_NOTIFY_DISCLAIMER, templateType, disclaimer);
    ASSERT_MSG(disclaimer->Count() && !disclaimer->Top(),
               "decodedDisclaimerText.Top() && !*decodedDisclaimerText.Top()");
    return disclaimer->Count() && !disclaimer->Top();
}

// Everything after the server's markup is shown as it stands, but for the groups of a name and a
// valid template code, which become three links: the disclaimer, the name and the closing bracket.
// The scan ends at the first bracket that opens no such group, so user text never becomes markup.
bool QuoteLinks(Line* line, TArray<wchar_t>* text) {
    // Cleared before the first return, so a click cannot find a link of the text shown before.
    line->links.Clear();
    const wchar_t* start = text->Ptr();
    const wchar_t* quote = StrStr(start, QUOTE);
    if (!quote)
        return true;
    TArray<wchar_t> out;
    Append(&out, start, size_t(quote - start));
    const wchar_t* at = quote + QUOTE_CHARS;
    // On these two channels a group stays quoted text and gets no link.
    bool linked = line->channel != CHANNEL_ALLIES && line->channel != CHANNEL_TRADE;
    TemplateGroup group;
    for (uint32_t linkId = LINK_FIRST_TEMPLATE; linked && FindGroup(at, &group); ++linkId) {
        TemplateLink link;
        link.linkId = linkId;
        CopyRange(&link.code, group.semicolon + 1, group.close);
        // An invalid code ends the loop with the scan position still before the group, so the
        // group and all that follows reach the quoted tail.
        link.templateType = AccountCliTemplateCodeGetType(link.code.Ptr());
        if (link.templateType >= ACCOUNT_TEMPLATE_TYPES)
            break;
        CopyRange(&link.name, group.open + 1, group.semicolon);
        // Filtered before its length goes into the quote tag below. The link keeps this copy and
        // OnLink hands it out, so filtering the finished text would not reach it.
        ChatCliFilterText(link.name.Ptr(), PrefGetChatFilterLevel());
        TArray<wchar_t> disclaimer;
        // Kept outside the record: the question to the log may destroy this item, and after that
        // only the frame id may be used, not the line.
        uint32_t frame = line->frame;
        if (!Disclaimer(line, link.templateType, &disclaimer) || !FrameIsValid(frame))
            return false;
        // For "hi [Fire;OQ] go" the output is "hi " behind quote=3, link 2 with the bracket and
        // disclaimer, link 2 with Fire behind quote=4, link 2 with the closing bracket, then " go"
        // behind quote=3. The three parts share one number, so a click on any of them opens the
        // same template.
        AppendQuoted(&out, at, size_t(group.open - at));
        AppendTag(&out, L"<a=%u color=@Quest>[", linkId);
        AppendText(&out, disclaimer.Ptr());
        AppendTag(&out, L"</a><a=%u color=%u><quote=%u>", linkId, ColorsOf(line->channel).text,
                  uint32_t(StrLen(link.name.Ptr())));
        AppendText(&out, link.name.Ptr());
        AppendTag(&out, L"</a><a=%u color=@Quest>]</a>", linkId);
        line->links.Add(link);
        at = group.close + 1;
    }
    size_t remaining = StrLen(at);
    if (remaining)
        AppendQuoted(&out, at, remaining);
    Finish(&out, text);
    return true;
}

// The rich text decoded the line: the rewritten text is what it shows.
void Rewrite(Line* line, TArray<wchar_t>* text) {
    // The searches that follow read up to a terminator, so an empty or unterminated array gets one
    // first.
    if (!text->Count() || text->Top())
        text->Add(0);
    if (line->channel == CHANNEL_GUILD)
        QuoteParagraphs(text);
    // The same guard as in QuoteLinks: when the item is gone, neither the line nor its text is
    // touched again.
    uint32_t frame = line->frame;
    if (!QuoteLinks(line, text) || !FrameIsValid(frame))
        return;
    ChatCliFilterText(text->Ptr(), PrefGetChatFilterLevel());
    // The log hides the item by the child code sent here, and the flag makes later filter changes
    // keep it hidden.
    line->empty = (*text)[0] == 0;
    if (line->empty)
        FrameNotify(frame, GM_CHAT_LINE_NOTIFY_EMPTY, FrameGetChildCode(frame), nullptr);
}

// --- Clicks ---

// The speaker's character becomes the target when it is here.
void TargetSpeaker(const wchar_t* speaker) {
    wchar_t name[CHAT_WHISPER_NAME_CHARS];
    ChatCliStripNameSuffix(name, speaker, CHAT_WHISPER_NAME_CHARS);
    // The lookup's answer counts only if it passes validation; otherwise focus and target stay as
    // they were.
    uint32_t agent = CharCliPlayerGetAgent(CharCliPlayerFindByCharName(name));
    if (!AvValidate(agent))
        return;
    FrameSetFocus(0);
    AvSelectSetTarget(agent);
}

// The speaker's name is not in the links, so it is read back from the rich text. With a modifier
// it is targeted, without one it goes to the log; the buffer is local, so a receiver may use the
// pointer only during the notification.
void OnLink(Line* line, uint32_t linkId, uintptr_t modifier) {
    uint32_t frame = line->frame;
    if (linkId == LINK_SPEAKER) {
        wchar_t speaker[SPEAKER_CHARS];
        CtlTextMlGetAnchorText(FrameGetChild(frame, TEXT_CHILD), LINK_SPEAKER, speaker, SPEAKER_CHARS);
        if (modifier)
            TargetSpeaker(speaker);
        else
            FrameNotify(frame, GM_CHAT_LINE_NOTIFY_NAME, reinterpret_cast<uintptr_t>(speaker), nullptr);
        return;
    }
    for (uint32_t i = 0; i < line->links.Count(); ++i) {
        const TemplateLink& link = line->links[i];
        if (link.linkId != linkId)
            continue;
        ASSERT_MSG(link.templateType < ACCOUNT_TEMPLATE_TYPES, "ptr->templateType < ACCOUNT_TEMPLATE_TYPES");
        TemplatesCodeOpen open = {0, link.templateType, link.code.Ptr(), link.name.Ptr()};
        // A listener may destroy this item, and its links with it, so the frame is checked before
        // the loop reads them again.
        FrameBroadcast(UI_MSG_TEMPLATES_CODE_OPEN, &open, 0);
        if (!FrameIsValid(frame))
            return;
    }
}

// The second value depends on the notification: the text array to rewrite, or the modifier of a
// click.
void OnTextNotify(Line* line, const FrameNotifyRecord& record) {
    if (record.childCode != TEXT_CHILD)
        return;
    if (record.notifyId == CTLTEXTML_NOTIFY_REWRITE)
        Rewrite(line, reinterpret_cast<TArray<wchar_t>*>(record.value2));
    else if (record.notifyId == CTLTEXTML_NOTIFY_ANCHOR)
        OnLink(line, uint32_t(record.value), record.value2);
}

// --- The line ---

// The line's text: the time stamp or nothing, the emote's prefix, the coded line.
void SetText(Line* line, const GmChatLineText& set) {
    // Reset before the child gets the text, because rewriting that text is what may set it again.
    line->empty = 0;
    // The base the other parts are joined to, needed when time stamps are off.
    const wchar_t* coded = TextEncode(TEXT_NOTHING);
    if (PrefGetFlag(GM_CHAT_PREF_FLAG_TIME_STAMPS)) {
        wchar_t color[16];
        // The colour travels as a string argument in decimal, here 3372220415: ten digits, which
        // the buffer holds.
        StrPrintf(color, std::size(color), L"%u", TIME_STAMP_COLOR);
        // Joins the two halves into which the log splits the time.
        uint64_t time = uint64_t(set.timeHigh) << 32 | set.timeLow;
        coded = TextEncodeArgs(TEXT_TIME_STAMP, TEXT_PARAM_STR1, color, TEXT_PARAM_SEG2,
                               ConstTimeGetClockText(time, OsTimeGetLocaleClockFlags()), TEXT_PARAM_END);
        coded = TextConcatArgs(coded, UI_TEXT_LITERAL, TEXT_PARAM_STR1, L" ", TEXT_PARAM_END);
    }
    if (set.channel == CHANNEL_EMOTE)
        coded = TextConcat(coded, TEXT_EMOTE);
    coded = TextConcatCoded(coded, set.codedText);
    // Must precede the coded text: Rewrite reads the channel to choose quoting, links and colours.
    line->channel = set.channel;
    uint32_t text = FrameGetChild(line->frame, TEXT_CHILD);
    CtlTextMlSetTextColor(text, ColorsOf(set.channel).text);
    CtlTextMlSetAnchorColor(text, ColorsOf(set.channel).name);
    CtlTextMlSetCodedText(text, coded);
}

// Asked again at each margin request, so it follows the language in use at that moment: 6 for
// languages 1, 6, 7 and 8, else 2.
float LineGap() {
    uint32_t language = TextGetLanguage();
    return language == 1 || (language >= 6 && language <= 8) ? 6.0f : 2.0f;
}

void LineCreate(const FrameMsgHdr* hdr) {
    // The record is stored before the child is created, so a notification from the child already
    // finds it.
    Line* line = MemNewObject<Line>(__FILE__, __LINE__);
    line->frame = hdr->frameId;
    *hdr->param = line;
    uint32_t text = FrameCreate(hdr->frameId, CHAT_LINE_TEXT_STYLE, TEXT_CHILD, CtlTextMlProc, nullptr, nullptr);
    FrameSetMouseFlags(text, 0, ~0u);
    CtlTextMlSetRewrite(text, true);
    CtlTextMlSetStyleFlags(text, TEXT_STYLE_FLAGS);
    CtlTextMlSetAnchorStyle(text, ANCHOR_STYLE);
    CtlTextMlSetAnchorHoverColor(text, ANCHOR_HOVER_COLOR);
    line->layout.SetFrame(hdr->frameId);
    line->layout.BeginColumn(3, 0, false);
    line->layout.AddFrame(TEXT_CHILD, 3, 0, true);
    line->layout.EndGroup();
}

}  // namespace

// Before creation and after destruction there is no record and the default handling takes over.
// The line's own messages, margins and measuring are answered here and end; destroy, layout and
// notifications also go on to the default procedure.
uint32_t GmChatLogLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        LineCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    Line* line = hdr->param ? static_cast<Line*>(*hdr->param) : nullptr;
    if (!line)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        MemDeleteObject(line);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MathRect{0, 0, 0, LineGap()};
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = line->layout.Measure(Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        line->layout.Place(MathRect{0, 0, layout.clientWidth, layout.clientHeight});
        break;
    }
    case FRAME_MSG_NOTIFY:
        OnTextNotify(line, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case GM_CHAT_LINE_MSG_REFRESH:
        CtlTextMlRefresh(FrameGetChild(hdr->frameId, TEXT_CHILD));
        return 0;
    case GM_CHAT_LINE_MSG_IS_EXPIRED:
        *static_cast<uint32_t*>(result) = line->expired;
        return 0;
    case GM_CHAT_LINE_MSG_SET_EXPIRED:
        // The value itself travels in the data pointer, as SendToItem in the log sends it.
        line->expired = uint32_t(reinterpret_cast<uintptr_t>(data));
        return 0;
    case GM_CHAT_LINE_MSG_SET_TEXT:
        SetText(line, *static_cast<const GmChatLineText*>(data));
        return 0;
    case GM_CHAT_LINE_MSG_HAS_TEXT:
        *static_cast<uint32_t*>(result) = line->empty ? 0 : 1;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
