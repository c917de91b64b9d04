/*
 * Creates or closes a class's image lists on the two class lifetime messages by walking a table
 * whose entries point at the class's own handle variables.
 */
#include "ui/game/party/ptart.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"

bool PtArtClassMessage(uint32_t msgId, const PtArtClassList* lists, uint32_t count) {
    if (msgId != FRAME_MSG_CLASS_INIT && msgId != FRAME_MSG_CLASS_SHUTDOWN)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        HFrameImageList* list = lists[i].list;
        if (msgId == FRAME_MSG_CLASS_INIT) {
            ASSERT_MSG(!*list, lists[i].existsName);
            wchar_t name[FILE_ID_NAME_CHARS];
            FileMakeIdName(lists[i].art->fileId, name);
            const PtArtList& art = *lists[i].art;
            *list = FrameImageListCreate(art.format, art.texOp, art.layerFlags, art.image, art.art, name, art.images);
        } else {
            ASSERT_MSG(*list, lists[i].missingName);
            // The handle is cleared after closing so that a later init passes the check for an
            // empty slot.
            HandleClose(*list);
            *list = nullptr;
        }
    }
    return true;
}
