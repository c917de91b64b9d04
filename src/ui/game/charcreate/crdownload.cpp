// The download list of crdownload.h.
#include "ui/game/charcreate/crdownload.h"

#include <iterator>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/text/text.h"

namespace {

const uint32_t CAPTION_STYLE = 0x22000;
const uint32_t DOWNLOAD_CAPTION_TEXT = 684;
const float DOWNLOAD_FADE_SECONDS = 0.5f;
const Vec2 ICON_SIZE = {24, 24};

const uint32_t ICON_ART = 122641;
// Marks a slot that gets no icon; Add drops requests for such slots, so this value never reaches
// the image list.
const uint32_t NO_ICON = 8;
// The icon image of each item equipment slot; weapons have none.
const uint32_t SLOT_IMAGES[] = {NO_ICON, NO_ICON, 2, 3, 4, 5, 6, 2, 2};

// One listed slot and the slide of its icon along x. The slot also identifies the icon's frame,
// which is child slot + 1 of the list's frame.
struct Entry {
    float start;
    float target;
    float progress;  // 0 to 1 from start to target
    uint32_t slot;
};

struct DownloadList {
    Vec2 size;
    uint32_t frameId;
    TArray<Entry> entries;  // in the order they came
};

// Shared by every download list: made when the frame class starts and closed when it shuts down.
// Add creates an icon without an image while this is null.
HFrameImageList s_imageList;

// The icon's current x. With start 100, target 60 and progress 0.25 it is 100 + 0.25 * -40 = 90.
float Position(const Entry& entry) {
    return entry.start + entry.progress * (entry.target - entry.start);
}

uint32_t Caption(const DownloadList& list) {
    return FrameGetChild(list.frameId, CHAR_CREATE_DOWNLOAD_CAPTION);
}

void PlaceIcons(const DownloadList& list) {
    for (const Entry& entry : list.entries) {
        if (uint32_t icon = FrameGetChild(list.frameId, entry.slot + 1))
            FrameSetRect(icon, Vec2{Position(entry), 0}, ICON_SIZE);
    }
}

// Gives each entry its place after the caption, in order of arrival, and starts a one-second slide
// to it from wherever its icon is now.
void LayOutDownloadList(DownloadList* list) {
    Vec2 caption = {};
    FrameMeasure(&caption, Caption(*list), Vec2{0, 0});
    float x = caption.x + CHAR_CREATE_DOWNLOAD_GAP;
    for (Entry& entry : list->entries) {
        // Must come before target and progress are overwritten, as Position reads both. An icon
        // halfway from 100 to 60 restarts at 80 instead of jumping.
        entry.start = Position(entry);
        entry.target = x;
        entry.progress = 0;
        x += CHAR_CREATE_DOWNLOAD_STEP;
    }
    PlaceIcons(*list);
}

bool Listed(const DownloadList& list, uint32_t slot) {
    for (const Entry& entry : list.entries) {
        if (entry.slot == slot)
            return true;
    }
    return false;
}

// Slots beyond the table, slots without an icon and slots already listed are ignored, so a slot
// has at most one entry.
void Add(DownloadList* list, uint32_t slot) {
    if (slot >= std::size(SLOT_IMAGES) || SLOT_IMAGES[slot] == NO_ICON || Listed(*list, slot))
        return;
    if (!list->entries.Count())
        FrameFadeOpacity(Caption(*list), 0, 1, DOWNLOAD_FADE_SECONDS, 0);
    list->entries.Add(Entry{0, 0, 0, slot});
    // An icon that Remove left fading out still holds this child id, so it goes before the new one
    // is created.
    if (uint32_t old = FrameGetChild(list->frameId, slot + 1))
        FrameDestroy(old);
    CtlImageListImage image = {s_imageList, SLOT_IMAGES[slot]};
    uint32_t icon = FrameCreate(list->frameId, 0, slot + 1, CtlImageListProc, s_imageList ? &image : nullptr, nullptr);
    FrameSetRect(icon, Vec2{0, 0}, ICON_SIZE);
    FrameFadeOpacity(icon, 0, 1, DOWNLOAD_FADE_SECONDS, FRAME_FADE_FROM_SOURCE);
    LayOutDownloadList(list);
    Entry& added = list->entries[list->entries.Count() - 1];
    // Layout started the new entry at 0; starting it at its target makes it fade in on its place
    // while only the others slide.
    added.start = added.target;
    PlaceIcons(*list);
}

// The entry goes at once and the later ones close the gap. The icon stays where it was while it
// fades, since PlaceIcons moves only listed slots, and is destroyed at the end of the fade.
void Remove(DownloadList* list, uint32_t slot) {
    for (uint32_t i = 0; i < list->entries.Count(); ++i) {
        if (list->entries[i].slot != slot)
            continue;
        if (uint32_t icon = FrameGetChild(list->frameId, slot + 1))
            FrameFadeOpacity(icon, 1, 0, DOWNLOAD_FADE_SECONDS, FRAME_FADE_DESTROY);
        list->entries.DeleteOrdered(i);
        LayOutDownloadList(list);
        if (!list->entries.Count())
            FrameFadeOpacity(Caption(*list), 1, 0, DOWNLOAD_FADE_SECONDS, 0);
        return;
    }
}

// Progress grows by the elapsed seconds, so each slide takes one second whatever its distance; the
// cap at 1 stops it on the target.
void Advance(DownloadList* list, float seconds) {
    for (Entry& entry : list->entries) {
        entry.progress += seconds;
        if (entry.progress > 1)
            entry.progress = 1;
    }
    PlaceIcons(*list);
}

void CreateDownloadList(const FrameMsgHdr* hdr) {
    DownloadList* list = MemNewObject<DownloadList>(__FILE__, __LINE__);
    *hdr->param = list;
    list->frameId = hdr->frameId;
    uint32_t caption = FrameCreate(hdr->frameId, CAPTION_STYLE, CHAR_CREATE_DOWNLOAD_CAPTION, CtlTextProc,
                                   const_cast<wchar_t*>(TextEncode(DOWNLOAD_CAPTION_TEXT)), nullptr);
    // Hidden until Add fades it in with the first entry.
    FrameSetOpacity(caption, 0);
    FrameSubscribe(hdr->frameId, FRAME_MSG_RENDER);
}

}  // namespace

// The list exists only between create and destroy, so the class messages must not use it.
uint32_t CharCreateDownloadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    DownloadList* list = hdr->param ? static_cast<DownloadList*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ICON_ART, art);
        s_imageList = FrameImageListCreate(17, 7, 18, Coord2u(32, 32), Coord2u(128, 64), art, 8);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_imageList);
        s_imageList = nullptr;
        break;
    case FRAME_MSG_CREATE:
        CreateDownloadList(hdr);
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(list);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        list->size = Vec2{layout.clientWidth, layout.clientHeight};
        Vec2 caption = {};
        FrameMeasure(&caption, Caption(*list), Vec2{0, 0});
        // Only the caption depends on the layout's size; the icons are placed when entries change
        // and on each render.
        FrameSetRect(Caption(*list), Vec2{0, 0}, Vec2{caption.x, list->size.y});
        return 0;
    }
    case FRAME_MSG_RENDER: Advance(list, *static_cast<const float*>(data)); break;
    case CHAR_CREATE_DOWNLOAD_MSG_ADD: Add(list, *static_cast<const uint32_t*>(data)); return 0;
    case CHAR_CREATE_DOWNLOAD_MSG_REMOVE: Remove(list, *static_cast<const uint32_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
