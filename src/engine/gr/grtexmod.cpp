// Changes of modifiable textures (grtexture.h) and their queue (grtextureint.h). A change runs at
// once when nothing stands in its way and the frame's budget allows; otherwise it waits in a queue
// that follows the texture, and a change of two textures waits until it is first in both queues,
// so the order of changes holds across textures.
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/grtextureint.h"
#include "engine/gr/img/imgadj.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgunpack.h"

namespace {

// Packs each change of a texture into a record and either applies it at once or links it into the
// queues of its target and, if it has one, its source. The public functions get a private target
// from TargetOf, fill a record and call Apply or Queue. IGrTextureProcessMods later works off one
// texture's queue and follows each two-texture change into the other queue. Work is charged to
// s_budget, which IGrTextureResetBudget must clear again. IGrTextureUpdateFrame polls files first
// and then works through the textures in s_pendingMods.
enum EGrTexMod : uint32_t {
    GR_TEXMOD_ADJUST_COLOR = 1,
    GR_TEXMOD_BLT = 3,
    GR_TEXMOD_COPY = 4,
    GR_TEXMOD_REMOVE_LEVEL = 7,
    GR_TEXMOD_UNPACK = 8,
};

// The budget is checked before a change and charged after it, so it can be overshot: at 59 a blt
// costing 10 still runs and leaves 69.
const uint32_t GR_TEXMOD_BUDGET = 60;
const uint32_t GR_TEXMOD_UNLIMITED = std::numeric_limits<uint32_t>::max();
// A blt with flag bit 0 from a source of more than this many texels a side costs ten.
const uint32_t GR_TEXMOD_LARGE_SIDE = 64;

}  // namespace

// A record's place in the queue of one texture. `prev` and `next` point to whole records; which of
// their two links continues this queue has to be found with LinkIn.
struct GrTexModLink {
    CIGrTexture2dData* data = nullptr;
    GrTexMod* prev = nullptr;
    GrTexMod* next = nullptr;
};

// One change. destPos, rect, levelOffset and bltFlags serve blts, `adjust` colour changes, and
// `flag` unpacking and level removal. linkSource stays empty for changes of a single texture.
struct GrTexMod {
    GrTexModLink linkSource;
    GrTexModLink linkTarget;
    uint32_t modType = 0;
    Coord2u destPos;
    ImgRect rect = {};
    uint32_t levelOffset = 0;
    uint32_t bltFlags = 0;
    // Brightness, contrast, hue, saturation and value, in this order.
    float adjust[5] = {};
    uint32_t flag = 0;
};

