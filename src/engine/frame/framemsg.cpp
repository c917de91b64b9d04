// Frame ids, class chains and the delivery of messages of frame.h and frameint.h.
#include <algorithm>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/idmgr.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"

namespace {

// The entry of a destroyed frame's id until the next time step.
Frame* const FRAME_PARKED = reinterpret_cast<Frame*>(intptr_t(-1));

const uint32_t FRAME_CLASS_CHUNK = 21;

// Every global message ever subscribed, with its subscribers in subscription order. Entries stay
// until the program ends.
struct FrameMsgEntry {
    THashKeyVal<uint32_t> key;
    THashLink<FrameMsgEntry> link;
    TList<FrameSubscription> list;
    // A subscription sits in two lists at once, so each list must be told which of the node's two
    // links is its own.
    FrameMsgEntry() { list.SetLinkOffset(int32_t(offsetof(FrameSubscription, msgLink))); }
};

// State shared by all frames: the id table, the ids waiting to be released, the procedures in use
// and the global messages.
struct FrameMsgState {
    TIdMgr<Frame> ids;
    TArray<uint32_t> parked;
    TArray<FrameProc> procs;  // every procedure ever used as a class, sorted by address
    // Frames between IFrameMsgInit and IFrameMsgTeardown; reaching zero shuts down the classes.
    uint32_t liveCount = 0;
    THashTable<FrameMsgEntry, THashKeyVal<uint32_t>> messages{int32_t(offsetof(FrameMsgEntry, link))};

