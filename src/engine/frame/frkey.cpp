// Keyboard focus and key routing of frinput.h and frameint.h: each key down goes to the focus frame
// unless a registered frame wins by precedence, and its key up to the frame that got the down;
// characters follow the key down that made them; modal frames keep keys to themselves.
#include <cstddef>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/hash.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"

namespace {

// Nodes with this key live in `KeyState::chars`, not in the registrations table, so code that
// removes a node must not look for a table entry under it.
const uint32_t FRAME_KEY_CHARS = ~0u;  // the key of character registrations
const uint32_t FRAME_KEY_REPEAT_FLAG = 0x4000;

// The nodes of one key value, in insertion order.
struct KeyEntry {
    THashKeyVal<uint32_t> key;
    THashLink<KeyEntry> link;
    TList<FrameKeyNode> nodes{int32_t(offsetof(FrameKeyNode, keyLink))};
};

using KeyTable = THashTable<KeyEntry, THashKeyVal<uint32_t>>;

// `modalStack` and `savedFocus` run in parallel: one index means the same modal frame in both, so
// they must grow and shrink together. `pressed` is keyed by the key that physically went down,
// while its nodes carry the key that was delivered, which a remap may have changed.
struct KeyState {
    Frame* focus = nullptr;
    TArray<Frame*> modalStack;
    TArray<Frame*> savedFocus;  // the focus when each modal frame arrived
    KeyTable registrations{int32_t(offsetof(KeyEntry, link))};
    KeyTable pressed{int32_t(offsetof(KeyEntry, link))};
    TList<FrameKeyNode> chars{int32_t(offsetof(FrameKeyNode, keyLink))};
    uint32_t imeState = 0;
};

KeyState& KeyInput() {
    static KeyState s_state;
    return s_state;
}

// A new entry has no nodes yet. For registrations the caller links one at once; in `pressed` an
// entry may stay empty, and then it just records that the key is down.
KeyEntry* FindOrAdd(KeyTable* table, uint32_t key) {
    KeyEntry* entry = table->Find(key);
    if (!entry) {
        entry = MemNewObject<KeyEntry>(__FILE__, __LINE__);
        entry->key.m_value = key;
        table->Add(entry, THashKeyVal<uint32_t>::Hash(key));
    }
    return entry;
}

// Used for registrations only. An empty entry in `pressed` still has a meaning and goes away with
// the key up.
void DropIfEmpty(KeyTable* table, KeyEntry* entry) {
    if (entry->nodes.Head())
        return;
    table->Remove(entry);
    MemDeleteObject(entry);
}

// The node comes back unlinked; the caller must put it in the key's list and in the frame's list.
FrameKeyNode* NewNode(uint32_t key, uint32_t flags, Frame* frame) {
    FrameKeyNode* node = MemNewObject<FrameKeyNode>(__FILE__, __LINE__);
    node->key = key;
    node->flags = flags;
    node->frame = frame;
    return node;
}

// Climbs from the frame through its parents until it meets the newest modal frame, so that frame
// and everything below it in the tree pass. With no modal frame, every frame passes.
bool InTopModal(const Frame* frame) {
    const TArray<Frame*>& stack = KeyInput().modalStack;
    if (!stack.Count())
        return true;
    const Frame* top = stack[stack.Count() - 1];
    for (; frame; frame = IFrameParent(frame)) {
        if (frame == top)
            return true;
    }
    return false;
}

// The focus frame counts even when it is outside the top modal frame, but like the others it must
// be visible and enabled. Null is not eligible, so callers may pass a missing frame.
bool IsEligible(const Frame* frame) {
    if (!frame || !FrameIsVisible(frame->msg.id) || !FrameIsEnabledInTree(frame->msg.id))
        return false;
    return frame == KeyInput().focus || InTopModal(frame);
}

// Whether `candidate` with `candFlags` takes the key from `current` with `curFlags`.
bool Beats(const Frame* current, uint32_t curFlags, const Frame* candidate, uint32_t candFlags, uint32_t key) {
    // Eligibility comes before all precedence: an ineligible candidate never wins, and an
    // ineligible or null current holder loses to any eligible one.
    if (!IsEligible(candidate))
        return false;
    if (!IsEligible(current))
        return true;
    // Only flags that differ can decide; a flag both sides have, or both lack, falls through to
    // the next rule.
    uint32_t differ = curFlags ^ candFlags;
    // For F1 to F12 a registration beats the plain focus frame, which competes with flags 0. On
    // other keys the focus wins unless the registration has FRAME_KEY_OVERRIDE.
    if (key >= KEY_F1 && key <= KEY_F12 && (differ & FRAME_KEY_REGISTERED))
        return (candFlags & FRAME_KEY_REGISTERED) != 0;
    if (differ & FRAME_KEY_OVERRIDE)
        return (candFlags & FRAME_KEY_OVERRIDE) != 0;
    const Frame* focus = KeyInput().focus;
    if (current == focus)
        return false;
    if (candidate == focus)
        return true;
    // A registration for particular modifiers is more specific than one that takes any, so it
    // wins.
    if (differ & FRAME_KEY_ANY_MODIFIERS)
        return !(candFlags & FRAME_KEY_ANY_MODIFIERS);
    // The comparison is strict, so at equal depth the current holder stays, which in a list walk
    // is the node registered earlier.
    return IFrameCacheDrawDepth(candidate) > IFrameCacheDrawDepth(current);
}

// The modifiers must match exactly: a registration with only FRAME_KEY_CTRL does not match when
// control and shift are both held. A modifier key counts as its own modifier, so KEY_ALT
// registered with flags 0 matches when `modifiers` is KEY_MOD_ALT, not 0.
bool Matches(const FrameKeyNode* node, uint32_t key, uint32_t modifiers) {
    if (node->flags & FRAME_KEY_ANY_MODIFIERS)
        return true;
    uint32_t wanted = 0;
    if ((node->flags & FRAME_KEY_ALT) || key == KEY_ALT)
        wanted |= KEY_MOD_ALT;
    if ((node->flags & FRAME_KEY_CTRL) || key == KEY_CTRL)
        wanted |= KEY_MOD_CTRL;
    if ((node->flags & FRAME_KEY_SHIFT) || key == KEY_SHIFT)
        wanted |= KEY_MOD_SHIFT;
    return modifiers == wanted;
}

// The best eligible node of `nodes` for `key` and `modifiers`; none when no node is eligible.
// Looking does not send messages, so the list cannot change meanwhile.
FrameKeyNode* Best(const TList<FrameKeyNode>& nodes, uint32_t key, uint32_t modifiers, uint32_t pressedKey,
                   bool matchModifiers) {
    FrameKeyNode* best = nullptr;
    for (FrameKeyNode* node = nodes.Head(); node; node = nodes.Next(node)) {
        if (matchModifiers && !Matches(node, key, modifiers))
            continue;
        // While `best` is null the comparison runs against a null frame, so the first eligible
        // node is taken and later ones must beat it.
        if (Beats(best ? best->frame : nullptr, best ? best->flags : 0, node->frame, node->flags, pressedKey))
            best = node;
    }
    return best;
}

// `key` selects the list and may be a remapped key; `pressedKey` is what was physically pressed
// and decides whether the function key rule applies.
FrameKeyNode* FindRegistration(uint32_t key, uint32_t modifiers, uint32_t pressedKey) {
    KeyEntry* entry = KeyInput().registrations.Find(key);
    return entry ? Best(entry->nodes, key, modifiers, pressedKey, true) : nullptr;
}

void RemoveRegistration(FrameKeyNode* node) {
    KeyState& state = KeyInput();
    // The key is copied first because the node is gone by the time the table entry is looked up.
    uint32_t key = node->key;
    MemDeleteObject(node);
    if (key == FRAME_KEY_CHARS)
        return;
    if (KeyEntry* entry = state.registrations.Find(key))
        DropIfEmpty(&state.registrations, entry);
}

// The message takes a pointer to writable data, so the receiver gets a copy and the caller's
// record stays as it was.
uint32_t Send(Frame* frame, uint32_t msgId, const FrameMsgKey& record) {
    FrameMsgKey copy = record;
    return IFrameSend(frame, msgId, &copy, nullptr);
}

// `gained` travels as the pointer value itself, 1 or 0; there is no record behind it.
void SendFocus(Frame* frame, uint32_t gained) {
    IFrameSend(frame, FRAME_MSG_FOCUS, reinterpret_cast<void*>(uintptr_t(gained)), nullptr);
}

// The focus frame loses the focus without a new one.
void DropFocus() {
    KeyState& state = KeyInput();
    Frame* old = state.focus;
    if (!old)
        return;
    // The focus is cleared before the state change and the message, so whatever runs during them
    // already sees no focus and can set a new one without it being wiped afterwards.
    state.focus = nullptr;
    IFrameModifyState(old, 0, FRAME_STATE_FOCUS, 0);
    SendFocus(old, 0);
}

// Every key the frame holds is released, first held first, until the frame is gone.
void ReleaseKeys(Frame* frame) {
    // The id is taken up front because a key up handler may destroy the frame, after which `frame`
    // must not be read.
    uint32_t frameId = frame->msg.id;
    while (FrameKeyNode* node = frame->key.dispatchList.Head()) {
        ASSERT_MSG(node->frame == frame, "node->frame == frame");
        FrameMsgKey record = {node->key, 0, 0};
        // The node is deleted before its message goes out, so the loop always advances and a
        // nested release cannot send the same key up twice. The entry in `pressed` remains, now
        // perhaps empty, until the physical key up, which then has nothing left to send to this
        // frame.
        MemDeleteObject(node);
        Send(frame, FRAME_MSG_KEY_UP, record);
        if (!IFrameAlive(frameId))
            return;
    }
}

Frame* FocusFrameOrNull(uint32_t frameId) {
    return frameId ? IFrameGet(frameId) : nullptr;
}

// The event must have exactly the size of EventKey. It is copied out rather than cast, so `data`
// needs no particular alignment.
bool ReadKey(const EventHdr* hdr, const void* data, FrameMsgKey* key) {
    if (hdr->bytes != sizeof(EventKey))
        return false;
    EventKey event;
    std::memcpy(&event, data, sizeof(event));
    *key = {event.code, event.flag, event.modifiers};
    return true;
}

// The mark is only ever set here, never cleared, so an unhandled event keeps what an earlier
// handler wrote.
void Consume(const EventHdr* hdr, uint32_t handled) {
    if (handled && hdr->consumed)
        *hdr->consumed = 1;
}

}  // namespace