namespace {

// Cost already spent, not what is left; work goes on while it is below s_limit.
uint32_t s_budget;
uint32_t s_limit = GR_TEXMOD_BUDGET;
// Textures with a queue that is not empty: AppendToLink puts them in, and Remove takes them out
// with their last record.
TList<CIGrTexture2dData> s_pendingMods{PriqLinkOffset(&CIGrTexture2dData::m_pendingModLink)};

// `data` must be one of the record's two textures, since anything but the target is taken for the
// source. The two must differ, or one link would have to serve two queues.
GrTexModLink& LinkIn(GrTexMod* record, const CIGrTexture2dData* data) {
    return record->linkTarget.data == data ? record->linkTarget : record->linkSource;
}

void AppendToLink(GrTexMod* record, GrTexModLink& link, CIGrTexture2dData* data) {
    link.data = data;
    link.prev = data->m_modTail;
    link.next = nullptr;
    // The old tail may hold this texture as source while the new record has it as target, so its
    // link is looked up by texture and not by role.
    if (data->m_modTail)
        LinkIn(data->m_modTail, data).next = record;
    else
        data->m_modHead = record;
    data->m_modTail = record;
    s_pendingMods.Link(data);
}

void Remove(GrTexMod* record, GrTexModLink& link) {
    CIGrTexture2dData* data = link.data;
    // A change without a source has an empty second link, which Discard passes here as well.
    if (!data)
        return;
    if (link.prev)
        LinkIn(link.prev, data).next = link.next;
    else
        data->m_modHead = link.next;
    if (link.next)
        LinkIn(link.next, data).prev = link.prev;
    else
        data->m_modTail = link.prev;
    if (!data->m_modHead)
        s_pendingMods.Unlink(data);
    (void)record;
}

// Takes the record out of both queues, lets its source go and deletes it.
void Discard(GrTexMod* record) {
    // The source is remembered because the record is deleted before the release. The release comes
    // last since it may end the source, whose queue must no longer point to this record.
    CIGrTexture2dData* source = record->linkSource.data;
    Remove(record, record->linkTarget);
    Remove(record, record->linkSource);
    MemDeleteObject(record);
    if (source)
        source->Release();
}

uint32_t Cost(const GrTexMod& record, const CIGrTexture2dData* source) {
    switch (record.modType) {
        case GR_TEXMOD_ADJUST_COLOR:
        case GR_TEXMOD_UNPACK:
            return 1;
        case GR_TEXMOD_BLT:
            if (!(record.bltFlags & 1))
                return 0;
            // One long side is enough: 64 x 64 costs 1, 128 x 32 costs 10.
            return source->m_dims.x > GR_TEXMOD_LARGE_SIDE || source->m_dims.y > GR_TEXMOD_LARGE_SIDE ? 10 : 1;
        default:
            return 0;
    }
}

void AddCost(uint32_t cost) {
    // A sum that wraps around would look like a nearly unused budget, so it stops at the largest
    // value instead.
    s_budget = s_budget + cost < s_budget ? GR_TEXMOD_UNLIMITED : s_budget + cost;
}

void WholeDirty(CIGrTexture2dData* data) {
    data->AddDirty({0, 0, data->m_dims.x, data->m_dims.y});
}

// Allocates the image of a texture that has none yet; true when it was just made.
bool EnsureImage(CIGrTexture2dData* target, bool clear) {
    if (target->m_bits)
        return false;
    target->m_bits = ImgAlloc(target->m_format, target->m_dims, target->m_levels, nullptr);
    // Clearing matters when the coming blt covers only part of the new image; the rest would
    // otherwise hold whatever the memory held.
    if (clear) {
        for (uint32_t level = 0; level < target->m_levels; ++level)
            MemZero(target->m_bits[level], ImgFmtCalcLevelSize(target->m_format, target->m_dims, level));
    }
    return true;
}

void ProcessBlt(CIGrTexture2dData* target, const GrTexMod& record, CIGrTexture2dData* source) {
    if (!target->m_hasContent)
        return;
    ASSERT(target->m_ready);
    Coord2u sourceLevelDims = ImgCalcLevelDims(source->m_dims, record.levelOffset);
    uint32_t width = record.rect.x1 - record.rect.x0;
    uint32_t height = record.rect.y1 - record.rect.y0;
    // The size asked for is compared before it is cut to the images, so the huge rectangle of
    // GrTextureCopy also gets a cleared image.
    bool created = EnsureImage(target, width != target->m_dims.x || height != target->m_dims.y);
    ASSERT(target->m_flags & GR_TEXTURE_ENABLE_MODIFICATION);
    ASSERT(!(target->m_flags & DDI_TEXTURE_RENDER_TARGET));
    // A source whose image was given up after its transfer to the device is read from its file
    // again, waiting for it, because the asserts below need the image.
    if (!source->m_bits && source->m_file && (source->m_flags & DDI_TEXTURE_TRANSFER_DEVICE))
        source->Reload(true);
    ASSERT_MSG(source->m_bits, "source.m_bits");
    ASSERT_MSG(source->m_ready, "source.m_ready");
    if (!source->m_hasContent)
        return;
    // A file's format is known only once it has loaded, after the change was queued: a conversion
    // the image library does not serve is left out rather than stopping the program.
    if (!ImgBltCanConvert(target->m_format, source->m_format, record.bltFlags, true)) {
        LogMsgUnicode(2, L"ProcessBlt(): No blt from format %u into format %u with flags %u; left out",
                      source->m_format, target->m_format, record.bltFlags);
        return;
    }
    // sourceBits is formed by adding levelOffset to the level table, so an offset at or past the
    // level count would point beyond it.
    if (!target->m_levels || record.levelOffset >= source->m_levels) {
        LogMsgUnicode(2, L"ProcessBlt(): Level offset beyond available level data");
        return;
    }
    Coord2u targetDims(target->m_dims.x ? target->m_dims.x : 1, target->m_dims.y ? target->m_dims.y : 1);
    // Holding the position within the target keeps the subtractions below from wrapping. A
    // position on or past the edge leaves no room, and the empty rectangle is then turned away.
    Coord2u destPos(record.destPos.x < targetDims.x ? record.destPos.x : targetDims.x,
                    record.destPos.y < targetDims.y ? record.destPos.y : targetDims.y);
    ImgRect rect = record.rect;
    // Cuts an end to the source and to the room left in the target. With a source 64 wide, start 0
    // and position 8 in a target 32 wide, room is 24 and the end becomes 24.
    auto limit = [](uint32_t* end, uint32_t start, uint32_t size, uint32_t room) {
        *end = *end < size ? *end : size;
        // start + room can wrap for a huge start; the source size then serves as the limit.
        uint32_t reach = start + room < start ? size : start + room;
        *end = *end < reach ? *end : reach;
    };
    limit(&rect.x1, rect.x0, sourceLevelDims.x, targetDims.x - destPos.x);
    limit(&rect.y1, rect.y0, sourceLevelDims.y, targetDims.y - destPos.y);
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) {
        LogMsgUnicode(2, L"ProcessBlt(): Rectangle entirely outside bounds");
        return;
    }
    // Only levels both sides have can be copied: 5 source levels from offset 1 give 4, and a
    // target of 6 gets its last 2 generated.
    uint32_t levels = source->m_levels - record.levelOffset;
    levels = levels < target->m_levels ? levels : target->m_levels;
    ImgLevels sourceBits = source->m_bits + record.levelOffset;
    // Covering the whole target lets the source's own smaller levels be used. A partial blt goes
    // to ImgBltRect with the target's full level count instead.
    if (targetDims == sourceLevelDims && rect.x0 == 0 && rect.y0 == 0 && rect.x1 == sourceLevelDims.x &&
        rect.y1 == sourceLevelDims.y && destPos == Coord2u(0, 0)) {
        ImgBlt(target->m_bits, nullptr, target->m_format, nullptr, sourceBits, nullptr, source->m_format, nullptr,
               targetDims, levels, record.bltFlags, nullptr);
        if (levels < target->m_levels)
            ImgMipGenerate(target->m_bits, target->m_format, targetDims, nullptr, levels, target->m_levels);
    } else {
        ImgBltRect(target->m_bits, nullptr, target->m_format, destPos, targetDims, nullptr, sourceBits, nullptr,
                   source->m_format, rect, sourceLevelDims, nullptr, target->m_levels, record.bltFlags, nullptr);
    }
    // An image made just now has to be uploaded whole. Otherwise the changed area is enough, moved
    // to the target's position: source columns 8 to 24 at position 4 mark columns 4 to 20.
    if (created)
        target->MarkUploadPending();
    else if (record.levelOffset)
        WholeDirty(target);
    else
        target->AddDirty({destPos.x, destPos.y, destPos.x + rect.x1 - rect.x0, destPos.y + rect.y1 - rect.y0});
    // Charged only here, so a blt that returned early costs nothing.
    AddCost(Cost(record, source));
}

