// The checks of replayed input-method records of eventrecord.h: the edit controls walk their
// texts, runs, candidates and reading characters by the counts in the heads, so every count must
// agree with the bytes the record holds before a frame sees it.
#include <cstring>

#include "base/os/win32/osimerecord.h"
#include "engine/event/event.h"
#include "engine/event/eventrecord.h"

namespace {

uint16_t UnitAt(const uint8_t* data, uint64_t offset) {
    uint16_t unit;
    std::memcpy(&unit, data + offset, sizeof(unit));
    return unit;
}

// The composition head, the bytes after it, then the terminated text and the runs.
bool CompositionFits(const uint8_t* data, uint32_t bytes) {
    const uint32_t headBytes = sizeof(ImeCompositionHead) + 4;
    if (bytes < headBytes)
        return false;
    ImeCompositionHead head;
    std::memcpy(&head, data, sizeof(head));
    uint32_t rest;
    std::memcpy(&rest, data + sizeof(head), sizeof(rest));
    if (rest != bytes - headBytes || head.runCount > IME_MAX_CLAUSE_RUNS ||
        head.runBytes != head.runCount * sizeof(ImeClauseRun))
        return false;
    if (head.textBytes < 2 || head.textBytes % 2 || uint64_t(head.textBytes) + head.runBytes != rest)
        return false;
    return UnitAt(data, headBytes + uint64_t(head.textBytes) - 2) == 0;
}

// The candidate head, then exactly its strings, each terminated and no longer than a control
// takes.
bool CandidatesFit(const uint8_t* data, uint32_t bytes) {
    if (bytes < sizeof(ImeCandidateHead))
        return false;
    ImeCandidateHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.stringBytes != bytes - sizeof(head) || head.stringBytes % 2 || head.stringCount > IME_CANDIDATE_PAGE_MAX)
        return false;
    const uint8_t* strings = data + sizeof(head);
    uint32_t units = head.stringBytes / 2;
    uint32_t at = 0;
    for (uint32_t string = 0; string < head.stringCount; ++string) {
        uint32_t start = at;
        while (at < units && UnitAt(strings, 2 * uint64_t(at)) != 0)
            ++at;
        if (at == units || at - start > IME_CANDIDATE_CHARS_MAX)
            return false;
        ++at;
    }
    return at == units;
}

// The reading head, then two units a character.
bool ReadingFits(const uint8_t* data, uint32_t bytes) {
    if (bytes < sizeof(ImeReadingHead))
        return false;
    ImeReadingHead head;
    std::memcpy(&head, data, sizeof(head));
    return head.charBytes == bytes - sizeof(head) && uint64_t(head.chars) * 4 == head.charBytes;
}

}  // namespace

bool IEventImeRecordFits(uint32_t id, const uint8_t* data, uint32_t bytes) {
    switch (id) {
    case EVENT_IME_COMPOSITION: return CompositionFits(data, bytes);
    case EVENT_IME_CANDIDATES_CHANGED:
    case EVENT_IME_CANDIDATES_OPENED: return CandidatesFit(data, bytes);
    case EVENT_IME_READING: return ReadingFits(data, bytes);
    default: return true;
    }
}
