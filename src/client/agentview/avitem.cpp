// Implements avitem.h.
#include "client/agentview/avitem.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avselect.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avsound.h"
#include "client/agentview/avtrigger.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"

using IAgentView::CTrigger;

namespace {

// Shows items lying on the ground: their models, sounds, sparkle, name tags and hit tests. A new
// view normally lands at once through Drop, but an item passed to AvItemHoldBack beforehand starts
// hidden and appears when AvItemReleaseHeldBy calls PopOut. A pick-up runs from StartPickUp, which
// freezes the view, to AvItemFinishPickUps, which removes it. Module-wide lists connect these
// steps by agent id, so a view may vanish in between. Calls from the item client arrive through a
// sink of functions.
const uint32_t SPARKLE_FILE = 23098;
const uint32_t POP_OUT_FILE = 84584;
const uint32_t KEY_ON_GROUND = 0x303E5306;
const uint32_t LINK_POP_OUT = 0x8EBF;
const uint32_t SEQ_LOOP = 3;
const uint32_t ITEM_DATA_UNAVAILABLE = 0x8;
const uint32_t ITEM_DATA_NO_SPARKLE = 0x2000;
const uint32_t ITEM_DATA_COMPOSITE = 0x4;
const uint32_t RECOLOURED_BLIT = 1;
const uint32_t MATCH_AVAILABLE_ONLY = 0x1000000;
const uint32_t ART_COLOR_TARGET = 0xFF00FF00;
const uint32_t ART_COLOR_HIGHLIGHT = 0x6000FF00;
const uint32_t ART_ITEM = 1;
const uint32_t TAG_GREY = 0xFF808080;
// The line naming the character an item is reserved for.
const TextId TEXT_RESERVED_FOR = 2502;
const uint32_t NAME_OWN = 255;
const uint32_t NAME_OTHERS = 254;
const float HIT_RADIUS_FACTOR = 1.5f;
const float HIT_MIN_HEIGHT = 25.0f;
// Types drawn while a cinematic runs.
const uint8_t CINEMATIC_TYPES[] = {6, 21};

// The drop and pick-up sound files of the item types' sound groups; group 0 is the default.
const uint32_t ITEM_SOUND_FILES[][2] = {
    {91607, 91614}, {91602, 91603}, {91612, 91613}, {91617, 91618},
    {91626, 91627}, {91604, 91605}, {91619, 91620}, {91606, 91611},
};
// The sound group of each item type.
const uint8_t ITEM_SOUND_GROUP[ITEM_SOUND_TYPES] = {
    1, 0, 2, 0, 3, 4, 0, 5, 0, 0, 6, 0, 0, 3, 0, 2, 2, 0, 0, 1, 7, 0, 0, 0, 2, 0, 4, 3, 0, 0, 0, 0, 3,
};

// Types beyond the table use group 0. Type 4, for example, maps to group 3, whose files are 91617
// for the drop and 91618 for the pick-up.
const uint32_t* SoundsOf(uint32_t type) {
    return ITEM_SOUND_FILES[type < ITEM_SOUND_TYPES ? ITEM_SOUND_GROUP[type] : 0];
}

struct ItemPair {
    AgentId item;
    AgentId other;
};

// The pairs hold ids and not view pointers, so the functions that use them look the view up again
// and cope with a missing one.
struct ItemLists {
    TArray<AgentId> heldBack;  // items whose views start hidden
    TArray<ItemPair> held;     // {item, holder}
    TArray<ItemPair> pickUps;  // {item, picker}
};

ItemLists& Lists() {
    static ItemLists s_lists;
    return s_lists;
}

// The caller owns the returned handle and has to close it.
HModel CreateModel(uint32_t fileId, const Vec3& at) {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    const float position[3] = {at.x, at.y, at.z};
    return ModelCreate(name, position, 0, nullptr);
}

void PlaySoundFile(uint32_t fileId, const Vec3& at) {
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(fileId, name);
    // Nothing here steers the sound after it starts, so its handle is closed right away.
    if (HSound sound = AvSoundPlay(name, at, false))
        HandleClose(sound);
}

uint32_t TypeOf(uint32_t itemId) {
    ItemCliData data;
    ItemCliGetData(itemId, &data);
    return data.type;
}

// Removes the first pair of `list` for which `match` holds (the last takes its place).
template <typename Match>
bool RemoveFirst(TArray<ItemPair>& list, Match match) {
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (match(list[i])) {
            list.DeleteUnordered(i);
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t AvItemDropSoundFile(uint32_t type) {
    return SoundsOf(type)[0];
}

uint32_t AvItemPickUpSoundFile(uint32_t type) {
    return SoundsOf(type)[1];
}

// Looks for the item among those held back and uses up the entry. A match leaves the view without
// the landed flag, which keeps Render from drawing it until PopOut; otherwise the item lands
// immediately with sound and sparkle.
CItemView::CItemView(AgentId agent, uint32_t itemId)
    : CAgentView(agent, AV_KIND_ITEM), m_owner(0), m_itemId(itemId), m_popOut(nullptr), m_sparkle(nullptr) {
    BuildModel();
    TArray<AgentId>& heldBack = Lists().heldBack;
    for (uint32_t i = 0; i < heldBack.Count(); ++i) {
        if (heldBack[i] == agent) {
            heldBack.DeleteUnordered(i);
            return;
        }
    }
    m_flags |= ITEM_FLAG_LANDED;
    Drop();
}

CItemView::~CItemView() {
    // The flag tells whether a pick-up entry exists, which saves the search for other views. A
    // leftover entry would name an item whose view is gone.
    if (m_flags & ITEM_FLAG_PICKING_UP)
        RemoveFirst(Lists().pickUps, [this](const ItemPair& pair) { return pair.item == m_agentId; });
    HandleCloseSafe(m_sparkle);
    if (m_popOut) {
        // The pop-out model is still linked to the item's model here, so it is unlinked before its
        // handle is closed.
        if (m_model)
            ModelUnlink(m_model, LINK_POP_OUT, m_popOut);
        HandleClose(m_popOut);
    }
}

// Builds the model from the item's current data, tints it if needed and starts its ground
// sequence. It serves both the constructor and Refresh, so it may replace an earlier model.
void CItemView::BuildModel() {
    ItemCliData data;
    ItemCliGetData(m_itemId, &data);
    // Composite items are built by the composite models, which do not make item models yet.
    HModel model = (data.flags & ITEM_DATA_COMPOSITE) || !data.fileId ? nullptr : CreateModel(data.fileId, m_position);
    // Colors that change nothing skip the texture work. The tint is applied to the one recolorable
    // texture before the view takes the model.
    if (model && !ConstItemColorIsIdentity(data.color, data.flags)) {
        HGrTexture texture = nullptr;
        ModelGetTexture(model, RECOLOURED_BLIT, &texture, nullptr);
        if (texture) {
            ConstColorInfo shift;
            ConstItemColorGetShift(data.color, data.flags, data.material, &shift);
            GrTextureAdjustColor(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation, shift.value);
            HandleClose(texture);
        }
    }
    // Called with null too, so an item that has lost its file does not keep an old model.
    SetModel(model);
    if (!model)
        return;
    // The view keeps the model through SetModel, so the handle from CreateModel is no longer
    // needed; from here on the code uses m_model.
    HandleClose(model);
    ModelSeqStart(m_model, KEY_ON_GROUND, SEQ_LOOP);
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    const float forward[3] = {m_facing.x, m_facing.y, 0};
    ModelSetPosition(m_model, position, forward);
}

void CItemView::Refresh() {
    BuildModel();
}

// Completes a landing, either directly or after the pop-out effect. The sparkle is made once per
// view, unless the item's flags rule it out.
void CItemView::Drop() {
    ItemCliData data;
    ItemCliGetData(m_itemId, &data);
    if (!m_sparkle && !(data.flags & ITEM_DATA_NO_SPARKLE))
        m_sparkle = CreateModel(SPARKLE_FILE, m_position);
    PlaySoundFile(AvItemDropSoundFile(data.type), m_position);
    UpdateAvailability();
}

// Makes a held-back item visible. With the effect, the sound and sparkle wait for OnTrigger;
// without it, Drop follows at once.
void CItemView::PopOut(bool effect) {
    m_flags |= ITEM_FLAG_LANDED;
    if (effect && !m_popOut) {
        HModel popOut = CreateModel(POP_OUT_FILE, m_position);
        // An index of -1 covers both a missing model and one without a matching sequence. Either
        // way, or when the item has no model to link to, the effect is skipped and its handle
        // closed.
        int32_t index = popOut ? AvSeqPick(popOut, 0, 0) : -1;
        if (index >= 0 && m_model) {
            m_popOut = popOut;
            ModelLink(m_model, LINK_POP_OUT, m_popOut, 0);
            // The trigger fires after the length of the picked sequence. Until then m_popOut is
            // set, and Render animates it in place of the item's model.
            TriggerCreateForAgent(ITEM_TRIGGER_POPPED, AvSeqGetDuration(m_popOut, index), 0, this, m_agentId);
            return;
        }
        HandleCloseSafe(popOut);
    }
    Drop();
}

void CItemView::OnTrigger(CTrigger* trigger) {
    // Other trigger types are ignored, as is a trigger that comes when no effect is running.
    if (trigger->type != ITEM_TRIGGER_POPPED || !m_popOut)
        return;
    ModelUnlink(m_model, LINK_POP_OUT, m_popOut);
    HandleClose(m_popOut);
    m_popOut = nullptr;
    Drop();
}

void CItemView::UpdateAvailability() {
    // Zeroed data means an item that fails validation has no flags set, so the owner alone
    // decides.
    ItemCliData data = {};
    if (ItemCliValidate(m_itemId))
        ItemCliGetData(m_itemId, &data);
    // An owner of 0 leaves the item open to anyone. If it is reserved for agent 40 while the
    // player controls 41, it counts as unavailable.
    bool unavailable = (data.flags & ITEM_DATA_UNAVAILABLE) || (m_owner && m_owner != ManagerGetControlledAgent());
    SetFlag(VIEW_FLAG_NO_NEAR_TAG, unavailable);
}

void CItemView::SetOwner(AgentId owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    SelectRefreshAgent(m_agentId);
    // A view that has not landed yet skips this, because Drop calls UpdateAvailability when it
    // lands.
    if (m_flags & ITEM_FLAG_LANDED)
        UpdateAvailability();
}

// From here on Update stands still and MatchKind rejects the item, until AvItemFinishPickUps is
// called for the same picker.
void CItemView::StartPickUp(AgentId picker) {
    Lists().pickUps.Add({m_agentId, picker});
    m_flags |= ITEM_FLAG_PICKING_UP;
}

void CItemView::GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) {
    *color = state ? ART_COLOR_TARGET : ART_COLOR_HIGHLIGHT;
    *art = ART_ITEM;
}

void CItemView::GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) {
    // An owner that no longer validates counts as none, so the tag then looks the same as for the
    // viewer's own item.
    bool ownerCounts = m_owner && AgentValidate(m_owner);
    bool viewerOwns = !ownerCounts || m_owner == ManagerGetControlledAgent();
    if (secondary)
        *secondary = {};
    // The names are composed from the item's details: without them there is nothing to show yet.
    if (!ItemCliHasDetails(m_itemId)) {
        *primary = {};
        return;
    }
    uint32_t color = viewerOwns ? 0 : TAG_GREY;
    *primary = {ItemCliGetName(m_itemId, viewerOwns ? NAME_OWN : NAME_OTHERS, 0), 1, color, color, 0};
    if (!secondary)
        return;
    // Forgets the stale owner, so later checks treat the item as free.
    if (!ownerCounts)
        m_owner = 0;
    uint32_t def = 0;
    void* data = nullptr;
    // Just characters have a name to show; for other owners the name stays null and the tag has no
    // reserved line.
    bool ownerIsCharacter = ownerCounts && AgentGetDef(m_owner, &def, &data) && def == KV_AGENTDEF_CHAR;
    const wchar_t* ownerName = ownerIsCharacter ? CharCliAgentGetName(m_owner) : nullptr;
    const wchar_t* line = AvItemTagLine(&m_tagLine, ItemCliGetFullName(m_itemId, NAME_OWN, 0), ownerName);
    *secondary = {line, 0, 0, 0, 0};
}

// Without an owner the extra line is returned as it is, possibly null, and the buffer is left
// alone. Otherwise the text is put together in the buffer, which must live as long as the line is
// in use.
const wchar_t* AvItemTagLine(TArray<wchar_t>* buffer, const wchar_t* extraLine, const wchar_t* ownerName) {
    if (!ownerName)
        return extraLine;
    // Drops the text of the previous call, which would otherwise stay in front of the new one.
    buffer->SetCount(0);
    if (extraLine)
        TextAppendCodedTo(buffer, extraLine);
    return TextAppendArgsTo(buffer, TEXT_RESERVED_FOR, TEXT_PARAM_SEG1, ownerName, TEXT_PARAM_END);
}

void CItemView::Update(float elapsed) {
    if (!(m_flags & ITEM_FLAG_PICKING_UP))
        CAgentView::Update(elapsed);
}

bool CItemView::HitTest(const Vec3& origin, const Vec3& direction, float* distance) {
    // An item that has faded out completely cannot be hit.
    if (!m_fadeLevel)
        return false;
    // Small items get a larger target. A height of 10 is raised to 25, and a radius of 20 grows to
    // 30; since z grows downward, an item at z 0 is hit between -25 and 0.
    float height = std::max(m_dims[1][1], HIT_MIN_HEIGHT);
    return AvRayHitCylinder({m_position.x, m_position.y}, HIT_RADIUS_FACTOR * m_dims[1][0], m_position.z - height,
                            m_position.z, origin, direction, distance);
}

bool CItemView::Render(bool culled, float elapsed, TArray<HGrModel>* models) {
    if (culled)
        return false;
    if (ManagerTestModes(AV_MODE_CINEMATIC)) {
        uint8_t type = uint8_t(TypeOf(m_itemId));
        if (std::find(std::begin(CINEMATIC_TYPES), std::end(CINEMATIC_TYPES), type) == std::end(CINEMATIC_TYPES))
            return false;
    }
    // Has to run before the fade level is tested below, or the test would use the value of an
    // earlier frame.
    UpdateDistanceFade();
    if (!(m_flags & ITEM_FLAG_LANDED) || !m_fadeLevel)
        return false;
    if (HModel shown = m_popOut ? m_popOut : m_model)
        AvAnimateOwned(shown, elapsed, models);
    if (m_sparkle)
        AvAnimateOwned(m_sparkle, elapsed, models);
    // Set only once the view has passed the checks above; ghosts following an agent read this flag
    // before using its action points.
    SetFlag(VIEW_FLAG_DRAWN, true);
    return true;
}

uint32_t CItemView::MatchKind(uint32_t mask, float* bias) {
    *bias = 0;
    if (!(mask & AV_KIND_ITEM) || (m_flags & ITEM_FLAG_PICKING_UP))
        return 0;
    // An owner blocks the match just while it is a valid agent other than the controlled one.
    if ((mask & MATCH_AVAILABLE_ONLY) && AgentValidate(m_owner) && m_owner != ManagerGetControlledAgent())
        return 0;
    return 1;
}

CItemView* AvItemViewOf(AgentId agent) {
    return static_cast<CItemView*>(ManagerFindItem(agent));
}

void AvItemFinishPickUps(AgentId picker) {
    TArray<ItemPair>& pickUps = Lists().pickUps;
    // Walks backward so that DeleteUnordered can fill the gap with an entry already checked. The
    // item id is copied out before its entry goes.
    for (uint32_t i = pickUps.Count(); i-- > 0;) {
        if (pickUps[i].other != picker)
            continue;
        AgentId item = pickUps[i].item;
        pickUps.DeleteUnordered(i);
        CItemView* view = AvItemViewOf(item);
        if (!view)
            continue;
        // Sound and message are for the player's own pick-ups. Both need data from the view, so
        // they come before it is removed.
        if (picker == ManagerGetControlledAgent()) {
            PlaySoundFile(AvItemPickUpSoundFile(TypeOf(view->m_itemId)), view->m_position);
            uint32_t itemId = view->m_itemId;
            FrameBroadcast(UI_MSG_ITEM_PICKED_UP, &itemId, 0);
        }
        // The entry is already deleted; clearing the flag keeps the destructor from searching the
        // list again while this loop is walking it.
        view->m_flags &= ~ITEM_FLAG_PICKING_UP;
        ManagerRemoveView(view);
    }
}

void AvItemViewsUpdateUnavailable() {
    TArray<AgentId> items;
    ManagerEnumAgents(AV_KIND_ITEM, &items);
    for (AgentId item : items) {
        if (CItemView* view = AvItemViewOf(item))
            view->UpdateAvailability();
    }
}

// Has to come before the item's view is built, as the constructor looks for the entry. If the
// holder has no view nothing is recorded, and the item lands as usual.
void AvItemHoldBack(AgentId item, AgentId holder) {
    if (!ManagerFindAgent(holder))
        return;
    Lists().heldBack.Add(item);
    // The second list is for characters and gadgets; it is what AvItemReleaseHeldBy searches to
    // make the item pop out.
    if (AvManagerFindChar(holder) || ManagerFindGadget(holder))
        Lists().held.Add({item, holder});
}

void AvItemReleaseHeldBy(AgentId holder) {
    TArray<ItemPair>& held = Lists().held;
    for (uint32_t i = held.Count(); i-- > 0;) {
        if (held[i].other != holder)
            continue;
        AgentId item = held[i].item;
        // The entry goes even if the item has no view, so a holder's items are released once.
        held.DeleteUnordered(i);
        if (CItemView* view = AvItemViewOf(item))
            view->PopOut(true);
    }
}

void AvItemListsFree() {
    ItemLists& lists = Lists();
    lists.heldBack.Clear();
    lists.held.Clear();
    lists.pickUps.Clear();
}

void AvItemConnectItemClient() {
    // Static because the item client is given its address, which must stay valid after this
    // function returns.
    static const ItemCliAgentViewSink sink = {AvItemCreate,  AvItemSetOwner, AvItemRemove,
                                              AvItemRefresh, AvItemPickUp,   AvItemAttachTo};
    ItemCliSetAgentViewSink(&sink);
}

void AvItemDisconnectItemClient() {
    ItemCliSetAgentViewSink(nullptr);
}
