// Tag lists: the named pieces of metadata (titles, artists, ID3 frames, stream titles) that codecs
// and network files find in a sound's data. A list is owned by its codec or file; callers read
// tags through the sound, which marks each as read.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

// Kinds of tags.
const int32_t AUD_TAG_KIND_ID3V1 = 1;
const int32_t AUD_TAG_KIND_ID3V2 = 2;
const int32_t AUD_TAG_KIND_VORBIS = 3;
const int32_t AUD_TAG_KIND_SHOUTCAST = 4;
const int32_t AUD_TAG_KIND_ICECAST = 5;

// Data types of tags.
const int32_t AUD_TAG_DATA_BINARY = 0;
const int32_t AUD_TAG_DATA_TEXT = 3;           // 8-bit
const int32_t AUD_TAG_DATA_TEXT_UTF16 = 4;     // with a byte-order mark
const int32_t AUD_TAG_DATA_TEXT_UTF16BE = 5;
const int32_t AUD_TAG_DATA_TEXT_UTF8 = 6;

struct AudTag {
    AudLink link;
    int32_t kind;
    int32_t dataType;
    char* name;
    void* data;
    uint32_t dataLength;
    bool updated;  // added or changed since it was last read
    bool unique;   // added with replace semantics
};

struct AudTagList {
    AudLink tags;
};

// What reading a tag gives; the texts and data stay the list's.
struct AudTagInfo {
    int32_t kind;
    int32_t dataType;
    const char* name;
    const void* data;
    uint32_t dataLength;
    bool updated;
};

// An empty list, or null when memory ran out.
AudTagList* AudTagListCreate();
// Frees every tag and the list; null is ignored.
void AudTagListFree(AudTagList* list);

// Adds `length` bytes of `data` under `name`. With `unique` the first tag of that name and kind
// takes the new data instead (marked updated either way). AudResNoMemory leaves the list as it was.
AudResult AudTagAdd(AudTagList* list, int32_t kind, const char* name, const void* data, uint32_t length,
                    int32_t dataType, bool unique);
// The `index`-th tag whose name is `name` (of all tags when `name` is null), or with a negative
// index the first updated one; reading clears its updated mark. AudResTagNotFound when none.
AudResult AudTagGet(AudTagList* list, const char* name, int32_t index, AudTagInfo* info);
// The number of tags and of updated ones; either pointer may be null.
void AudTagCount(const AudTagList* list, int32_t* count, int32_t* updated);
// Moves every tag of `source` into `target`; a unique one whose name `target` already holds gives
// that tag its data instead. `source` ends empty. AudResNoMemory leaves the unmoved tags in it.
AudResult AudTagMerge(AudTagList* target, AudTagList* source);
