// Non-client areas of frnonclient.h and frameint.h: the tracking of the pressed and hovered element
// of the one frame under the mouse, moving and resizing by the mouse, the close button, and the
// frames' titles and hot-key texts.
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frnonclient.h"
#include "engine/text/text.h"

namespace {

// The mouse must travel this far (squared, in units) before a move or resize starts.
const float FRAME_NC_THRESHOLD_SQ = 16;
// The lowest size of a dragged side. It holds even for frames with no default size and keeps a
// side from reaching zero or turning negative.
const float FRAME_NC_MIN_SIZE = 10;
const uint32_t FRAME_TEXT_CHUNK = 128;

// State of one press or hover, shared by all frames since only one has the mouse. `click` is the
// pressed element and `track` the one under the mouse, 0 for none. The press values stay fixed
// during a drag, so each move is computed from the start and errors do not add up.
struct Tracking {
    Frame* focus = nullptr;
    uint32_t click = 0;
    uint32_t track = 0;
    Vec2 pressPoint = {0, 0};      // fractions of the window
    Vec2 pressPosition = {0, 0};   // left edge, and upper edge counted down from the parent's
    Vec2 pressSize = {0, 0};
    // False from the press until the mouse has passed the threshold. The begin and end messages
    // both depend on it, so a plain click on a border sends neither.
    bool inProgress = false;
};

Tracking s_track;

// A range test: it holds only while the eight sizing elements stay next to each other in the
// enumeration, with these two at the ends.
bool IsSizing(uint32_t element) {
    return element >= FRAME_NC_TOP_LEFT && element <= FRAME_NC_LEFT;
}

// Opposite edges and corners share a cursor. All other elements, among them caption and close,
// give 0, which IFrameNonclientLeave also sets.
uint32_t CursorOf(uint32_t element) {
    switch (element) {
    case FRAME_NC_TOP_LEFT:
    case FRAME_NC_BOTTOM_RIGHT: return 5;
    case FRAME_NC_TOP_RIGHT:
    case FRAME_NC_BOTTOM_LEFT: return 4;
    case FRAME_NC_RIGHT:
    case FRAME_NC_LEFT: return 2;
    case FRAME_NC_TOP:
    case FRAME_NC_BOTTOM: return 3;
    default: return 0;
    }
}

// The guard is needed because shifting a 32-bit value by 32 or more is undefined. Code 0, no
// element, has bit 1.
uint32_t Bit(uint32_t code) {
    return code < 32 ? 1u << code : 0;
}

// Stores the new pair and tells the frame, but only if something differs. The record's mask names
// the elements to refresh, both the old and the new: a click going from 0 to 3 gives 1 | 8 = 9.
void SetElements(Frame* frame, uint32_t click, uint32_t track, uint32_t flags) {
    if (click == s_track.click && track == s_track.track)
        return;
    uint32_t changed = 0;
    if (click != s_track.click)
        changed |= Bit(click) | Bit(s_track.click);
    if (track != s_track.track)
        changed |= Bit(track) | Bit(s_track.track);
    // Stored before the message, so a handler that asks FrameGetNonclientElements gets the new
    // values.
    s_track.click = click;
    s_track.track = track;
    FrameMsgNonclient record = {flags & 1, changed, click, track};
    IFrameSend(frame, FRAME_MSG_NC_MOUSE, &record, nullptr);
}

// During a drag the mouse may leave the window; a fraction of 1.2 becomes 1, so an edge or caption
// follows it no further than the window's border.
Vec2 Clamped(const EventMouse& event) {
    return {MathMaxF(0.0f, MathMinF(event.x, 1.0f)), MathMaxF(0.0f, MathMinF(event.y, 1.0f))};
}

// The way from the press in root units, y upwards. A press at x = 0.5 and a mouse at 0.51 on a
// root 1000 wide give 10.
Vec2 Travel(Vec2 point) {
    Vec2 screen = FrameGetRootSize();
    return {(point.x - s_track.pressPoint.x) * screen.x, (point.y - s_track.pressPoint.y) * screen.y};
}

// The frame's left edge and its upper edge counted down from its parent's client upper edge.
Vec2 TopDownPosition(const Frame* frame) {
    Vec2 parent = IFrameParentClientSize(frame);
    const Frame* up = IFrameParent(frame);
    MathRect client = up ? up->rect.client : MathRect{0, 0, parent.x, parent.y};
    return {frame->rect.window.x1 - client.x1, client.y2 - frame->rect.window.y2};
}

// The reverse of TopDownPosition: the lower edge is what the rectangle needs. Parent height 600,
// position 50 and height 200 give 350.
void Place(Frame* frame, Vec2 position, Vec2 size) {
    Vec2 parent = IFrameParentClientSize(frame);
    FrameSetRect(frame->msg.id, Vec2{position.x, parent.y - position.y - size.y}, size);
}

// The state and the message may run handlers that destroy the frame, so callers check its id
// before touching it again.
void Begin(Frame* frame, uint32_t state, uint32_t msgId) {
    s_track.inProgress = true;
    IFrameModifyState(frame, state, 0, 0);
    IFrameSend(frame, msgId, nullptr, nullptr);
}

// Works out size and position from the press values and the whole travel, so a side that ran into
// a limit follows the mouse again as soon as it comes back.
void Resize(Frame* frame, uint32_t element, Vec2 point) {
    Vec2 d = Travel(point);
    if (!s_track.inProgress && d.x * d.x + d.y * d.y <= FRAME_NC_THRESHOLD_SQ)
        return;
    bool left = element == FRAME_NC_TOP_LEFT || element == FRAME_NC_BOTTOM_LEFT || element == FRAME_NC_LEFT;
    bool right = element == FRAME_NC_TOP_RIGHT || element == FRAME_NC_BOTTOM_RIGHT || element == FRAME_NC_RIGHT;
    bool top = element == FRAME_NC_TOP_LEFT || element == FRAME_NC_TOP_RIGHT || element == FRAME_NC_TOP;
    bool bottom = element == FRAME_NC_BOTTOM_RIGHT || element == FRAME_NC_BOTTOM_LEFT || element == FRAME_NC_BOTTOM;
    Vec2 size = s_track.pressSize;
    if (left || right)
        size.x = MathMaxF(left ? size.x - d.x : size.x + d.x, FRAME_NC_MIN_SIZE);
    // y grows upwards: moving up makes the frame taller at its upper edge and shorter at its lower
    // one.
    if (top || bottom)
        size.y = MathMaxF(top ? size.y + d.y : size.y - d.y, FRAME_NC_MIN_SIZE);
    // Zero in either limit means none for that side. The maximum is applied last and so wins if it
    // is smaller than the minimum.
    Vec2 minimum = FrameGetDefSize(frame->msg.id);
    const uint16_t* maximum = frame->rect.maxSize;
    if (minimum.x)
        size.x = MathMaxF(size.x, minimum.x);
    if (minimum.y)
        size.y = MathMaxF(size.y, minimum.y);
    if (maximum[0])
        size.x = MathMinF(size.x, float(maximum[0]));
    if (maximum[1])
        size.y = MathMinF(size.y, float(maximum[1]));
    Vec2 position = s_track.pressPosition;
    // Uses the size after the limits, not the travel, so the right edge stays fixed. Left 100,
    // width 200 and a travel of 195 give width 10 and left 290: the right edge is still at 300.
    if (left)
        position.x -= size.x - s_track.pressSize.x;
    // The same for the lower edge: top 50, height 100 and a travel of 20 up give height 120 and
    // top 30, so the bottom stays at 150.
    if (top)
        position.y += s_track.pressSize.y - size.y;
    uint32_t frameId = frame->msg.id;
    // The begin message goes out once, before the first change of the rectangle.
    if (!s_track.inProgress) {
        Begin(frame, FRAME_STATE_SIZING, FRAME_MSG_SIZE_BEGIN);
        if (!FrameIsValid(frameId))
            return;
    }
    // A side the frame's anchors stretch between its parent's edges keeps its extent.
    const MathRect& window = frame->rect.window;
    // Zero is the mark set by IFrameNonclientButtonDown. The current extent is taken at each move,
    // as the side can change while the drag lasts.
    if (!s_track.pressSize.x)
        size.x = window.x2 - window.x1;
    if (!s_track.pressSize.y)
        size.y = window.y2 - window.y1;
    Place(frame, position, size);
}

// --- Text records ---

// The coded text with its terminator, then the decoded one with its own once it arrived.
struct TextPair {
    TArray<wchar_t> hotkey{FRAME_TEXT_CHUNK};
    TArray<wchar_t> title{FRAME_TEXT_CHUNK};
};

// Made when a frame first gets a title or hot-key text, and owner of its pair. Its address is the
// parameter of pending decodes, so it must not be deleted before they are cancelled.
struct TextRecord {
    THashKeyVal<uint32_t> key;  // the frame's id
    THashLink<TextRecord> link;
    TextPair* texts;
    TextRecord() : texts(MemNewObject<TextPair>(__FILE__, __LINE__)) {}
    ~TextRecord() { MemDeleteObject(texts); }
};

using TextTable = THashTable<TextRecord, THashKeyVal<uint32_t>>;

TextTable& Texts() {
    static TextTable s_texts(int32_t(offsetof(TextRecord, link)));
    return s_texts;
}

// The key is set before the record is added, because the table finds records by it.
TextRecord* FindOrAddText(uint32_t frameId) {
    TextRecord* record = Texts().Find(frameId);
    if (!record) {
        record = MemNewObject<TextRecord>(__FILE__, __LINE__);
        record->key.m_value = frameId;
        Texts().Add(record, THashKeyVal<uint32_t>::Hash(frameId));
    }
    return record;
}

// The terminator is stored as an element of its own, since the array's count and the search in
// Decoded rely on it: "ab" adds three.
void Append(TArray<wchar_t>* text, const wchar_t* value) {
    for (; *value; ++value)
        text->Add(*value);
    text->Add(0);
}

// The decoded text after the coded one, or an empty text.
const wchar_t* Decoded(const TArray<wchar_t>& text) {
    if (!text.Count())
        return L"";
    // For "ab" alone the count is 3 and `coded` stops at 2, so 3 < 3 fails and the text is empty.
    // Once the decoded text has followed, it starts at index 3.
    uint32_t coded = 0;
    while (text[coded])
        ++coded;
    return coded + 1 < text.Count() ? &text[coded + 1] : L"";
}

// A decoded text arrives after the frame last drew its non-client texts: they are drawn again.
// Titles and hot-key texts are drawn and passed on without markup, so they keep the plain text.
void OnTitleDecoded(void* param, const wchar_t* text) {
    auto* record = static_cast<TextRecord*>(param);
    TextAppendPlain(&record->texts->title, text);
    FrameInvalidateLayers(record->key.m_value, 1u << FRAME_CONTENT_LAYER_NONCLIENT);
}

void OnHotkeyDecoded(void* param, const wchar_t* text) {
    auto* record = static_cast<TextRecord*>(param);
    TextAppendPlain(&record->texts->hotkey, text);
    FrameInvalidateLayers(record->key.m_value, 1u << FRAME_CONTENT_LAYER_NONCLIENT);
}

// The order matters. The old decode is cancelled first, or its late result would land behind the
// new text; the coded text is stored before the new decode starts. `coded` must not point into
// `text`, which is cleared before it is read.
void SetText(TArray<wchar_t>* text, const wchar_t* coded, TextResultFunc func, void* param) {
    TextCancelDecode(func, param);
    text->Clear();
    Append(text, coded);
    TextDecode(coded, func, param);
}

}  // namespace

