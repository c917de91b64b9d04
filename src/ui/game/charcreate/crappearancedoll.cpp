// The preview doll of crappearancedoll.h.
#include "ui/game/charcreate/crappearancedoll.h"

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/composite/composite.h"
#include "client/download/dnapi.h"
#include "client/item/itemcli.h"
#include "engine/frame/frform.h"
#include "engine/gr/grtexture.h"
#include "ui/game/charcreate/charcreate.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crdownload.h"
#include "ui/uiforms.h"
#include "ui/uipregame.h"

namespace {

// This numbers item equipment slots, while CREATION_HEAD_SLOT numbers the context's creation
// slots. CharCreateContext::EquipSlot turns the second kind into the first, and the two must not
// be mixed.
const uint32_t HEAD_SLOT = 4;
const uint32_t WEAPON_SLOTS = 2;  // item equipment slots 0 and 1
const uint32_t CREATION_HEAD_SLOT = 0;

// A file the doll asked about: ready once its archive file has been read; until then the open
// file whose read is under way, if any.
struct FileState {
    uint32_t fileId;
    HFile file;
    bool ready;
};

// Shared by every doll until the class goes: a file found ready stays ready.
TArray<FileState> s_files;

// Sex, profession, campaign and headgear hold the values last acted on, so that a message can be
// compared with them and needless work skipped. The waiting bits mark slots whose item files are
// still on their way.
struct Doll {
    CharCreateContext* context;
    uint32_t profession;
    uint32_t campaign;
    uint32_t sex;
    uint32_t frameId;
    uint32_t waiting;  // bit per item equipment slot
    bool headgear;
};

// The answer comes back through the address of a local. If no frame answers, it stays 0 and
// nothing counts as pending.
bool PlayPending() {
    uint32_t pending = 0;
    FrameBroadcast(UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING, nullptr, reinterpret_cast<uintptr_t>(&pending));
    return pending != 0;
}

// The pointer leads into s_files, so it must not be kept across an Add or a SetCount.
FileState* FindFile(uint32_t fileId) {
    for (FileState& state : s_files) {
        if (state.fileId == fileId)
            return &state;
    }
    return nullptr;
}

// A poll that goes as far as it can on each call and does not wait: the first call for a file
// requests its download, later ones try to open it until that works, then ask whether the read is
// done. False means ask again later.
bool FileReady(uint32_t fileId) {
    FileState* state = FindFile(fileId);
    if (!state) {
        s_files.Add(FileState{fileId, nullptr, false});
        state = &s_files[s_files.Count() - 1];
        DownloadRequestFiles(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY);
    }
    if (state->ready)
        return true;
    if (!state->file) {
        uint32_t error = 0;
        state->file = FileOpenId(fileId, FILE_OPEN_READ, &error);
        if (!state->file)
            return false;
    }
    if (!FileIsReady(state->file))
        return false;
    // The handle served only to learn that the read has finished. From here on the ready flag
    // answers without touching the file.
    HandleClose(state->file);
    state->file = nullptr;
    state->ready = true;
    return true;
}

// The files are checked in order: a later one is asked for only once those before it are here.
bool ItemReady(uint32_t item) {
    // While a play request is pending no item counts as ready, and none of its files is requested
    // or opened.
    if (PlayPending())
        return false;
    ItemCliData data;
    ItemCliGetData(item, &data);
    TArray<uint32_t> files;
    // A composite item is made of several files listed by its manifest, and all must be ready;
    // another item has just the one.
    if (data.flags & ITEM_FLAG_COMPOSITE)
        CompositeEnumManifestFiles(1, &data.fileId, &files);
    else
        files.Add(data.fileId);
    for (uint32_t fileId : files) {
        if (!FileReady(fileId))
            return false;
    }
    return true;
}

// Entries that are ready or not yet opened hold no file, hence the null-tolerant close. After this
// a file is requested afresh when next asked for.
void ForgetFiles() {
    for (FileState& state : s_files)
        HandleCloseSafe(state.file);
    s_files.SetCount(0);
}

// Item 0 empties the slot. The model is worn by the pregame frame, so the message goes there and
// not to the doll's own frame.
void SendEquip(const Doll& doll, uint32_t item, uint32_t equipSlot) {
    UiPregameEquip equip = {item, equipSlot};
    FrameSendMessage(doll.context->PregameFrame(), UI_PREGAME_MSG_CREATION_EQUIP, &equip, nullptr);
}

void TellDownload(const Doll& doll, uint32_t msgId, uint32_t equipSlot) {
    FrameSendMessage(FrameGetChild(doll.frameId, CHAR_CREATE_DOLL_DOWNLOAD), msgId, &equipSlot, nullptr);
}

// Expects an item whose files are ready, or 0. The wait ends before the hiding rule runs, so an
// item that is ready but hidden in this state is no longer reported as downloading.
void Apply(Doll* doll, uint32_t equipSlot, uint32_t item) {
    if (item) {
        doll->waiting &= ~(1u << equipSlot);
        TellDownload(*doll, CHAR_CREATE_DOWNLOAD_MSG_REMOVE, equipSlot);
    }
    item = CharCreateDollShownItem(equipSlot, item, doll->context->State(), doll->headgear);
    // Checked after the hiding rule, so a hidden item is already 0 here and logs nothing.
    if (item && !ItemCliValidate(item)) {
        LogMsg(1, "Invalid item id %u set on slot %u", item, equipSlot);
        item = 0;
    }
    SendEquip(*doll, item, equipSlot);
}

// Ends in one of three ways: a busy or unmapped slot is left alone, an item still loading empties
// the slot and is marked as waiting, and anything else goes on to Apply.
void RefreshSlot(Doll* doll, uint32_t slot) {
    if (doll->context->SlotBusy(slot))
        return;
    uint32_t equipSlot = CharCreateContext::EquipSlot(slot);
    if (equipSlot >= ITEM_EQUIP_SLOTS)
        return;
    uint32_t item = doll->context->SlotItem(slot);
    if (item && !ItemReady(item)) {
        // The slot is emptied so that the previous item does not stay on while the new one loads.
        // Equipment slot 4 sets bit 16 in waiting, and OnDollRender takes it up from there.
        SendEquip(*doll, 0, equipSlot);
        doll->waiting |= 1u << equipSlot;
        TellDownload(*doll, CHAR_CREATE_DOWNLOAD_MSG_ADD, equipSlot);
        return;
    }
    Apply(doll, equipSlot, item);
}

void RefreshDoll(Doll* doll) {
    for (uint32_t slot = 0; slot < CREATE_SLOTS; ++slot)
        RefreshSlot(doll, slot);
}

void SendAppearance(const Doll& doll) {
    uint32_t word = doll.context->Word();
    FrameSendMessage(doll.context->PregameFrame(), UI_PREGAME_MSG_CREATION_APPEARANCE, &word, nullptr);
}

// A plain look change sends just the appearance word. When sex, profession or campaign changes,
// all slots are emptied before the word goes out and refilled after it, so the new body does not
// wear the old one's equipment.
void OnDollAppearance(Doll* doll) {
    const CharCreateContext& context = *doll->context;
    bool changed = context.Sex() != doll->sex || context.Profession() != doll->profession ||
                   context.Campaign() != doll->campaign;
    doll->sex = context.Sex();
    doll->profession = context.Profession();
    doll->campaign = context.Campaign();
    if (changed) {
        for (uint32_t equipSlot = 0; equipSlot < ITEM_EQUIP_SLOTS; ++equipSlot)
            SendEquip(*doll, 0, equipSlot);
    }
    SendAppearance(*doll);
    if (changed)
        RefreshDoll(doll);
}

void OnOptions(Doll* doll) {
    bool headgear = doll->context->TestOptions(CHAR_CREATE_OPTION_HEADGEAR);
    // Other options arrive by the same message; only a change of headgear affects the doll, and
    // then only the head slot.
    if (headgear == doll->headgear)
        return;
    doll->headgear = headgear;
    RefreshSlot(doll, CREATION_HEAD_SLOT);
}

// Runs on each render message and retries the slots marked as waiting, which is how a finished
// download reaches the doll without a message of its own.
void OnDollRender(Doll* doll) {
    if (PlayPending())
        return;
    for (uint32_t slot = 0; slot < CREATE_SLOTS; ++slot) {
        uint32_t equipSlot = CharCreateContext::EquipSlot(slot);
        if (equipSlot >= ITEM_EQUIP_SLOTS || !(doll->waiting & (1u << equipSlot)))
            continue;
        uint32_t item = doll->context->SlotItem(slot);
        if (!item || ItemReady(item))
            Apply(doll, equipSlot, item);
    }
}

void CreateDoll(const FrameMsgHdr* hdr, CharCreateContext* context) {
    Doll* doll = MemNewObject<Doll>(__FILE__, __LINE__);
    *hdr->param = doll;
    // Impossible values make the first appearance event a full refresh.
    *doll = Doll{context, 0, CREATE_CAMPAIGNS, CHAR_APPEARANCE_SEXES, hdr->frameId, 0, false};
    // The destroy message turns the throttle back on, so the two calls must stay paired.
    GrTextureSetThrottle(false);
    // Made before RefreshDoll below, which reports slots that are still loading to this child.
    FrameCreate(hdr->frameId, 0, CHAR_CREATE_DOLL_DOWNLOAD, CharCreateDownloadProc, nullptr, L"Download");
    for (uint32_t msgId : {CHAR_CREATE_MSG_APPEARANCE, CHAR_CREATE_MSG_SEX, CHAR_CREATE_MSG_SLOT_ITEM,
                           CHAR_CREATE_MSG_OPTIONS, CHAR_CREATE_MSG_STATE, FRAME_MSG_RENDER})
        FrameSubscribe(hdr->frameId, msgId);
    SendAppearance(*doll);
    // Headgear starts as false, so this does nothing when the option is off. It runs before the
    // full refresh so that the head slot is judged by the current option.
    OnOptions(doll);
    RefreshDoll(doll);
    FrameLoadForm(hdr->frameId, UI_FORM_CHAR_CREATE_DOLL);
}

}  // namespace

