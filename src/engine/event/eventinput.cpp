// The input state of event.h and eventinput.h. The posting side turns OS messages into events and
// keeps what is pressed, so that impossible events are dropped and missing ones made; the delivery
// side follows the events as they are delivered, so that a handler asking whether a key is down
// hears the answer that belongs to the event it handles.
#include <cstring>
#include <limits>

#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventinput.h"

namespace {

// Goes into the code field of both kinds of move event, where button events carry the button's
// number.
const uint32_t EVENT_MOUSE_MOVE_CODE = 5;

// What the posting side knows, ahead of what handlers have been told. Bit n of `buttons` and
// `mouseLook` stands for button n; x and y are window fractions, kept to fill in events that have
// no position of their own and to drop moves that go nowhere.
struct EventPostState {
    TBitArray keys;
    uint32_t buttons = 0;
    uint32_t modifiers = 0;
    float x = 0;
    float y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mouseLook = 0;  // the buttons that started mouse-look
    uint32_t imeCode = 0;
    uint32_t imeFlag = 0;
    bool padConnected[OS_INPUT_MAX_GAMEPADS] = {};
    // The last reading of each pad, against which the next poll is compared.
    OsGamepadState pads[OS_INPUT_MAX_GAMEPADS] = {};
};

// What handlers may ask about. EventInputOnDeliver alone writes it, from the delivered events, so
// it trails s_post by whatever still waits in the queue.
struct EventAsyncState {
    TBitArray keys;
    uint32_t modifiers = 0;
    float x = 0;
    float y = 0;
    uint32_t buttons = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

EventPostState s_post;
EventAsyncState s_asyncState;

struct WindowSize {
    uint32_t width;
    uint32_t height;
};

struct WindowPosition {
    int32_t x;
    int32_t y;
};

// The modifier keys are the codes 0 to KEY_SHIFT, and each gives the bit of its own number: code 2
// gives 4. Other keys give 0, so callers can apply the result without a test.
uint32_t ModifierOf(uint32_t key) {
    return key <= KEY_SHIFT ? 1u << key : 0;
}

// The fraction of the client area of pixel (x, y): from the left edge, and from the bottom row.
void Position(const OsMsg& msg, float* x, float* y) {
    *x = s_post.width ? float(msg.x) / float(s_post.width) : 0;
    *y = s_post.height ? 1 - float(msg.y + 1) / float(s_post.height) : 0;
}

void PostWord(CEventQueue* queue, uint32_t id, uint32_t value) {
    queue->Post(id, &value, sizeof(value));
}

// The modifiers are those of the moment of posting, so callers update s_post first.
void PostKey(CEventQueue* queue, uint32_t id, uint32_t code, uint32_t flag) {
    EventKey key = {code, flag, s_post.modifiers};
    queue->Post(id, &key, sizeof(key));
}

void PostMouse(CEventQueue* queue, uint32_t id, uint32_t code, uint32_t flag, float x, float y, uint32_t buttons) {
    EventMouse mouse = {code, flag, x, y, buttons, s_post.modifiers};
    queue->Post(id, &mouse, sizeof(mouse));
}

// The word 1 tells that mouse-look ended; EventBeginMouseLook posts 0 for its start.
void EndMouseLook(CEventQueue* queue) {
    OsInputRestoreCursor();
    PostWord(queue, EVENT_MOUSE_LOOK, 1);
}

// The modifier is set before the event is posted, so a Shift press already carries its own bit.
// Repeated presses of a held key are posted too.
void KeyDown(CEventQueue* queue, uint32_t key, uint32_t flag) {
    BitArraySet(&s_post.keys, key);
    s_post.modifiers |= ModifierOf(key);
    PostKey(queue, EVENT_KEY_DOWN, key, flag);
}

void KeyUp(CEventQueue* queue, uint32_t key, uint32_t flag) {
    if (!BitArrayTest(s_post.keys, key)) {
        // Windows tells of Print Screen only when it is released.
        if (key != KEY_SNAPSHOT)
            return;
        KeyDown(queue, key, 0);
    }
    // Cleared before posting, so the release of Shift no longer carries the Shift bit.
    BitArrayClear(&s_post.keys, key);
    s_post.modifiers &= ~ModifierOf(key);
    PostKey(queue, EVENT_KEY_UP, key, flag);
}

// Every key still down is released when the window loses activation, so none sticks.
void ReleaseKeys(CEventQueue* queue) {
    for (uint32_t key = 0; key < KEYS; ++key) {
        if (BitArrayTest(s_post.keys, key)) {
            // Built here instead of through KeyUp, so that each release carries no modifiers, even
            // that of a key let go before Shift is reached.
            EventKey release = {key, 0, 0};
            queue->Post(EVENT_KEY_UP, &release, sizeof(release));
        }
    }
    s_post.keys.Clear();
    s_post.modifiers = 0;
}

void ButtonDown(CEventQueue* queue, const OsMsg& msg) {
    uint32_t bit = 1u << msg.code;
    // A second press of a held button is dropped, so a press is posted only for a button that was
    // up.
    if (msg.code >= BUTTONS || (s_post.buttons & bit))
        return;
    // Infinity cannot be a fraction of the window, so it marks a press without a position; y just
    // keeps its last value.
    float x = std::numeric_limits<float>::infinity();
    float y = s_post.y;
    // During mouse-look the cursor is hidden and has no position.
    if (!s_post.mouseLook) {
        Position(msg, &s_post.x, &s_post.y);
        x = s_post.x;
        y = s_post.y;
    }
    s_post.buttons |= bit;
    PostMouse(queue, EVENT_BUTTON_DOWN, msg.code, msg.flag, x, y, s_post.buttons);
}

// A release without a known press is dropped, as is a button number out of range.
void ButtonUp(CEventQueue* queue, const OsMsg& msg) {
    uint32_t bit = 1u << msg.code;
    if (msg.code >= BUTTONS || !(s_post.buttons & bit))
        return;
    // The release of a button that started mouse-look leaves x and y alone, so its event carries
    // the last position stored before. The cursor comes back only once no such button is held.
    if (s_post.mouseLook & bit) {
        s_post.mouseLook &= ~bit;
        if (!s_post.mouseLook)
            OsInputRestoreCursor();
        PostWord(queue, EVENT_MOUSE_LOOK, 1);
    } else {
        Position(msg, &s_post.x, &s_post.y);
    }
    s_post.buttons &= ~bit;
    PostMouse(queue, EVENT_BUTTON_UP, msg.code, 0, s_post.x, s_post.y, s_post.buttons);
}

void MouseMove(CEventQueue* queue, const OsMsg& msg) {
    if (s_post.mouseLook) {
        // Here the message's x and y are distances moved, not a place: 40 pixels right in a window
        // 400 wide give 0.1. The sign of y is turned because pixels count downwards and event
        // positions upwards.
        float dx = s_post.width ? float(msg.x) / float(s_post.width) : 0;
        float dy = s_post.height ? -float(msg.y) / float(s_post.height) : 0;
        PostMouse(queue, EVENT_MOUSE_LOOK_MOVE, EVENT_MOUSE_MOVE_CODE, 0, dx, dy, s_post.buttons);
        return;
    }
    float x;
    float y;
    Position(msg, &x, &y);
    // Comparing floats exactly is enough: the same pixel in a window of the same size gives the
    // same quotient.
    if (x == s_post.x && y == s_post.y)
        return;
    s_post.x = x;
    s_post.y = y;
    PostMouse(queue, EVENT_MOUSE_MOVE, EVENT_MOUSE_MOVE_CODE, 0, x, y, s_post.buttons);
}

// Ends mouse-look once, however many buttons started it, then releases the held buttons, lowest
// first. These releases all carry a button state of 0, where ButtonUp would still show the others
// held. The state is cleared after the loop, which reads it.
void CaptureLost(CEventQueue* queue) {
    if (s_post.mouseLook) {
        s_post.mouseLook = 0;
        EndMouseLook(queue);
    }
    for (uint32_t button = 0; button < BUTTONS; ++button) {
        if (s_post.buttons & (1u << button))
            PostMouse(queue, EVENT_BUTTON_UP, button, 0, s_post.x, s_post.y, 0);
    }
    s_post.buttons = 0;
}

// The input method's payload blocks: `headWords` words whose last tells the bytes after them
// (the composition's text and runs are told by its words 7 and 8). The block was made by the input
// method from what an outside input method answered, so counts that run past it drop the message.
void PostImeBlock(CEventQueue* queue, uint32_t id, const OsMsg& msg, uint32_t headWords) {
    // The block belongs to this function from here on, and each path below that has one frees it.
    void* block = msg.data;
    if (!block) {
        LogMsg(1, "Event: input-method message %u without its data", msg.type);
        return;
    }
    size_t size = MemSize(block);
    uint32_t headBytes = headWords * 4;
    // Room for eight words, so `headWords` may be at most 8.
    uint32_t words[8] = {};
    if (size >= headBytes)
        std::memcpy(words, block, headBytes);
    bool composition = id == EVENT_IME_COMPOSITION;
    // Added in 64 bits: in 32 bits, 0xFFFFFFFF and 1 would wrap to 0 and pass the check below.
    uint64_t rest = composition ? uint64_t(words[6]) + words[7] : words[headWords - 1];
    // The head is tested first, since with a shorter block the subtraction would wrap to a huge
    // number. Bytes beyond the counted ones are allowed and are not posted.
    if (size < headBytes || rest > size - headBytes) {
        LogMsg(1, "Event: input-method message %u overruns its block", msg.type);
        MemFree(block);
        return;
    }
    if (!composition) {
        queue->Post(id, block, uint32_t(headBytes + rest));
        MemFree(block);
        return;
    }
    // The composition's event tells the size of its text and runs in a ninth word.
    uint32_t eventBytes = uint32_t(headBytes + 4 + rest);
    auto* data = static_cast<uint8_t*>(MemAlloc(eventBytes, 0, __FILE__, __LINE__));
    std::memcpy(data, block, headBytes);
    uint32_t restBytes = uint32_t(rest);
    std::memcpy(data + headBytes, &restBytes, 4);
    std::memcpy(data + headBytes + 4, static_cast<uint8_t*>(block) + headBytes, restBytes);
    queue->Post(id, data, eventBytes);
    MemFree(data);
    MemFree(block);
}

void PostImeWords(CEventQueue* queue, uint32_t id, const OsMsg& msg) {
    uint32_t words[3] = {uint32_t(msg.x), msg.code, msg.flag};
    queue->Post(id, words, sizeof(words));
}

void Translate(CEventQueue* queue, const OsMsg& msg) {
    switch (msg.type) {
    case OS_MSG_IME_CANDIDATES_CHANGED: PostImeBlock(queue, EVENT_IME_CANDIDATES_CHANGED, msg, 8); break;
    case OS_MSG_IME_CANDIDATES_OPENED: PostImeBlock(queue, EVENT_IME_CANDIDATES_OPENED, msg, 8); break;
    case OS_MSG_IME_CANDIDATES_CLOSED: queue->Post(EVENT_IME_CANDIDATES_CLOSED, nullptr, 0); break;
    case OS_MSG_IME_STATE:
        // Set at once and not on delivery, so the getters may answer with a state whose event is
        // still queued.
        EventSetImeState(msg.code, msg.flag);
        PostImeWords(queue, EVENT_IME_STATE, msg);
        break;
    case OS_MSG_IME_READING: PostImeBlock(queue, EVENT_IME_READING, msg, 4); break;
    case OS_MSG_IME_READING_CLOSED: queue->Post(EVENT_IME_READING_CLOSED, nullptr, 0); break;
    case OS_MSG_IME_SELECTION: PostImeWords(queue, EVENT_IME_SELECTION, msg); break;
    case OS_MSG_IME_COMPOSITION: PostImeBlock(queue, EVENT_IME_COMPOSITION, msg, 8); break;
    case OS_MSG_CHAR: PostKey(queue, EVENT_CHAR, msg.code & 0xFFFF, msg.flag); break;
    case OS_MSG_IME_CHAR: PostKey(queue, EVENT_IME_CHAR, msg.code & 0xFFFF, msg.flag); break;
    case OS_MSG_APP_0: queue->Post(EVENT_DEVICE_LOST, nullptr, 0); break;
    case OS_MSG_APP_1: queue->Post(EVENT_DEVICE_RESET, nullptr, 0); break;
    case OS_MSG_KEY_DOWN: KeyDown(queue, msg.code, msg.flag); break;
    case OS_MSG_KEY_UP: KeyUp(queue, msg.code, msg.flag); break;
    case OS_MSG_KILL_FOCUS: queue->Post(EVENT_FOCUS_LOST, nullptr, 0); break;
    case OS_MSG_BUTTON_DOWN: ButtonDown(queue, msg); break;
    case OS_MSG_MOUSE_LEAVE: queue->Post(EVENT_MOUSE_LEAVE, nullptr, 0); break;
    case OS_MSG_MOUSE_MOVE: MouseMove(queue, msg); break;
    case OS_MSG_BUTTON_UP: ButtonUp(queue, msg); break;
    case OS_MSG_CAPTURE_LOST: CaptureLost(queue); break;
    case OS_MSG_WHEEL:
        // The wheel is ignored during mouse-look, when the cursor has no position to report.
        if (s_post.mouseLook)
            break;
        Position(msg, &s_post.x, &s_post.y);
        PostMouse(queue, EVENT_WHEEL, msg.code, 0, s_post.x, s_post.y, s_post.buttons);
        break;
    case OS_MSG_MOVE: {
        WindowPosition position = {msg.x, msg.y};
        queue->Post(EVENT_WINDOW_MOVE, &position, sizeof(position));
        break;
    }
    case OS_MSG_ACTIVATE_APP: PostWord(queue, EVENT_APP_ACTIVATE, msg.code ? 1 : 0); break;
    case OS_MSG_ACTIVATE:
        // Only deactivation matters; gaining activation presses nothing.
        if (!msg.code)
            ReleaseKeys(queue);
        break;
    case OS_MSG_SET_FOCUS: queue->Post(EVENT_FOCUS_GAINED, nullptr, 0); break;
    case OS_MSG_SIZE: {
        // Negative sizes become 0, which Position and MouseMove test before they divide. The new
        // size holds for the mouse messages that follow in the same step.
        s_post.width = uint32_t(msg.x > 0 ? msg.x : 0);
        s_post.height = uint32_t(msg.y > 0 ? msg.y : 0);
        WindowSize size = {s_post.width, s_post.height};
        queue->Post(EVENT_WINDOW_SIZE, &size, sizeof(size));
        break;
    }
    default: break;
    }
}

// Each pad's reading against the last: axes first, then each changed button, lowest first. A pad
// that went away reads as all zero, so its held buttons are released before it is removed.
void PollGamepads(CEventQueue* queue) {
    for (uint32_t pad = 0; pad < OS_INPUT_MAX_GAMEPADS; ++pad) {
        OsGamepadState reading = {};
        bool answered = OsInputGetGamepad(pad, &reading);
        OsGamepadState& last = s_post.pads[pad];
        if (answered && !s_post.padConnected[pad]) {
            // Starting from zero makes buttons already held on a new pad count as presses, posted
            // after the pad was announced.
            last = {};
            PostWord(queue, EVENT_GAMEPAD_ADDED, pad);
            s_post.padConnected[pad] = true;
        }
        // Whatever a failed call left in the reading is thrown away. For a pad that stays away
        // both readings are zero, so nothing is posted.
        if (!answered)
            reading = {};
        if (reading.leftX != last.leftX || reading.leftY != last.leftY || reading.rightX != last.rightX ||
            reading.rightY != last.rightY || reading.leftTrigger != last.leftTrigger ||
            reading.rightTrigger != last.rightTrigger) {
            EventGamepadAxes axes = {pad,          reading.leftX,       reading.leftY,       reading.rightX,
                                     reading.rightY, reading.leftTrigger, reading.rightTrigger};
            queue->Post(EVENT_GAMEPAD_AXES, &axes, sizeof(axes));
        }
        // The differing bits are those that changed: from binary 0101 to 0110 the difference is
        // 0011, so button 0 goes up and button 1 goes down.
        uint32_t changed = reading.buttons ^ last.buttons;
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (!((changed >> bit) & 1))
                continue;
            EventGamepadButton button = {pad, bit};
            queue->Post((reading.buttons >> bit) & 1 ? EVENT_GAMEPAD_DOWN : EVENT_GAMEPAD_UP, &button, sizeof(button));
        }
        last = reading;
        if (!answered && s_post.padConnected[pad]) {
            PostWord(queue, EVENT_GAMEPAD_REMOVED, pad);
            s_post.padConnected[pad] = false;
        }
    }
}

// Takes a record only at its exact size, and copies it because the bytes need not be aligned for
// T.
template <class T>
bool Read(const void* data, uint32_t bytes, T* value) {
    if (bytes != sizeof(T))
        return false;
    std::memcpy(value, data, sizeof(T));
    return true;
}

}  // namespace