// --- Tracking ---

void IFrameNonclientButtonDown(Frame* frame, const EventMouse& event, uint32_t part) {
    // Acts only on the left button with no other held; any other combination leaves a running
    // press untouched.
    if (event.buttons != 1u << OS_BUTTON_LEFT)
        return;
    s_track.focus = frame;
    s_track.pressPoint = {event.x, event.y};
    s_track.inProgress = false;
    if (IsSizing(part)) {
        const MathRect& window = frame->rect.window;
        ASSERT_MSG(MathRectIsValid(window), "MathRectIsValid(rect)");
        s_track.pressPosition = TopDownPosition(frame);
        s_track.pressSize = {window.x2 - window.x1, window.y2 - window.y1};
        const FramePosition& anchors = frame->rect.position;
        // For a plain edge, the side it does not move is marked with 0 if its anchors are equal.
        // Corners move both sides and are never marked, so the size arithmetic in Resize does not
        // meet the zero.
        if ((part == FRAME_NC_TOP || part == FRAME_NC_BOTTOM) && anchors.x1 == anchors.x2)
            s_track.pressSize.x = 0;
        if ((part == FRAME_NC_RIGHT || part == FRAME_NC_LEFT) && anchors.y1 == anchors.y2)
            s_track.pressSize.y = 0;
    } else if (part == FRAME_NC_CAPTION) {
        // A caption drag needs no press size, because the move keeps the frame's current one.
        s_track.pressPosition = TopDownPosition(frame);
    } else if (part != FRAME_NC_CLOSE) {
        return;
    }
    FrameSetDefaultCursor(CursorOf(part));
    SetElements(frame, part, part, event.flag);
}