// The two weapon slots show in the body state alone, and the head slot needs the headgear option
// as well. In the body state without headgear, slot 4 gives 0 while slot 1 keeps its item.
uint32_t CharCreateDollShownItem(uint32_t equipSlot, uint32_t item, uint32_t state, bool headgear) {
    if (equipSlot < WEAPON_SLOTS && state != CREATE_STATE_BODY)
        return 0;
    if (equipSlot == HEAD_SLOT && (state != CREATE_STATE_BODY || !headgear))
        return 0;
    return item;
}

uint32_t CharCreateDollProc(const FrameMsgHdr* hdr, void* data, void* result) {
    Doll* doll = hdr->param ? static_cast<Doll*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    // The file list is shared by all dolls, so it is emptied when the class shuts down and not
    // when a single doll goes.
    case FRAME_MSG_CLASS_SHUTDOWN: ForgetFiles(); break;
    case FRAME_MSG_CREATE:
        CreateDoll(hdr, *static_cast<CharCreateContext* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        GrTextureSetThrottle(true);
        MemDeleteObject(doll);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_SHOW: {
        // The data pointer is used as a flag: non-null means the doll is being shown.
        uint32_t shown = data ? 1 : 0;
        FrameSendMessage(doll->context->PregameFrame(), UI_PREGAME_MSG_CREATION_SELECT, &shown, nullptr);
        break;
    }
    case FRAME_MSG_RENDER:
        OnDollRender(doll);
        break;
    case CHAR_CREATE_MSG_APPEARANCE:
    case CHAR_CREATE_MSG_SEX:
        OnDollAppearance(doll);
        return 0;
    case CHAR_CREATE_MSG_SLOT_ITEM: {
        uint32_t slot = *static_cast<const uint32_t*>(data);
        // The number indexes creation slots, so it is checked against their count before use.
        if (slot < CREATE_SLOTS)
            RefreshSlot(doll, slot);
        return 0;
    }
    case CHAR_CREATE_MSG_OPTIONS: OnOptions(doll); return 0;
    // The state decides whether weapons and headgear are shown, so the slots are all gone through
    // again.
    case CHAR_CREATE_MSG_STATE:
        RefreshDoll(doll);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