void IFrameOnKeyDown(const EventHdr* hdr, const void* data) {
    FrameMsgKey key;
    if (ReadKey(hdr, data, &key))
        Consume(hdr, IFrameKeyDown(key));
}

void IFrameOnKeyUp(const EventHdr* hdr, const void* data) {
    FrameMsgKey key;
    if (ReadKey(hdr, data, &key))
        IFrameKeyUp(key);
}

void IFrameOnChar(const EventHdr* hdr, const void* data) {
    FrameMsgKey record;
    if (!ReadKey(hdr, data, &record))
        return;
    KeyState& state = KeyInput();
    // Modifiers are not matched for characters, so the best eligible registration takes them all.
    if (FrameKeyNode* node = Best(state.chars, FRAME_KEY_CHARS, 0, FRAME_KEY_CHARS, false)) {
        // A repeated character that the winner did not ask for is dropped, yet still consumed; it
        // does not fall back to the focus frame.
        if (!record.repeat || (node->flags & FRAME_KEY_REPEAT))
            Send(node->frame, FRAME_MSG_CHAR, record);
        Consume(hdr, 1);
        return;
    }
    // The focus frame types only what its own key downs made.
    if (IsEligible(state.focus) && state.focus->key.dispatchList.Head())
        Consume(hdr, Send(state.focus, FRAME_MSG_CHAR, record) | 1);
}

