// The parent frame and broadcasts of inv_test.h.
#include "ui/game/inventory/inv_test.h"

// Records what frames under test tell their parent and what they request by broadcast, so that a
// test can read it back afterwards. The parent procedure appends a copy of each notification to
// one global list, and the listener appends each subscribed broadcast to another. The two lookup
// functions return filtered copies in order of arrival. The pointer list and the query answer are
// inputs: a test sets them before the frame under test sends its notifications.
std::vector<InvTestNote> s_invTestNotes;
uint32_t s_invTestQueryAnswer;
std::vector<uint32_t> s_invTestPointerNotes;
std::vector<InvTestHeard> s_invTestHeard;

namespace {

// The UI requests the inventory windows broadcast.
const uint32_t INV_TEST_REQUESTS[] = {0x10000100, 0x10000190, 0x1000019D, 0x1000019E, 0x100001A1};

uint32_t InvTestListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    for (uint32_t msgId : INV_TEST_REQUESTS) {
        if (hdr->msgId != msgId)
            continue;
        InvTestHeard heard = {msgId, {0, 0, 0, 0}};
        const auto* words = static_cast<const uint32_t*>(data);
        // The equip and upgrade requests carry two and four words, the others as many or fewer.
        const uint32_t count = msgId == 0x1000019E || msgId == 0x100001A1 ? 4 : 2;
        // A broadcast without data is still recorded, with four zero words.
        for (uint32_t i = 0; i < count && words; ++i)
            heard.words[i] = words[i];
        s_invTestHeard.push_back(heard);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

uint32_t InvTestCreateListener() {
    uint32_t listener = FrameCreate(0, 0, 0, InvTestListenerProc, nullptr, nullptr);
    for (uint32_t msgId : INV_TEST_REQUESTS)
        FrameSubscribe(listener, msgId);
    return listener;
}

std::vector<InvTestHeard> InvTestHeardOf(uint32_t msgId) {
    std::vector<InvTestHeard> heard;
    for (const InvTestHeard& one : s_invTestHeard) {
        if (one.msgId == msgId)
            heard.push_back(one);
    }
    return heard;
}

uint32_t InvTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_NOTIFY)
        return FrameDefProc(hdr, data, result);
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    InvTestNote copy = {note.childCode, note.notifyId, note.value, {0, 0}};
    bool pointsToWords = false;
    for (uint32_t notifyId : s_invTestPointerNotes)
        pointsToWords |= notifyId == note.notifyId;
    // For the ids a test lists, the value is an address. Its two words are copied now, because the
    // sender's memory need not outlive the notification.
    if (pointsToWords && note.value) {
        const auto* words = reinterpret_cast<const uint32_t*>(note.value);
        copy.words[0] = words[0];
        copy.words[1] = words[1];
    }
    s_invTestNotes.push_back(copy);
    // Notification 8 is a question: the sender passes the address for the answer in value2 and
    // reads it once this call returns.
    if (note.notifyId == 8 && note.value2)
        *reinterpret_cast<uint32_t*>(note.value2) = s_invTestQueryAnswer;
    return 0;
}

std::vector<InvTestNote> InvTestNotesOf(uint32_t notifyId) {
    std::vector<InvTestNote> notes;
    for (const InvTestNote& note : s_invTestNotes) {
        if (note.notifyId == notifyId)
            notes.push_back(note);
    }
    return notes;
}

void InvTestBroadcast(uint32_t msgId, std::vector<uint32_t> words) {
    // Receivers get eight words whatever the test passes: {5} becomes 5 and seven zeros, and a
    // longer list is cut to eight.
    words.resize(8, 0);
    FrameBroadcast(msgId, words.data(), 0);
}