void EventInputStep(CEventQueue* queue) {
    // Windows is pumped until it has no more messages or tells to quit; only then are the
    // collected messages translated and the pads read. The quit event goes last, so input that
    // came before it is still posted.
    bool quit = false;
    while (!quit && OsInputPumpMessage(&quit)) {
    }
    OsMsg msg = {};
    while (OsInputNext(&msg))
        Translate(queue, msg);
    PollGamepads(queue);
    if (quit)
        queue->Post(EVENT_QUIT, nullptr, 0);
}

// Follows only events that carry a state. Mouse-look moves are left out because their x and y are
// distances and would overwrite the position.
void EventInputOnDeliver(uint32_t id, const void* data, uint32_t bytes) {
    EventKey key;
    EventMouse mouse;
    WindowSize size;
    switch (id) {
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
        // Recorded events replay as they were written: a damaged one changes nothing.
        if (!Read(data, bytes, &key) || key.code >= KEYS)
            return;
        if (id == EVENT_KEY_DOWN)
            BitArraySet(&s_asyncState.keys, key.code);
        else
            BitArrayClear(&s_asyncState.keys, key.code);
        // Taken from the event and not worked out from the keys, so the modifiers match what was
        // true when it was posted.
        s_asyncState.modifiers = key.modifiers;
        break;
    case EVENT_BUTTON_DOWN:
    case EVENT_MOUSE_MOVE:
    case EVENT_BUTTON_UP:
    case EVENT_WHEEL:
        if (!Read(data, bytes, &mouse))
            return;
        s_asyncState.x = mouse.x;
        s_asyncState.y = mouse.y;
        s_asyncState.buttons = mouse.buttons;
        break;
    case EVENT_WINDOW_SIZE:
        if (!Read(data, bytes, &size))
            return;
        s_asyncState.width = size.width;
        s_asyncState.height = size.height;
        break;
    default: break;
    }
}