// --- Input-method events: passed to the focus frame as records made from the event ---

namespace {

// Null when there is no focus or the focus frame is hidden or disabled; the input-method handlers
// then drop their event.
Frame* ImeReceiver() {
    Frame* focus = KeyInput().focus;
    return IsEligible(focus) ? focus : nullptr;
}

const uint32_t IME_HEAD_BYTES = 32;
const uint32_t IME_COMPOSE_HEAD_BYTES = 36;

// `rest` points into the event's own data, so a receiver that needs those bytes later must copy
// them.
struct ImeBlock {
    uint32_t words[8];
    const void* rest;
};

// `index` counts 4-byte words, so index 6 reads bytes 24 to 27. The caller must have checked the
// event's size first.
uint32_t Word(const void* data, uint32_t index) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(data) + index * 4, 4);
    return value;
}

// Events 15 and 17: the head, then a pointer to the bytes after it.
void SendImeBlock(const EventHdr* hdr, const void* data, uint32_t msgId) {
    Frame* focus = ImeReceiver();
    if (!focus || hdr->bytes < IME_HEAD_BYTES)
        return;
    ImeBlock block;
    std::memcpy(block.words, data, IME_HEAD_BYTES);
    block.rest = static_cast<const uint8_t*>(data) + IME_HEAD_BYTES;
    IFrameSend(focus, msgId, &block, nullptr);
}

}  // namespace

