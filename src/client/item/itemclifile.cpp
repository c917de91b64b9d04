// The item client's file table: the archive files items name are asked of the download front end
// the first time any item names them, and the interface hears when they have arrived
// (itemcliint.h).
#include "base/rtl/log.h"
#include "client/download/dnapi.h"
#include "client/item/itemcliint.h"
#include "client/item/itemcliui.h"

namespace {

void OnFilesDone() {
    ItemCliContext* context = IItemCliGetContext();
    if (context->fileNotifyEnabled) {
        for (uint32_t itemId : context->filesWaiting)
            IItemCliBroadcast(UI_MSG_ITEM_FILES_ARRIVED, &itemId);
    }
    context->filesCallbackRegistered = false;
    context->filesWaiting.SetCount(0);
}

}  // namespace

void IItemFilesRequest(uint32_t itemId, uint32_t count, const uint32_t* fileIds) {
    ItemCliContext* context = IItemCliGetContext();
    bool anyNew = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index;
        if (ArraySortedFind4(context->fileDefinitions, fileIds[i], &index))
            continue;
        context->fileDefinitions.SetCount(context->fileDefinitions.Count() + 1);
        context->fileDefinitions.Move(index + 1, index, context->fileDefinitions.Count() - 1 - index);
        context->fileDefinitions[index] = fileIds[i];
        anyNew = true;
    }
    if (!anyNew)
        return;
    DownloadRequestFiles(count, fileIds, DOWNLOAD_FLAG_HIGH_PRIORITY | DOWNLOAD_FLAG_TASK_1);
    if (!context->fileNotifyEnabled)
        return;
    // The item waits and the registration counts before the call: a front end with nothing
    // outstanding runs the callback at once, which then announces this item too and leaves no
    // registration behind.
    context->filesWaiting.Add(itemId);
    if (!context->filesCallbackRegistered) {
        context->filesCallbackRegistered = true;
        DownloadCallWhenDone(OnFilesDone, true);
    }
}

void IItemFilesRequestComposite(uint32_t compositeId) {
    TArray<uint32_t>& files = IItemCliGetContext()->manifestScratch;
    files.SetCount(0);
    IItemCompositeEnumFiles(compositeId, &files);
    DownloadRequestFiles(files.Count(), files.Ptr(), DOWNLOAD_FLAG_HIGH_PRIORITY);
}

void IItemFilesReset(ItemCliContext* context) {
    context->fileDefinitions.Clear();
    context->fileNotifyEnabled = false;
    if (context->filesCallbackRegistered) {
        DownloadCancelCallback(OnFilesDone);
        context->filesCallbackRegistered = false;
    }
    context->filesWaiting.Clear();
}

void ItemCliEnableFileNotify() {
    IItemCliGetContext()->fileNotifyEnabled = true;
}