    ~FrameMsgState() {
        while (FrameMsgEntry* entry = messages.Head()) {
            // Frames outliving the program would hold subscriptions into freed entries.
            ASSERT_MSG(!entry->list.Head(), "!m_list.Head()");
            messages.Remove(entry);
            MemDeleteObject(entry);
        }
    }
};

FrameMsgState& State() {
    // Built on first use, so frames may be created before this file's own globals would have been
    // set up.
    static FrameMsgState s_state;
    return s_state;
}

bool ProcLess(FrameProc a, FrameProc b) {
    // The language does not define an order for unrelated function pointers, so their addresses
    // are compared as integers.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Messages 4, 5 and 6 go to a procedure, not to a frame: their header names only the message.
uint32_t CallProcBare(FrameProc proc, uint32_t msgId, void* data) {
    // The class parameter and the result are null for these messages, so a procedure must not
    // write through either.
    FrameMsgHdr hdr = {0, msgId, nullptr, 0, 0, 0};
    return proc(&hdr, data, nullptr);
}

// Adds `proc` to the procedure set; its first use ever sends it message 5.
void NoteProc(FrameProc proc) {
    TArray<FrameProc>& procs = State().procs;
    FrameProc* end = procs.end();
    FrameProc* at = std::lower_bound(procs.begin(), end, proc, ProcLess);
    if (at != end && *at == proc)
        return;
    // The position is kept as an index because Add may move the array and leave the pointer
    // dangling.
    uint32_t index = uint32_t(at - procs.begin());
    procs.Add(proc);
    // Add made room at the end; now the tail moves up by one. Putting B into A, C gives index 1
    // and a count of 3, so 3 - 1 - 1 = 1 entry moves from 1 to 2.
    procs.Move(index + 1, index, procs.Count() - index - 1);
    procs[index] = proc;
    // Sent after the insertion, so a procedure that creates frames of its own class while handling
    // this is found in the set and not initialised twice.
    CallProcBare(proc, FRAME_MSG_CLASS_INIT, nullptr);
}

uint32_t CallClass(Frame* frame, uint32_t index, uint32_t msgId, void* data, void* result) {
    FrameClass& curr = frame->msg.classes[index];
    ASSERT_MSG(curr.proc, "curr->proc");
    // The class's own index travels in the header; FrameDefProc reads it to know where to continue
    // downward.
    FrameMsgHdr hdr = {frame->msg.id, msgId, &curr.param, frame->style, curr.flags, index};
    return curr.proc(&hdr, data, result);
}

// The most derived class that receives messages, or -1.
int32_t DispatchIndex(const Frame* frame) {
    const TArray<FrameClass>& classes = frame->msg.classes;
    // Slots without the flag are passed over, which keeps messages away from classes not yet
    // created or already destroyed. An empty chain gives -1.
    for (uint32_t index = classes.Count(); index-- > 0;) {
        if (classes[index].proc && (classes[index].flags & CLASS_FLAG_DISPATCHABLE))
            return int32_t(index);
    }
    return -1;
}

// Gives slot `index` a procedure, which the frame's classes receive from then on.
void GiveSlot(Frame* frame, uint32_t index, FrameProc proc, uint32_t classFlags) {
    FrameClass& slot = frame->msg.classes[index];
    slot.proc = proc;
    // The flag is set before the creation message, so messages the procedure sends to its own
    // frame meanwhile already reach it.
    slot.flags = classFlags | CLASS_FLAG_DISPATCHABLE;
    if (!proc)
        return;
    NoteProc(proc);
    // Creation data is a pointer to the creation parameter; a class added to a living frame has
    // none, so it finds null there.
    void* param = nullptr;
    CallClass(frame, index, FRAME_MSG_CREATE, &param, nullptr);
}

FrameSubscription* FindSubscription(Frame* frame, uint32_t msgId) {
    TList<FrameSubscription>& list = frame->msg.subscriptions;
    for (FrameSubscription* node = list.Head(); node; node = list.Next(node)) {
        if (node->id == msgId)
            return node;
    }
    return nullptr;
}

}  // namespace

FrameMsgPart::FrameMsgPart() : classes(FRAME_CLASS_CHUNK) {
    subscriptions.SetLinkOffset(int32_t(offsetof(FrameSubscription, frameLink)));
}

// --- Ids ---

Frame* IFrameGet(uint32_t frameId) {
    ASSERT_MSG(FrameIsValid(frameId), "Validate(id)");
    return State().ids.Get(frameId);
}

Frame* IFrameGetOrRoot(uint32_t frameId) {
    // Id 0 is never a frame's own id, which leaves it free to mean the root.
    return frameId ? IFrameGet(frameId) : IFrameRoot();
}

bool FrameIsValid(uint32_t frameId) {
    TIdMgr<Frame>& ids = State().ids;
    // The range is checked before the table is read, so any number may be passed, including ids
    // never given out.
    if (!frameId || frameId >= ids.Count())
        return false;
    Frame* frame = ids.Peek(frameId);
    return frame && frame != FRAME_PARKED;
}

void IFrameMsgInit(Frame* frame, uint32_t childCode) {
    FrameMsgState& state = State();
    frame->msg.childCode = childCode;
    frame->msg.id = state.ids.New(frame);
    ++state.liveCount;
}

void IFrameMsgTeardown(Frame* frame) {
    FrameMsgState& state = State();
    if (frame->msg.id) {
        // The id is parked and not freed at once. Code still holding it in this time step finds it
        // invalid and cannot reach a new frame that was given the same number.
        state.ids.Replace(frame->msg.id, FRAME_PARKED);
        state.parked.Add(frame->msg.id);
    }
    // Deleting the head shortens the list, which is what ends this loop.
    while (FrameSubscription* node = frame->msg.subscriptions.Head())
        MemDeleteObject(node);  // its links unlink it from both lists
    ASSERT_MSG(state.liveCount, "s_liveCount");
    if (--state.liveCount == 0) {
        for (uint32_t index = state.procs.Count(); index-- > 0;) {
            FrameProc proc = state.procs[index];
            ASSERT(proc);
            CallProcBare(proc, FRAME_MSG_CLASS_SHUTDOWN, nullptr);
        }
        // With the set empty, the next frame created sends its classes the initialising message
        // again.
        state.procs.Clear();
    }
    frame->msg.classes.Clear();
}

void IFrameReleaseParkedIds() {
    FrameMsgState& state = State();
    // Only from here on can these ids be handed out again.
    for (uint32_t index : state.parked) {
        ASSERT_MSG(index < state.ids.Count(), "index < m_refArray.Count()");
        state.ids.Delete(index);
    }
    state.parked.Clear();
}

// --- Class chains ---

void IFrameBuildChain(Frame* frame, uint32_t parentId, FrameProc proc, void* createParam,
                      TArray<void*>* createParams) {
    TArray<FrameClass>& classes = frame->msg.classes;
    void* param = createParam;
    uint32_t pendingFlags = 0;
    // Walks from the most derived class to its base. Each procedure names the next one in the
    // query; leaving the base null ends the chain.
    while (proc) {
        NoteProc(proc);
        classes.Add(FrameClass{proc, nullptr, pendingFlags});
        createParams->Add(param);
        // The style is passed by address, so a class can change it for the frame being built. The
        // base parameter starts as the class's own, so a base receives the same one unless the
        // class replaces it.
        FrameBaseQuery query = {parentId, &frame->style, param, nullptr, 0, param};
        CallProcBare(proc, FRAME_MSG_BASE_QUERY, &query);
        ASSERT_MSG(!(query.baseFlags & CLASS_FLAG_DISPATCHABLE), "!(baseFlags & CLASS_FLAG_DISPATCHABLE)");
        // A procedure naming itself as its base would never let the loop end.
        ASSERT_MSG(query.baseProc != proc, "baseProc != proc");
        proc = query.baseProc;
        param = query.baseParam;
        // These flags describe the base class, so they are held until it is added in the next
        // round.
        pendingFlags = query.baseFlags;
    }
    // Reversing puts the base at index 0 and the most derived class last, where dispatch starts
    // looking. The parameters are swapped along so that equal indices still belong together.
    for (uint32_t low = 0, high = classes.Count(); low + 1 < high; ++low, --high) {
        std::swap(classes[low], classes[high - 1]);
        std::swap((*createParams)[low], (*createParams)[high - 1]);
    }
}

void IFrameCreateClasses(Frame* frame, const TArray<void*>& createParams) {
    // Classes a handler pushes meanwhile received their message 9 when pushed.
    for (uint32_t index = 0; index < createParams.Count(); ++index) {
        // Classes are switched on one by one from the base up, so a message sent during creation
        // reaches the highest class that has been started.
        frame->msg.classes[index].flags |= CLASS_FLAG_DISPATCHABLE;
        void* param = createParams[index];
        CallClass(frame, index, FRAME_MSG_CREATE, &param, nullptr);
    }
}

bool IFrameDestroyClasses(Frame* frame) {
    // The id is copied because the frame may be gone after a handler returns, and only the id can
    // then be asked about.
    uint32_t frameId = frame->msg.id;
    TArray<FrameClass>& classes = frame->msg.classes;
    for (uint32_t index = classes.Count(); index-- > 0;) {
        if (!classes[index].proc)
            continue;
        // The order is the reverse of creation: derived classes go first, while their bases still
        // work.
        CallClass(frame, index, FRAME_MSG_DESTROY, nullptr, nullptr);
        if (!IFrameAlive(frameId))
            return false;
        // Cleared after the call, so messages sent while the lower classes are destroyed no longer
        // reach this one.
        classes[index].flags &= ~CLASS_FLAG_DISPATCHABLE;
    }
    return true;
}

uint32_t FramePushClass(uint32_t frameId, FrameProc proc, uint32_t classFlags) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // An empty slot is added first because the creation message addresses the class by its index.
    // The returned index is what FrameSetClass and FramePopClass expect.
    uint32_t index = frame->msg.classes.Add(FrameClass{nullptr, nullptr, 0});
    GiveSlot(frame, index, proc, classFlags);
    return index;
}

