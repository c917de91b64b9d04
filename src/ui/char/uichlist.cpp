// The character list of uichlist.h.
#include "ui/char/uichlist.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const uint32_t LISTED_STATUS = 0;

}  // namespace

// The end of the name is checked here because later steps, such as the copy into the play record,
// treat it as a terminated string.
bool UiCharIsListed(const GcCharacterEntry& entry) {
    if (entry.requested != LISTED_STATUS)
        return false;
    if (!StrChr(entry.name, 0, GC_CHARACTER_NAME_CHARS)) {
        LogMsg(1, "UiCharSelect: a character whose name does not end in its field is not listed");
        return false;
    }
    return true;
}

// Reads by index until GcGetCharacter reports no further entry. The list is not cleared first, so
// a caller that refreshes it must empty it.
void UiCharReadList(TArray<GcCharacterEntry>* list) {
    GcCharacterEntry entry;
    for (uint32_t i = 0; GcGetCharacter(i, &entry); ++i) {
        if (UiCharIsListed(entry))
            list->Add(entry);
    }
}

void UiCharMakePlayRecord(const GcCharacterEntry& entry, uint32_t status, UiCharPlayRecord* record) {
    ASSERT_MSG(status < UI_CHAR_ONLINE_STATUSES, "status < FRIEND_STATUSES");
    // Zeroing the whole record first is what makes a summary that does not fit come out as count 0
    // with zero bytes.
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record->id, entry.id, sizeof(record->id));
    StrCopy(record->name, entry.name, GC_CHARACTER_NAME_CHARS);
    // The count comes from the server: one beyond the field copies nothing.
    if (entry.summaryBytes <= sizeof(record->summary)) {
        record->summaryBytes = entry.summaryBytes;
        std::memcpy(record->summary, entry.summary, entry.summaryBytes);
    } else {
        LogMsg(1, "UiCharSelect: a summary of %u bytes is not passed on", entry.summaryBytes);
    }
    record->status = status;
}