void IFrameOnImeCandidatesChanged(const EventHdr* hdr, const void* data) {
    SendImeBlock(hdr, data, 22);
}

void IFrameOnImeCandidatesClosed(const EventHdr*, const void*) {
    if (Frame* focus = ImeReceiver())
        IFrameSend(focus, 23, nullptr, nullptr);
}

void IFrameOnImeCandidatesOpened(const EventHdr* hdr, const void* data) {
    SendImeBlock(hdr, data, 24);
}

// Unlike IFrameOnChar, this goes straight to the focus frame: character registrations are not
// asked, no held key is needed and the event is not marked as consumed.
void IFrameOnImeChar(const EventHdr* hdr, const void* data) {
    FrameMsgKey record;
    Frame* focus = ImeReceiver();
    if (focus && ReadKey(hdr, data, &record))
        Send(focus, FRAME_MSG_CHAR, record);
}

namespace {

struct ImeReadingRecord {
    uint32_t words[4];
    const void* rest;
};

}  // namespace

void IFrameOnImeReading(const EventHdr* hdr, const void* data) {
    Frame* focus = ImeReceiver();
    if (!focus || hdr->bytes < 16)
        return;
    // A zero second word has the same effect as the closed event: the focus frame gets message 26
    // and no record.
    if (!Word(data, 1)) {
        IFrameSend(focus, 26, nullptr, nullptr);
        return;
    }
    ImeReadingRecord record;
    std::memcpy(record.words, data, sizeof(record.words));
    record.rest = static_cast<const uint8_t*>(data) + sizeof(record.words);
    IFrameSend(focus, 27, &record, nullptr);
}

void IFrameOnImeReadingClosed(const EventHdr*, const void*) {
    if (Frame* focus = ImeReceiver())
        IFrameSend(focus, 26, nullptr, nullptr);
}

void IFrameOnImeSelection(const EventHdr* hdr, const void* data) {
    Frame* focus = ImeReceiver();
    if (!focus || hdr->bytes < 12)
        return;
    uint32_t words[3];
    std::memcpy(words, data, sizeof(words));
    IFrameSend(focus, 28, words, nullptr);
}

namespace {

// `text` and `second` point into the event's data; `second` follows directly after `text` and is
// null when `secondWord` is zero.
struct ImeCompositionRecord {
    uint32_t words[5];
    const wchar_t* text;
    uint32_t length;
    const wchar_t* second;
    uint32_t secondWord;
};

}  // namespace