void FrameSetClass(uint32_t frameId, uint32_t index, FrameProc proc, uint32_t classFlags) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    ASSERT_MSG(index < frame->msg.classes.Count(), "index < m_classes.Count()");
    // A class must have reset its parameter before it is replaced, since the slot would hand the
    // old value to the new procedure.
    ASSERT_MSG(!frame->msg.classes[index].param, "!m_classes[index].param");
    if (frame->msg.classes[index].proc) {
        CallClass(frame, index, FRAME_MSG_DESTROY, nullptr, nullptr);
        if (!IFrameAlive(frameId))
            return;
    }
    GiveSlot(frame, index, proc, classFlags);
}

void FramePopClass(uint32_t frameId, uint32_t index) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    ASSERT_MSG(index == frame->msg.classes.Count() - 1, "index == m_classes.Count() - 1");
    // Only the last slot can go, so the indices of the others stay right. No destruction message
    // is sent from here.
    frame->msg.classes.Pop();
}

void FrameSetClassFlags(uint32_t frameId, FrameProc proc, uint32_t set, uint32_t clear) {
    ASSERT(frameId);
    ASSERT_MSG(proc, "subclassFrameProc");
    ASSERT(!(set & CLASS_FLAG_DISPATCHABLE));
    ASSERT(!(clear & CLASS_FLAG_DISPATCHABLE));
    for (FrameClass& curr : IFrameGet(frameId)->msg.classes) {
        // Setting is applied after clearing, so a bit given in both ends up set. All slots with
        // this procedure are changed.
        if (curr.proc == proc)
            curr.flags = set | (curr.flags & ~clear);
    }
}