void ProcessAdjustColor(CIGrTexture2dData* data, const float adjust[5]) {
    if (!data->m_hasContent || !data->m_bits)
        return;
    ImgAdjMatrix matrix;
    ImgAdjMatrixIdentity(&matrix);
    // Neutral values (0 and 1 here; 0, 1 and 1 below) leave the matrix alone. Both steps work on
    // the same matrix, so the image is gone through once.
    if (adjust[0] != 0 || adjust[1] != 1)
        ImgAdjMatrixBrightness(adjust[0], adjust[1], &matrix);
    if (adjust[2] != 0 || adjust[3] != 1 || adjust[4] != 1)
        ImgAdjMatrixHsv(adjust[2], adjust[3], adjust[4], &matrix);
    ImgAdjust(data->m_bits, data->m_format, data->m_dims, data->m_levels, &matrix);
    WholeDirty(data);
    AddCost(1);
}

void ProcessUnpack(CIGrTexture2dData* data, uint32_t flag) {
    if (!data->m_hasContent || !data->m_bits)
        return;
    // A texture from an archive file has the file's format, which may have no unpacking.
    if (!ImgUnpackHas(data->m_format, flag)) {
        LogMsg(2, "GrTextureUnpack: format %u has no unpacking", data->m_format);
        return;
    }
    ImgUnpack(data->m_bits, data->m_format, data->m_dims, data->m_levels, flag);
    WholeDirty(data);
    AddCost(1);
}