void IFrameOnImeComposition(const EventHdr* hdr, const void* data) {
    Frame* focus = ImeReceiver();
    if (!focus || hdr->bytes < IME_COMPOSE_HEAD_BYTES)
        return;
    uint32_t textBytes = Word(data, 6);
    // The size check above keeps this subtraction from wrapping. An event of 46 bytes leaves 10
    // for the text, so a `textBytes` of 12 is rejected.
    if (textBytes > hdr->bytes - IME_COMPOSE_HEAD_BYTES)
        return;
    ImeCompositionRecord record;
    std::memcpy(record.words, data, sizeof(record.words));
    record.text = reinterpret_cast<const wchar_t*>(static_cast<const uint8_t*>(data) + IME_COMPOSE_HEAD_BYTES);
    // The event gives the length in bytes, the record in 2-byte units: 10 bytes become 5.
    record.length = textBytes / 2;
    record.secondWord = Word(data, 5);
    record.second = record.secondWord ? record.text + record.length : nullptr;
    IFrameSend(focus, 29, &record, nullptr);
}


// Both lists of a frame link through `frameLink`, because `keyLink` already holds the node in its
// key's list. A node is in one of the two, never in both.
FrameKeyPart::FrameKeyPart() {
    dispatchList.SetLinkOffset(int32_t(offsetof(FrameKeyNode, frameLink)));
    registerList.SetLinkOffset(int32_t(offsetof(FrameKeyNode, frameLink)));
}

// --- Focus ---

uint32_t FrameSetFocus(uint32_t frameId) {
    KeyState& state = KeyInput();
    Frame* frame = FocusFrameOrNull(frameId);
    // Setting the focus to where it already is sends no messages, and a hidden frame is refused
    // before the old focus is disturbed.
    if (frame == state.focus || (frame && !FrameIsVisible(frameId)))
        return 0;
    Frame* old = state.focus;
    // Cleared before the old frame is told, so that a non-null focus after the message can only
    // mean that a handler chose a new one. That nested choice stands, and its id is returned.
    state.focus = nullptr;
    if (old) {
        IFrameModifyState(old, 0, FRAME_STATE_FOCUS, 0);
        SendFocus(old, 0);
        if (state.focus)
            return state.focus->msg.id;
    }
    // The loss message may have destroyed the frame that was to get the focus; the focus then
    // stays empty.
    if (frame && !FrameIsValid(frameId))
        return 0;
    state.focus = frame;
    if (!frame)
        return 0;
    IFrameModifyState(frame, FRAME_STATE_FOCUS, 0, 0);
    return IFrameSend(frame, FRAME_MSG_FOCUS, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
}

uint32_t FrameGetFocus() {
    Frame* focus = KeyInput().focus;
    return focus ? focus->msg.id : 0;
}

// --- Registrations ---

void FrameRegisterKey(uint32_t frameId, uint32_t key, uint32_t flags) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    KeyEntry* entry = FindOrAdd(&KeyInput().registrations, key);
    // For one key a frame holds either a single any-modifiers node or nodes with differing flags.
    // The walk keeps it so: an identical or an any-modifiers node makes the new registration
    // superfluous, and a new any-modifiers one replaces the frame's narrower ones.
    for (FrameKeyNode* node = entry->nodes.Head(); node;) {
        FrameKeyNode* next = entry->nodes.Next(node);
        if (node->frame == frame) {
            if (node->flags == (flags | FRAME_KEY_REGISTERED) || (node->flags & FRAME_KEY_ANY_MODIFIERS))
                return;
            // Deleted directly and not through RemoveRegistration, which could drop `entry` once
            // it is empty while the new node still has to be linked into it.
            if (flags & FRAME_KEY_ANY_MODIFIERS)
                MemDeleteObject(node);
        }
        node = next;
    }
    FrameKeyNode* node = NewNode(key, flags | FRAME_KEY_REGISTERED, frame);
    entry->nodes.Link(node);
    frame->key.registerList.Link(node);
}

void FrameUnregisterKey(uint32_t frameId, uint32_t key, uint32_t flags) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    TList<FrameKeyNode>& list = frame->key.registerList;
    for (FrameKeyNode* node = list.Head(); node;) {
        // Fetched before the removal, since the node's links are gone afterwards.
        FrameKeyNode* next = list.Next(node);
        // Stored flags include FRAME_KEY_REGISTERED, which callers do not pass, so it is masked
        // out. The rest must be equal: unregistering with flags 0 leaves a registration made with
        // FRAME_KEY_CTRL in place.
        if (node->key == key && key != FRAME_KEY_CHARS && (node->flags & ~FRAME_KEY_REGISTERED) == flags)
            RemoveRegistration(node);
        node = next;
    }
}