// The pressed element decides what a move does, not the one under the mouse, so a drag keeps its
// kind wherever the mouse goes.
void IFrameNonclientMove(Frame* frame, const EventMouse& event, uint32_t part) {
    s_track.focus = frame;
    Vec2 point = Clamped(event);
    uint32_t click = s_track.click;
    if (IsSizing(click)) {
        Resize(frame, click, point);
    } else if (click == FRAME_NC_CLOSE) {
        // The click stays on the close button while `track` follows the mouse, so the frame can
        // tell pressed from pressed but left, and coming back restores the first.
        SetElements(frame, click, part, event.flag);
    } else if (click == FRAME_NC_CAPTION) {
        Vec2 d = Travel(point);
        if (!s_track.inProgress) {
            // The squared distance is compared with 16, so the mouse has to go more than 4 units
            // before the caption moves. From then on the whole travel counts, including those
            // first units.
            if (d.x * d.x + d.y * d.y <= FRAME_NC_THRESHOLD_SQ)
                return;
            uint32_t frameId = frame->msg.id;
            Begin(frame, FRAME_STATE_MOVING, FRAME_MSG_MOVE_BEGIN);
            if (!FrameIsValid(frameId))
                return;
        }
        const MathRect& window = frame->rect.window;
        // The position counts downwards while the travel counts upwards, hence the minus for y.
        Place(frame, Vec2{s_track.pressPosition.x + d.x, s_track.pressPosition.y - d.y},
              Vec2{window.x2 - window.x1, window.y2 - window.y1});
    } else {
        FrameSetDefaultCursor(CursorOf(part));
        SetElements(frame, 0, part, event.flag);
    }
}