void ProcessRemoveLevel(CIGrTexture2dData* data, uint32_t notify) {
    Coord2u block = ImgFmtGetBlockSize(data->m_format);
    // The largest level is the one dropped: 64 x 64 with 7 levels becomes 32 x 32 with 6. It is
    // refused when one level is left or a side is already down to a single block of the format.
    if (data->m_levels <= 1 || data->m_dims.x == block.x || data->m_dims.y == block.y) {
        LogMsgUnicode(2, L"ProcessRemoveLevel(): Attempted to remove last level");
        return;
    }
    --data->m_levels;
    data->m_dims = ImgCalcLevelDims(data->m_dims, 1);
    // Dims and level count were lowered first because the resize takes the new ones. Without an
    // image only the description changes.
    if (data->m_bits)
        data->m_bits = ImgFmtResizeLevels(data->m_bits, data->m_format, data->m_dims, data->m_levels);
    if (notify)
        data->MarkUploadPending();
}

void ProcessCopy(CIGrTexture2dData* target, CIGrTexture2dData* source) {
    // The old image goes first because format, dims and level count are all about to be replaced
    // by those of the source.
    MemFree(target->m_bits);
    target->m_bits = nullptr;
    target->m_format = source->m_format;
    target->m_dims = source->m_dims;
    // The target gets a full chain even if the source has fewer levels; what the source lacks is
    // generated below.
    target->m_levels = (target->m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(source->m_dims);
    target->m_hasContent = source->m_hasContent;
    if (source->m_bits) {
        target->m_bits = ImgAlloc(target->m_format, target->m_dims, target->m_levels, nullptr);
        uint32_t common = source->m_levels < target->m_levels ? source->m_levels : target->m_levels;
        ImgBlt(target->m_bits, nullptr, target->m_format, nullptr, source->m_bits, nullptr, source->m_format, nullptr,
               target->m_dims, common, 0, nullptr);
        if (common < target->m_levels)
            ImgMipGenerate(target->m_bits, target->m_format, target->m_dims, nullptr, common, target->m_levels);
    }
    // The copy itself makes a target ready that never finished loading. m_uploadPending is cleared
    // so that MarkUploadPending starts from an unmarked texture.
    target->m_ready = 1;
    target->m_uploadPending = 0;
    target->MarkUploadPending();
}

// Works from the two data pointers and the parameters, whether or not the record is queued.
// Deleting it is left to the caller: Discard for queued records, MemDeleteObject for the others.
void Apply(GrTexMod* record) {
    CIGrTexture2dData* target = record->linkTarget.data;
    CIGrTexture2dData* source = record->linkSource.data;
    switch (record->modType) {
        case GR_TEXMOD_ADJUST_COLOR:
            ProcessAdjustColor(target, record->adjust);
            break;
        case GR_TEXMOD_BLT:
            ProcessBlt(target, *record, source);
            break;
        case GR_TEXMOD_COPY:
            ProcessCopy(target, source);
            break;
        case GR_TEXMOD_REMOVE_LEVEL:
            ProcessRemoveLevel(target, record->flag);
            break;
        case GR_TEXMOD_UNPACK:
            ProcessUnpack(target, record->flag);
            break;
        default:
            ASSERT_NO_SWITCH_CASE(m_modType);
    }
}

// Queues `record` for `target` (and its source); the devices drop their copy of the target until
// the queue is worked off, which the back end's next use of it forces.
void Queue(GrTexMod* record, CIGrTexture2dData* target, CIGrTexture2dData* source) {
    AppendToLink(record, record->linkTarget, target);
    if (source) {
        // The waiting record keeps its source alive, and Discard gives this reference back. The
        // target gets none, so its queue has to be emptied before it goes away.
        source->AddRef();
        AppendToLink(record, record->linkSource, source);
    }
    target->MarkUploadPending();
}

GrTexMod* NewRecord(uint32_t modType) {
    GrTexMod* record = MemNewObject<GrTexMod>(__FILE__, __LINE__);
    record->modType = modType;
    return record;
}

// The target of a public change: its own data, made private first.
CIGrTexture2dData* TargetOf(HGrTexture texture, const char* name) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    ASSERT_MSG(texturePtr, name);
    IGrTexture2dOf(texturePtr);
    ASSERT_MSG(texturePtr->m_data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION,
               "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    IGrTextureMakeUnique(texturePtr);
    // Fetched again because making the texture unique may have given it another data object.
    return IGrTexture2dOf(texturePtr);
}

// Runs a one-texture change at once when allowed, else queues it.
void RunOrQueue(CIGrTexture2dData* target, GrTexMod* record, bool budgeted) {
    // Only the data pointer is set for a change that runs now; the record never enters a queue and
    // can be deleted directly. Unbudgeted changes run even when the frame's budget is spent.
    if (target->IsReady() && (!budgeted || s_budget < s_limit)) {
        record->linkTarget.data = target;
        Apply(record);
        MemDeleteObject(record);
        return;
    }
    Queue(record, target, nullptr);
}

}  // namespace