void FrameUnregisterKeys(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    while (FrameKeyNode* node = frame->key.registerList.Head())
        RemoveRegistration(node);
}

void FrameRegisterChars(uint32_t frameId, uint32_t flags) {
    ASSERT(frameId);
    // The old registration goes first, so a frame has at most one for characters and calling again
    // just replaces the flags.
    FrameUnregisterChars(frameId);
    Frame* frame = IFrameGet(frameId);
    FrameKeyNode* node = NewNode(FRAME_KEY_CHARS, flags, frame);
    KeyInput().chars.Link(node);
    frame->key.registerList.Link(node);
}

void FrameUnregisterChars(uint32_t frameId) {
    ASSERT(frameId);
    TList<FrameKeyNode>& list = IFrameGet(frameId)->key.registerList;
    for (FrameKeyNode* node = list.Head(); node; node = list.Next(node)) {
        if (node->key == FRAME_KEY_CHARS) {
            RemoveRegistration(node);
            // One match is all there can be, and the loop could not continue from the deleted node
            // anyway.
            return;
        }
    }
}

// --- Routing ---

uint32_t IFrameKeyDown(const FrameMsgKey& key) {
    // The mouse code is asked first. If it takes the key, nothing is recorded as pressed, so the
    // matching key up finds no entry and is ignored.
    if (IFrameMouseEscape(key.key))
        return 1;
    KeyState& state = KeyInput();
    KeyEntry* pressed = nullptr;
    if (!key.repeat) {
        // A second down without an up between is out of step: it is swallowed.
        if (state.pressed.Find(key.key))
            return 1;
        // Recorded even if no frame ends up receiving the key, so that a further down without an
        // up is still recognised.
        pressed = FindOrAdd(&state.pressed, key.key);
    }
    // The focus frame is the default receiver and competes with flags 0. A registration replaces
    // it only by winning in Beats: for a letter key, for example, an eligible focus yields only to
    // FRAME_KEY_OVERRIDE.
    Frame* receiver = state.focus;
    uint32_t flags = 0;
    uint32_t delivered = key.key;
    if (FrameKeyNode* node = FindRegistration(key.key, key.modifiers, key.key)) {
        if (Beats(receiver, flags, node->frame, node->flags, key.key)) {
            receiver = node->frame;
            flags = node->flags;
        }
    }
    uint32_t remapped = IFrameKeyRemap(key.key);
    if (remapped != key.key) {
        // The remapped key is a second chance: its registration must beat whoever won under the
        // original key, and the receiver sees the remapped key only if it does.
        FrameKeyNode* node = FindRegistration(remapped, key.modifiers, key.key);
        if (node && Beats(receiver, flags, node->frame, node->flags, key.key)) {
            receiver = node->frame;
            flags = node->flags;
            delivered = remapped;
        }
    }
    if (!receiver)
        return 0;
    // The focus frame gets all repeats, other frames only those they asked for with
    // FRAME_KEY_REPEAT.
    if (key.repeat && receiver != state.focus && !(flags & FRAME_KEY_REPEAT))
        return 0;
    if (pressed) {
        // The node is linked before the message is sent, so that if the handler destroys or
        // disables the receiver, ReleaseKeys finds the key there. It stores `delivered`, which
        // makes the key up name the same key as the down.
        FrameKeyNode* node = NewNode(delivered, flags, receiver);
        pressed->nodes.Link(node);
        receiver->key.dispatchList.Link(node);
    }
    return Send(receiver, FRAME_MSG_KEY_DOWN, FrameMsgKey{delivered, key.repeat, key.modifiers});
}