bool EventIsButtonDown(uint32_t button) {
    ASSERT(button < BUTTONS);
    return (s_asyncState.buttons >> button) & 1;
}

bool EventIsKeyDown(uint32_t key) {
    ASSERT(key < KEYS);
    return BitArrayTest(s_asyncState.keys, key);
}

// Asks the system directly, so unlike EventIsKeyDown the answer belongs to now and not to the
// event being handled.
bool EventIsKeyToggled(uint32_t key) {
    ASSERT(key < KEYS);
    return OsInputIsKeyToggled(key);
}

void EventGetClientSize(uint32_t* width, uint32_t* height) {
    *width = s_asyncState.width;
    *height = s_asyncState.height;
}

// Meant to be called while a button is held, as a handler sees it. The button may have been
// released since, with that release still queued, so s_post decides whether mouse-look starts. The
// cursor is hidden only after that test, and nothing starts if hiding fails.
void EventBeginMouseLook(uint32_t button) {
    if (EventContextIsPlayback())
        return;
    ASSERT(button < BUTTONS);
    ASSERT_MSG(s_asyncState.buttons, "s_asyncState.buttonState");
    if (!(s_post.buttons & (1u << button)) || !OsInputHideCursor())
        return;
    s_post.mouseLook |= 1u << button;
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    PostWord(&context->queue, EVENT_MOUSE_LOOK, 0);
}

void EventSetImeState(uint32_t code, uint32_t flag) {
    s_post.imeCode = code;
    s_post.imeFlag = flag;
}

uint32_t EventGetImeCode() {
    return s_post.imeCode;
}

uint32_t EventGetImeFlag() {
    return s_post.imeFlag;
}