void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source, const ImgRect& sourceRect,
                  uint32_t levelOffset, uint32_t bltFlags) {
    CIGrTexture* sourcePtr = IGrTextureGet(source);
    ASSERT_MSG(sourcePtr, "sourcePtr");
    CIGrTexture2dData* target = TargetOf(dest, "destPtr");
    // Looked up after TargetOf: if both textures shared one data object, the target has its own by
    // now and the assert below holds. Using one texture as both source and target still fails it.
    CIGrTexture2dData* sourceData = IGrTexture2dOf(sourcePtr);
    ASSERT(target != sourceData);
    ASSERT(!target->IsRenderTarget());
    ASSERT(!sourceData || !sourceData->IsRenderTarget());
    GrTexMod* record = NewRecord(GR_TEXMOD_BLT);
    record->destPos = destPos;
    record->rect = sourceRect;
    record->levelOffset = levelOffset;
    record->bltFlags = bltFlags;
    // Both textures must be ready. No reference to the source is taken on this path, as the record
    // is gone before the function returns.
    if (target->IsReady() && sourceData->IsReady() && s_budget < s_limit) {
        record->linkTarget.data = target;
        record->linkSource.data = sourceData;
        Apply(record);
        MemDeleteObject(record);
        return;
    }
    Queue(record, target, sourceData);
}

void GrTextureCopy(HGrTexture dest, const Coord2u& destPos, HGrTexture source, uint32_t bltFlags) {
    // The largest ends stand for the whole source; ProcessBlt cuts them to what source and target
    // really have.
    const uint32_t all = std::numeric_limits<uint32_t>::max();
    GrTextureBlt(dest, destPos, source, {0, 0, all, all}, 0, bltFlags);
}

void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                          float value) {
    CIGrTexture2dData* target = TargetOf(texture, "texturePtr");
    GrTexMod* record = NewRecord(GR_TEXMOD_ADJUST_COLOR);
    const float adjust[5] = {brightness, contrast, hue, saturation, value};
    MemCopy(record->adjust, adjust, sizeof(adjust));
    RunOrQueue(target, record, true);
}

void GrTextureUnpack(HGrTexture texture, uint32_t flag) {
    CIGrTexture2dData* target = TargetOf(texture, "texturePtr");
    GrTexMod* record = NewRecord(GR_TEXMOD_UNPACK);
    record->flag = flag ? 1 : 0;
    RunOrQueue(target, record, true);
}

void GrTextureRemoveLevel(HGrTexture texture, uint32_t notify) {
    CIGrTexture2dData* target = TargetOf(texture, "texturePtr");
    GrTexMod* record = NewRecord(GR_TEXMOD_REMOVE_LEVEL);
    record->flag = notify;
    // Not budgeted, since removing a level adds no cost.
    RunOrQueue(target, record, false);
}

void IGrTextureCopyWhole(CIGrTexture2dData* target, CIGrTexture2dData* source) {
    // A ready source is copied at once whatever the budget; otherwise the copy waits in both
    // queues until the source has loaded.
    if (source->IsReady()) {
        ProcessCopy(target, source);
        return;
    }
    Queue(NewRecord(GR_TEXMOD_COPY), target, source);
}

