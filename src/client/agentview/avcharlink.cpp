// Implements the link objects of avcharview.h: effect models linked to attach points of the
// character's model, removed at once or left to fade while their particles still live.
#include <algorithm>
#include <new>

#include "base/rtl/file.h"
#include "base/rtl/pool.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "engine/model/mdlpreload.h"

using IAgentView::LinkObject;

namespace {

// Keeps effect models on a character's model through LinkObject records, allocated from a pool,
// listed in m_linkObjects and addressed by kind and key. Attaching chooses a point with
// LinkAttachKey and stores it, since unlinking needs the same point again. Ordinary detaching goes
// through FadeOrRemoveLinkObject, which frees the record at once or marks it fading and sets a
// trigger carrying its kind and key, for EndFadingLinkObject to finish. Once-only attachment and
// ordinary detaching pass over fading records, so a new object may share a fading one's kind and
// key.
MemPool s_linkPool = {};

// Attach point keys.
const uint32_t ATTACH_HEAD = 0x9A20;
const uint32_t ATTACH_BODY = 0x8EBF;
const uint32_t ATTACH_GROUND = 0x2AE38F;

const uint32_t LINK_MODEL_FLAGS = 2;
const uint32_t LINK_RENDER_GROUP = 2;

// Kinds with a second model: a pair held in both hands.
bool HasTwoModels(int32_t kind) {
    // These are the kinds whose point depends on the index in LinkAttachKey, where model 0 takes
    // the back and model 1 the hand; the two lists must agree.
    return kind == 4 || kind == 5 || kind == 7;
}

}  // namespace

uint32_t CCharView::LinkAttachKey(int32_t kind, HModel model, uint32_t index) const {
    uint32_t key;
    switch (kind) {
    case 0:
    case 9:
        key = ATTACH_HAND;
        break;
    case 2:
        key = ATTACH_HEAD;
        break;
    case 3:
        key = ATTACH_BODY;
        break;
    case 4:
    case 5:
    case 7:
        key = index ? ATTACH_HAND : ATTACH_BACK;
        break;
    case 8:
        key = ATTACH_BACK;
        break;
    case 10:
        key = ATTACH_GROUND;
        break;
    default:
        // Kinds not listed let the effect model choose: its skeleton type id serves as the key,
        // and 0 means the body.
        key = ModelGetSkeletonTypeId(model);
        if (!key)
            key = ATTACH_BODY;
        break;
    }
    CharAnimData* data = ActiveAnimData();
    // Without animation data, or when the character lacks the point, the body key is returned,
    // itself unchecked.
    return data && CharAnimHasActionPoint(data, key) ? key : ATTACH_BODY;
}

void CCharView::AttachLinkObject(int32_t kind, int32_t key, const wchar_t* fileName, float scale, uint32_t flags) {
    if ((m_viewFlags & CHAR_VIEW_SHOWN_DEAD) || !m_model)
        return;
    if (!(flags & LINK_EVEN_UNLOADED) && !ModelPreload(fileName))
        return;
    // Kind and key decide, not the file name: another model under the same pair is refused too.
    if (flags & LINK_ONCE) {
        for (LinkObject* link = m_linkObjects.Head(); link; link = m_linkObjects.Next(link)) {
            if (link->kind == kind && link->key == key && !link->fading)
                return;
        }
    }
    // A skeleton scale other than 1 replaces the caller's scale and is not multiplied with it: 2.0
    // asked for on a 0.5 skeleton gives 0.5.
    float skeletonScale = ModelGetSkeletonScale(m_model);
    if (skeletonScale != 1.0f)
        scale = skeletonScale;
    LinkObject* link = new (MemPoolAlloc(&s_linkPool, sizeof(LinkObject), "IAgentView::LinkObject")) LinkObject();
    link->kind = kind;
    link->key = key;
    m_linkObjects.Link(link);
    const float origin[3] = {m_position.x, m_position.y, m_position.z};
    for (uint32_t i = 0; i < (HasTwoModels(kind) ? 2u : 1u); ++i) {
        HModel model = ModelCreate(fileName, origin, LINK_MODEL_FLAGS, nullptr);
        if (scale != 0.0f && scale != 1.0f)
            ModelSetScale(model, scale);
        ModelSetRenderGroup(model, LINK_RENDER_GROUP);
        link->points[i] = LinkAttachKey(kind, model, i);
        ModelLink(m_model, link->points[i], model, MODEL_LINK_OWN_ALPHA);
        link->models[i] = model;
    }
}

void CCharView::AttachLinkObjectId(int32_t kind, int32_t key, uint32_t fileId, uint32_t flags) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    AttachLinkObject(kind, key, name, 1.0f, flags);
}

float CCharView::LinkEffectTime(LinkObject* link) const {
    float longest = 0;
    for (HModel model : link->models) {
        if (model)
            longest = std::max(longest, ModelGetCloudTime(model, 1));
    }
    return longest;
}

// Frees the record, so a loop over the list must fetch its successor before calling this. The
// destructor is called by hand because the record was built by placement new in pool memory.
void CCharView::RemoveLinkObject(LinkObject* link) {
    for (uint32_t i = 0; i < 2; ++i) {
        if (!link->models[i])
            continue;
        if (m_model)
            ModelUnlink(m_model, link->points[i], link->models[i]);
        HandleClose(link->models[i]);
    }
    link->link.Unlink();
    link->~LinkObject();
    MemPoolFree(&s_linkPool, link);
}

void CCharView::FadeOrRemoveLinkObject(LinkObject* link) {
    float remaining = LinkEffectTime(link);
    if (!(remaining > 0)) {
        RemoveLinkObject(link);
        return;
    }
    link->fading = 1;
    // The trigger holds kind and key, not the pointer, so a record removed before it fires is
    // simply not found.
    AddTrigger(CHAR_TRIGGER_LINK_FADE, remaining, uint32_t(link->kind), uint32_t(link->key));
}

void CCharView::DetachLinkObject(int32_t kind, int32_t key) {
    LinkObject* next = nullptr;
    for (LinkObject* link = m_linkObjects.Head(); link; link = next) {
        next = m_linkObjects.Next(link);
        if (link->kind == kind && link->key == key && !link->fading)
            FadeOrRemoveLinkObject(link);
    }
}

// An immediate call takes fading records too; otherwise those are left to the trigger they already
// have.
void CCharView::DetachLinkObjects(bool immediate, int32_t exceptKind) {
    LinkObject* next = nullptr;
    for (LinkObject* link = m_linkObjects.Head(); link; link = next) {
        next = m_linkObjects.Next(link);
        if (link->kind == exceptKind)
            continue;
        if (immediate)
            RemoveLinkObject(link);
        else if (!link->fading)
            FadeOrRemoveLinkObject(link);
    }
}

void CCharView::EndFadingLinkObject(int32_t kind, int32_t key) {
    LinkObject* next = nullptr;
    for (LinkObject* link = m_linkObjects.Head(); link; link = next) {
        next = m_linkObjects.Next(link);
        if (link->kind == kind && link->key == key && link->fading)
            RemoveLinkObject(link);
    }
}

void CCharView::RemoveAllLinkObjects() {
    while (LinkObject* link = m_linkObjects.Head())
        RemoveLinkObject(link);
}

// Runs no destructors and closes no models, so the views' link objects have to be removed before
// this.
void AvCharLinkPoolFree() {
    MemPoolFreeAll(&s_linkPool);
}