bool FrameHasClass(uint32_t frameId, FrameProc proc) {
    ASSERT(frameId);
    for (const FrameClass& curr : IFrameGet(frameId)->msg.classes) {
        if (curr.proc == proc)
            return true;
    }
    return false;
}

// --- Delivery ---

uint32_t IFrameSend(Frame* frame, uint32_t msgId, void* data, void* result) {
    // Creation and destruction go to each class in turn through CallClass; here they would reach
    // the most derived class alone.
    ASSERT(msgId != FRAME_MSG_CREATE);
    ASSERT(msgId != FRAME_MSG_DESTROY);
    int32_t index = DispatchIndex(frame);
    // A frame with no class ready to receive answers 0, which a sender can't tell from a class
    // that returned 0.
    return index < 0 ? 0 : CallClass(frame, uint32_t(index), msgId, data, result);
}

uint32_t FrameSendMessage(uint32_t frameId, uint32_t msgId, void* data, void* result) {
    ASSERT(frameId);
    ASSERT(msgId >= FRAME_MSG_EX);
    return IFrameSend(IFrameGet(frameId), msgId, data, result);
}

uint32_t FrameSendTextMessage(uint32_t frameId, uint32_t msgId, const wchar_t* text, uint32_t value,
                              const MathRect& rect, uint32_t value2, uint32_t value3, uint32_t value4, void* data,
                              void* out) {
    ASSERT(frameId);
    ASSERT(msgId >= FRAME_MSG_EX);
    ASSERT(text);
    // The record lives on the stack for the length of the call, so a handler must copy what it
    // wants to keep.
    FrameTextMessage record = {text, value, rect, value2, value3, value4, data, out};
    return IFrameSend(IFrameGet(frameId), msgId, &record, nullptr);
}

uint32_t FrameDefProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // A handler may destroy its frame and still call this, so the id is checked first. Creation
    // and destruction are stopped because each class gets them directly and would otherwise see
    // them twice.
    if (!FrameIsValid(hdr->frameId) || hdr->msgId == FRAME_MSG_CREATE || hdr->msgId == FRAME_MSG_DESTROY)
        return 0;
    Frame* frame = IFrameGet(hdr->frameId);
    TArray<FrameClass>& classes = frame->msg.classes;
    ASSERT_MSG(hdr->reserved < classes.Count(), "hdr.reserved < frame->msg.m_classes.Count()");
    for (uint32_t index = hdr->reserved; index-- > 0;) {
        FrameClass& lower = classes[index];
        if (!lower.proc)
            continue;
        // The next header carries the lower class's own parameter, flags and index, so a further
        // call from there continues below it. From index 2 with slot 1 empty, the message goes to
        // slot 0.
        FrameMsgHdr next = {hdr->frameId, hdr->msgId, &lower.param, hdr->style, lower.flags, index};
        return lower.proc(&next, data, result);
    }
    return 0;
}

uint32_t FrameBaseProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_DRAW)
        return FrameDefProc(hdr, data, result);
    // Drawing ends here with the default content and is reported as handled; other messages go on
    // down the chain.
    IFrameContentDrawDefault(hdr->frameId, data);
    return 1;
}