// Finishes the press. End messages go out only for a drag that had begun; closing needs both press
// and release on the close button.
void IFrameNonclientButtonUp(Frame* frame, const EventMouse& event, uint32_t part) {
    uint32_t click = s_track.click;
    uint32_t frameId = frame->msg.id;
    if (IsSizing(click) && s_track.inProgress) {
        IFrameModifyState(frame, 0, FRAME_STATE_SIZING, 0);
        IFrameSend(frame, FRAME_MSG_SIZE_END, nullptr, nullptr);
    } else if (click == FRAME_NC_CLOSE && part == FRAME_NC_CLOSE) {
        FrameClose(frameId);
        if (!FrameIsValid(frameId))
            return;
    } else if (click == FRAME_NC_CAPTION && s_track.inProgress) {
        IFrameModifyState(frame, 0, FRAME_STATE_MOVING, 0);
        IFrameSend(frame, FRAME_MSG_MOVE_END, nullptr, nullptr);
    }
    // The end message or the close may have destroyed the frame, and SetElements would send to it.
    if (!FrameIsValid(frameId))
        return;
    s_track.inProgress = false;
    FrameSetDefaultCursor(CursorOf(part));
    SetElements(frame, 0, part, event.flag);
}

// Called by the mouse code when the focus moves on or the frame lets go. The elements are reset
// first, so the frame hears that nothing is pressed or hovered any more.
void IFrameNonclientLeave(Frame* frame) {
    SetElements(frame, 0, 0, 0);
    s_track.focus = nullptr;
    s_track.inProgress = false;
    FrameSetDefaultCursor(0);
}

