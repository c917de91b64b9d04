// The parent frame and broadcasts of inv_test.h.
#include "ui/game/inventory/inv_test.h"

std::vector<InvTestNote> s_invTestNotes;
uint32_t s_invTestQueryAnswer;
std::vector<uint32_t> s_invTestPointerNotes;

uint32_t InvTestParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_NOTIFY)
        return FrameDefProc(hdr, data, result);
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    InvTestNote copy = {note.childCode, note.notifyId, note.value, {0, 0}};
    bool pointsToWords = false;
    for (uint32_t notifyId : s_invTestPointerNotes)
        pointsToWords |= notifyId == note.notifyId;
    if (pointsToWords && note.value) {
        const auto* words = reinterpret_cast<const uint32_t*>(note.value);
        copy.words[0] = words[0];
        copy.words[1] = words[1];
    }
    s_invTestNotes.push_back(copy);
    if (note.notifyId == 8 && result)
        *static_cast<uint32_t*>(result) = s_invTestQueryAnswer;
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
    words.resize(8, 0);
    FrameBroadcast(msgId, words.data(), 0);
}