uint32_t IFrameNotify(Frame* child, uint32_t notifyId, uintptr_t value, uintptr_t value2) {
    Frame* parent = IFrameParent(child);
    if (!parent)
        return 0;
    uint32_t childId = child->msg.id;
    FrameNotifyRecord record = {childId, child->msg.childCode, notifyId, value, value2, 0};
    // The child's own classes see the notification first and can keep it from the parent by
    // setting the handled field.
    IFrameSend(child, FRAME_MSG_NOTIFY_CHILD, &record, &record.handled);
    // The child may have been destroyed by its handler, in which case the parent is not told.
    if (!IFrameAlive(childId) || record.handled)
        return 0;
    return IFrameSend(parent, FRAME_MSG_NOTIFY, &record, nullptr);
}

uint32_t FrameNotify(uint32_t childId, uint32_t notifyId, uintptr_t value, void* out) {
    ASSERT(childId);
    ASSERT(notifyId >= FRAME_NOTIFY_EX);
    return IFrameNotify(IFrameGet(childId), notifyId, value, reinterpret_cast<uintptr_t>(out));
}

// --- Global messages ---

void FrameSubscribe(uint32_t frameId, uint32_t msgId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // A second subscription is ignored; otherwise one publication would reach the frame twice.
    if (FindSubscription(frame, msgId))
        return;
    FrameMsgState& state = State();
    FrameMsgEntry* entry = state.messages.Find(msgId);
    if (!entry) {
        entry = MemNewObject<FrameMsgEntry>(__FILE__, __LINE__);
        entry->key.m_value = msgId;
        state.messages.Add(entry, THashKeyVal<uint32_t>::Hash(msgId));
    }
    FrameSubscription* node = MemNewObject<FrameSubscription>(__FILE__, __LINE__);
    node->frame = frame;
    node->id = msgId;
    // The message's list serves publishing, and the frame's list lets teardown find its
    // subscriptions without searching the messages.
    entry->list.Link(node);
    frame->msg.subscriptions.Link(node);
}

void FrameUnsubscribe(uint32_t frameId, uint32_t msgId) {
    ASSERT(frameId);
    MemDeleteObject(FindSubscription(IFrameGet(frameId), msgId));
}

void IFramePublish(uint32_t msgId, void* data, uintptr_t value) {
    FrameMsgEntry* entry = State().messages.Find(msgId);
    if (!entry)
        return;
    // Each subscriber goes back to the message's list just before its call, so one unsubscribed
    // meanwhile is no longer in the local list and one subscribed meanwhile is not in it yet.
    TList<FrameSubscription> pending(int32_t(offsetof(FrameSubscription, msgLink)));
    // Moves the whole list over at once, leaving the message's own list empty to be refilled node
    // by node in the same order.
    pending.Link(&entry->list, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    while (FrameSubscription* node = pending.Head()) {
        ASSERT_MSG(node->id == entry->key.m_value, "node->id == GetValue()");
        entry->list.Link(node);
        ASSERT(msgId != FRAME_MSG_CREATE && msgId != FRAME_MSG_DESTROY);
        // The node is not touched after the call below, as the handler may have deleted it. A
        // frame with no class ready is skipped but stays subscribed.
        int32_t index = DispatchIndex(node->frame);
        if (index >= 0)
            CallClass(node->frame, uint32_t(index), msgId, data, reinterpret_cast<void*>(value));
    }
}

void FrameBroadcast(uint32_t msgId, void* data, uintptr_t value) {
    ASSERT(msgId >= FRAME_MSG_EX);
    IFramePublish(msgId, data, value);
}

// --- State ---

void IFrameModifyState(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle) {
    uint32_t old = frame->state;
    // Clear comes first, then set, then toggle. With 6 as the old state, clearing 2, setting 1 and
    // toggling 4 gives 5 and then 1.
    frame->state = ((old & ~clear) | set) ^ toggle;
    uint32_t changed = old ^ frame->state;
    if (!changed)
        return;
    uint32_t frameId = frame->msg.id;
    // The copy gives each part the state of this change, even if a handler changes the frame's
    // state again meanwhile.
    uint32_t state = frame->state;
    IFrameCacheOnState(frame, old, state);
    IFrameContentOnState(frame, old, state);
    // The parts hear of it in turn; one that destroyed the frame ends the round.
    IFrameGamepadOnState(frame, state, changed);
    if (!IFrameAlive(frameId))
        return;
    IFrameKeyOnState(frame, state, changed);
    if (!IFrameAlive(frameId))
        return;
    IFrameMouseOnState(frame, state, changed);
}