void IFrameKeyUp(const FrameMsgKey& key) {
    KeyState& state = KeyInput();
    KeyEntry* entry = state.pressed.Find(key.key);
    if (!entry)
        return;
    // The entry stays until its last node went: a down of the same key meanwhile is out of step.
    while (FrameKeyNode* node = entry->nodes.Head()) {
        Frame* frame = node->frame;
        FrameMsgKey record = {node->key, key.repeat, key.modifiers};
        // Deleted before sending, because the handler may destroy the frame and its teardown walks
        // the same nodes.
        MemDeleteObject(node);
        Send(frame, FRAME_MSG_KEY_UP, record);
    }
    state.pressed.Remove(entry);
    MemDeleteObject(entry);
}

uint32_t IFrameKeyImeState() {
    return KeyInput().imeState;
}

void IFrameKeyOnImeState(const EventHdr* hdr, const void* data) {
    if (hdr->bytes < 12)
        return;
    uint32_t words[2] = {Word(data, 1), Word(data, 2)};
    // Stored before the message goes out and also without a receiver, so IFrameKeyImeState is
    // current in either case.
    KeyInput().imeState = words[1];
    if (Frame* focus = ImeReceiver())
        IFrameSend(focus, 25, words, nullptr);
}

// --- The frame's life ---

void IFrameKeyOnCreate(Frame* frame) {
    if (!(frame->style & FRAME_STYLE_MODAL))
        return;
    KeyState& state = KeyInput();
    state.modalStack.Add(frame);
    // The focus must be saved before DropFocus clears it; IFrameKeyTeardown gives it back.
    state.savedFocus.Add(state.focus);
    DropFocus();
}

void IFrameKeyOnState(Frame* frame, uint32_t state, uint32_t changed) {
    const uint32_t unseen = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;
    // `state` holds the new bits and `changed` those that flipped, so the exclusive or restores
    // the old ones.
    uint32_t old = state ^ changed;
    Frame* focus = KeyInput().focus;
    // Only a switch between seen and unseen matters: going from hidden to hidden and transparent
    // is none. The focus frame is tested, not `frame`, because the change may be on a different
    // frame that affects it.
    if (!(old & unseen) != !(state & unseen) && focus && !FrameIsVisible(focus->msg.id))
        DropFocus();
    // The frame is checked again because DropFocus sends a message that may have destroyed it.
    if ((changed & FRAME_STATE_DISABLED) && (state & FRAME_STATE_DISABLED) && IFrameAlive(frame->msg.id))
        ReleaseKeys(frame);
}

void IFrameKeyTeardown(Frame* frame) {
    KeyState& state = KeyInput();
    if (frame->style & FRAME_STYLE_MODAL) {
        ASSERT_MSG(state.modalStack.Count(), "s_modalStack.Count()");
        uint32_t index = state.modalStack.Count();
        // Searches from the top, since the modal frame leaving need not be the newest. With two
        // entries it tests 1, then 0; if neither matches, the last decrement wraps `index` to ~0u.
        while (index-- > 0 && state.modalStack[index] != frame) {
        }
        ASSERT_MSG(index != ~0u, "index != (unsigned)-1");
        if (index != ~0u) {
            // Both arrays are shortened before the focus is set, because setting it sends messages
            // and their handlers must no longer find this frame on the stack.
            Frame* saved = state.savedFocus[index];
            state.modalStack.DeleteOrdered(index);
            state.savedFocus.DeleteOrdered(index);
            FrameSetFocus(saved ? saved->msg.id : 0);
        }
    }
    if (state.focus == frame)
        DropFocus();
    // Without this, the end of a modal frame still open would give the focus back to a frame that
    // no longer exists.
    for (Frame*& saved : state.savedFocus) {
        if (saved == frame)
            saved = nullptr;
    }
    while (FrameKeyNode* node = frame->key.registerList.Head())
        RemoveRegistration(node);
    // Comes after the registrations are gone, since it sends key up messages and a key down caused
    // by them could otherwise be routed here by registration.
    ReleaseKeys(frame);
    ASSERT(state.focus != frame);
    ASSERT(!frame->key.dispatchList.Head());
    ASSERT(!frame->key.registerList.Head());
}