void IFrameNonclientTeardown(Frame* frame) {
    // The mouse teardown has to run before this one: it makes the frame leave, which clears the
    // focus.
    ASSERT_MSG(frame != s_track.focus, "this != s_focus");
    TextRecord* record = Texts().Find(frame->msg.id);
    if (!record)
        return;
    // Both decodes are cancelled before the record goes, as their callbacks would write into freed
    // memory.
    TextCancelDecode(OnTitleDecoded, record);
    TextCancelDecode(OnHotkeyDecoded, record);
    Texts().Remove(record);
    MemDeleteObject(record);
}

// --- Operations ---

void FrameGetNonclientElements(uint32_t frameId, uint32_t* clickElement, uint32_t* trackElement) {
    ASSERT_MSG(clickElement, "clickElement");
    ASSERT_MSG(trackElement, "trackElement");
    bool focus = frameId && s_track.focus && s_track.focus->msg.id == frameId;
    *clickElement = focus ? s_track.click : 0;
    *trackElement = focus ? s_track.track : 0;
}

// Takes the coded text and returns without a result. Until the decode has delivered, FrameGetTitle
// gives an empty text, even if there was a title before.
void FrameSetTitle(uint32_t frameId, const wchar_t* encodedTitle) {
    ASSERT(frameId);
    ASSERT_MSG(encodedTitle, "encodedTitle");
    IFrameGet(frameId);
    TextRecord* record = FindOrAddText(frameId);
    SetText(&record->texts->title, encodedTitle, OnTitleDecoded, record);
}

void FrameSetHotkeyText(uint32_t frameId, const wchar_t* encodedHotkey) {
    ASSERT(frameId);
    ASSERT_MSG(encodedHotkey, "encodedHotkey");
    IFrameGet(frameId);
    TextRecord* record = FindOrAddText(frameId);
    SetText(&record->texts->hotkey, encodedHotkey, OnHotkeyDecoded, record);
}

// The result points into the record's array: a new title, a redecode or the frame's teardown makes
// it stale, so callers should copy what they keep.
const wchar_t* FrameGetTitle(uint32_t frameId) {
    ASSERT(frameId);
    IFrameGet(frameId);
    TextRecord* record = Texts().Find(frameId);
    return record ? Decoded(record->texts->title) : L"";
}

const wchar_t* FrameGetHotkeyText(uint32_t frameId) {
    ASSERT(frameId);
    IFrameGet(frameId);
    TextRecord* record = Texts().Find(frameId);
    return record ? Decoded(record->texts->hotkey) : L"";
}

// Starts the decode of every title again from its coded text; each one reads as empty until its
// new text arrives.
void FrameNonclientRedecodeTitles() {
    for (TextRecord* record = Texts().Head(); record; record = Texts().Next(record)) {
        // A record made for a hot-key text alone has no title, and reading its first element would
        // run past the empty array.
        if (!record->texts->title.Count())
            continue;
        // A copy is needed because SetText clears the array before it reads the coded text. It
        // stops at the first terminator and so leaves the old decoded text behind.
        TArray<wchar_t> coded(FRAME_TEXT_CHUNK);
        for (uint32_t index = 0; record->texts->title[index]; ++index)
            coded.Add(record->texts->title[index]);
        coded.Add(0);
        SetText(&record->texts->title, coded.Ptr(), OnTitleDecoded, record);
    }
}
