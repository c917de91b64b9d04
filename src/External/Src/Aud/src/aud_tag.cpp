/*
 * Stores metadata tags in a circular linked list whose head is the list object itself, so an empty
 * list needs no special case. Adding appends a tag with its own copies of name and data, or hands
 * new bytes to an existing one. Each new or replaced tag carries an updated mark that a read
 * clears, which lets a caller poll for changes. Merging moves the nodes themselves between lists,
 * so tag ownership passes with them.
 */
#include "External/Src/Aud/src/aud_tag.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_string.h"

namespace {

// A copy of `length` bytes with room for the terminator its data type needs.
void* CopyData(const void* data, uint32_t length, int32_t dataType, uint32_t* copied) {
    // Text gets one zero byte and UTF-16 text two, both counted in the stored length: 5 bytes of
    // UTF-16 are stored as 7.
    uint32_t terminator = dataType == AUD_TAG_DATA_TEXT || dataType == AUD_TAG_DATA_TEXT_UTF8 ? 1
                          : dataType == AUD_TAG_DATA_TEXT_UTF16 || dataType == AUD_TAG_DATA_TEXT_UTF16BE ? 2
                                                                                                         : 0;
    uint64_t bytes = uint64_t(length) + terminator;
    // The sum is made in 64 bits because 0xFFFFFFFF + 2 would wrap to 1 in 32 and allocate far too
    // little.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    // Empty binary data still gets one byte, so a null result can only mean failure.
    void* copy = AudMemCalloc(size_t(bytes ? bytes : 1), __FILE__, __LINE__, 0);
    if (!copy)
        return nullptr;
    if (length)
        memcpy(copy, data, length);
    *copied = uint32_t(bytes);
    return copy;
}

void FreeTag(AudTag* tag) {
    AudLinkRemove(&tag->link);
    AudMemFree(tag->name, __FILE__, __LINE__, 0);
    AudMemFree(tag->data, __FILE__, __LINE__, 0);
    AudMemFree(tag, __FILE__, __LINE__, 0);
}

// With `anyKind` the `kind` argument is ignored; the earliest match in list order wins.
AudTag* Find(const AudTagList* list, const char* name, int32_t kind, bool anyKind) {
    for (AudLink* link = list->tags.next; link != &list->tags; link = link->next) {
        AudTag* tag = AudLinkData<AudTag>(link);
        if ((anyKind || tag->kind == kind) && AudStrCmp(tag->name, name) == 0)
            return tag;
    }
    return nullptr;
}

// Gives `tag` the new data: exactly the bytes given when they differ from what it holds.
AudResult Replace(AudTag* tag, const void* data, uint32_t length) {
    if (length != tag->dataLength || (length && memcmp(tag->data, data, length) != 0)) {
        void* copy = AudMemAlloc(length ? length : 1, __FILE__, __LINE__, 0);
        if (!copy)
            return AudResNoMemory;
        if (length)
            memcpy(copy, data, length);
        // The old data goes only after its replacement exists, so running out of memory leaves the
        // tag as it was.
        AudMemFree(tag->data, __FILE__, __LINE__, 0);
        tag->data = copy;
        tag->dataLength = length;
    }
    // Set even when the bytes were equal, so giving the same data again is also reported as an
    // update.
    tag->updated = true;
    return AudResOk;
}

}  // namespace

AudTagList* AudTagListCreate() {
    AudTagList* list = static_cast<AudTagList*>(AudMemAlloc(sizeof(AudTagList), __FILE__, __LINE__, 0));
    if (list)
        AudLinkInit(&list->tags);
    return list;
}

void AudTagListFree(AudTagList* list) {
    if (!list)
        return;
    // Ends because FreeTag unlinks the first tag each time round.
    while (!AudLinkIsEmpty(&list->tags))
        FreeTag(AudLinkData<AudTag>(list->tags.next));
    AudMemFree(list, __FILE__, __LINE__, 0);
}

AudResult AudTagAdd(AudTagList* list, int32_t kind, const char* name, const void* data, uint32_t length,
                    int32_t dataType, bool unique) {
    if (!list || !name || (length && !data))
        return AudResInvalidParam;
    if (unique) {
        AudTag* existing = Find(list, name, kind, false);
        if (existing) {
            AudResult result = Replace(existing, data, length);
            if (result == AudResOk)
                existing->unique = true;
            return result;
        }
    }
    AudTag* tag = static_cast<AudTag*>(AudMemCalloc(sizeof(AudTag), __FILE__, __LINE__, 0));
    if (!tag)
        return AudResNoMemory;
    // Must come before the failure path below, where FreeTag unlinks a tag that was never
    // inserted.
    AudLinkInit(&tag->link, tag);
    tag->name = AudStrDup(name);
    tag->data = CopyData(data, length, dataType, &tag->dataLength);
    if (!tag->name || !tag->data) {
        FreeTag(tag);
        return AudResNoMemory;
    }
    tag->kind = kind;
    tag->dataType = dataType;
    tag->updated = true;
    tag->unique = unique;
    // Inserting before the head appends, so indexes follow the order of adding.
    AudLinkInsertBefore(&tag->link, &list->tags);
    return AudResOk;
}

AudResult AudTagGet(AudTagList* list, const char* name, int32_t index, AudTagInfo* info) {
    if (!list || !info)
        return AudResInvalidParam;
    int32_t seen = 0;
    for (AudLink* link = list->tags.next; link != &list->tags; link = link->next) {
        AudTag* tag = AudLinkData<AudTag>(link);
        if (name && AudStrCmp(tag->name, name) != 0)
            continue;
        // `seen` counts only tags that passed the name test, and only for an index of 0 or more:
        // for index 1 the first match is skipped as 0 and the second is taken.
        if (index < 0 ? !tag->updated : seen++ != index)
            continue;
        info->kind = tag->kind;
        info->dataType = tag->dataType;
        info->name = tag->name;
        info->data = tag->data;
        info->dataLength = tag->dataLength;
        // Copied before the mark is cleared, so the caller learns whether this read is the first
        // since a change.
        info->updated = tag->updated;
        tag->updated = false;
        return AudResOk;
    }
    return AudResTagNotFound;
}

void AudTagCount(const AudTagList* list, int32_t* count, int32_t* updated) {
    int32_t all = 0, changed = 0;
    if (list) {
        for (const AudLink* link = list->tags.next; link != &list->tags; link = link->next) {
            all++;
            if (AudLinkData<AudTag>(link)->updated)
                changed++;
        }
    }
    if (count)
        *count = all;
    if (updated)
        *updated = changed;
}

AudResult AudTagMerge(AudTagList* target, AudTagList* source) {
    if (!target || !source)
        return AudResInvalidParam;
    // Each pass takes the first tag, so every path must take that tag out of `source` or return.
    while (!AudLinkIsEmpty(&source->tags)) {
        AudTag* tag = AudLinkData<AudTag>(source->tags.next);
        // The kind is not compared here, unlike in AudTagAdd: a unique title of one kind updates a
        // title of another.
        AudTag* existing = tag->unique ? Find(target, tag->name, 0, true) : nullptr;
        if (!existing) {
            AudLinkInsertBefore(&tag->link, &target->tags);
            continue;
        }
        AudResult result = Replace(existing, tag->data, tag->dataLength);
        if (result != AudResOk)
            return result;
        FreeTag(tag);
    }
    return AudResOk;
}