void IGrTextureProcessMods(CIGrTexture2dData* data, bool force) {
    GrTexMod* first = data->m_modHead;
    if (!first)
        return;
    // A texture that is not ready normally has to wait, but a copy into it replaces image and
    // description and makes it ready, so that one may go first.
    bool copyInto = first->modType == GR_TEXMOD_COPY && first->linkTarget.data == data;
    if (!data->m_ready && !copyInto)
        return;
    if (!force && s_budget >= s_limit)
        return;
    // When this texture is the source of a change, Discard releases it; the extra reference keeps
    // it alive until the loop has ended.
    data->AddRef();
    while (GrTexMod* record = data->m_modHead) {
        if (!force && s_budget >= s_limit)
            break;
        bool isTarget = record->linkTarget.data == data;
        CIGrTexture2dData* other = isTarget ? record->linkSource.data : record->linkTarget.data;
        if (other) {
            // A copy may go into a target that is still loading.
            auto blocked = [&] {
                // Both queues must have this record in front. The other texture must also be
                // loaded, unless it is the target of a copy.
                bool otherReady = other->m_ready || (record->modType == GR_TEXMOD_COPY && !isTarget);
                return other->m_modHead != record || !otherReady;
            };
            // With force, a file still loading is read to its end now. The condition is then
            // checked again, as the record may still stand behind others in the other queue.
            if (blocked() && force && other->m_file)
                IGrTexFileRead(other, true);
            if (blocked())
                break;
            // Discard may drop the last reference to the other texture, which is still needed for
            // the call below.
            other->AddRef();
        }
        ASSERT_MSG(record->linkTarget.data->m_modHead == record, "m_linkTarget.data->m_modHead == this");
        ASSERT_MSG(!record->linkSource.data || (record->linkSource.data->m_modHead == record),
                   "!m_linkSource.data || (m_linkSource.data->m_modHead == this)");
        Apply(record);
        Discard(record);
        if (other) {
            // The removed record may have held up the other queue. After a blt from A to B is
            // done, a colour change of B behind it can run now.
            IGrTextureProcessMods(other, force);
            other->Release();
        }
    }
    data->Release();
}

void IGrTextureDropOwnerless(CIGrTexture2dData* data) {
    // Goes from the newest change back, dropping those whose result nobody can see. `data` must
    // stay alive throughout, as Discard may release it when it is a source.
    while (GrTexMod* record = data->m_modTail) {
        CIGrTexture2dData* target = record->linkTarget.data;
        // Stops at a change of another texture that has owners or later changes. That change needs
        // this image as it was then, so the changes before it have to stay as well.
        if (target != data && (target->m_ownerCount || target->m_modTail != record))
            break;
        Discard(record);
    }
}

void IGrTextureDropAll(CIGrTexture2dData* data) {
    // Also drops changes of other textures that read from this one, whoever owns them.
    while (GrTexMod* record = data->m_modHead)
        Discard(record);
}

void IGrTextureProcessPending() {
    // Textures that cannot be finished now are moved here. Left at the head, a blocked one would
    // be picked again and again and the loop would not end.
    TList<CIGrTexture2dData> setAside{s_pendingMods.LinkOffset()};
    while (CIGrTexture2dData* data = s_pendingMods.Head()) {
        if (s_budget >= s_limit)
            break;
        IGrTextureProcessMods(data, false);
        // The texture may be gone after processing, so its pointer is only compared; if it is
        // still the head, it is alive and has changes left.
        if (s_pendingMods.Head() == data)
            setAside.Link(data);
    }
    // Puts the set-aside textures back among the pending ones, so that a later call tries them
    // again.
    s_pendingMods.Link(&setAside, nullptr, nullptr, LIST_LINK_AFTER, nullptr);
}

bool IGrTextureBudgetSpent() {
    return s_budget >= s_limit;
}

void IGrTextureResetBudget() {
    // Without this reset, budgeted changes would only be queued once the limit is reached, and
    // would wait until forced.
    s_budget = 0;
}

void IGrTextureUpdateFrame() {
    // Files come first, so a texture that becomes ready here can have its waiting changes worked
    // off in the same frame.
    IGrTexFilePoll();
    IGrTextureProcessPending();
}

void GrTextureSetThrottle(bool on) {
    // Moves only the limit and keeps what was already spent, so it takes effect at the next budget
    // check.
    s_limit = on ? GR_TEXMOD_BUDGET : GR_TEXMOD_UNLIMITED;
}
