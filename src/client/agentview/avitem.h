// The item view: an item lying on the ground. It may wait hidden inside a holder (a gadget or a
// character) until it pops out, sparkles while it lies there, and goes when a character's
// pick-up reaches its moment. Created and reached through the view API.
#pragma once

#include <cstdint>

#include "client/agentview/avview.h"

// The item's flag bits above the base's.
const uint32_t ITEM_FLAG_LANDED = 0x8000;
const uint32_t ITEM_FLAG_PICKING_UP = 0x10000;

// The UI message of an item the controlled agent picked up; its record is the item id.
const uint32_t UI_MSG_ITEM_PICKED_UP = 0x100000f4;

// The trigger kind that ends the pop-out effect.
const uint32_t ITEM_TRIGGER_POPPED = 20;

// Item types of the sound table; the others take the default sounds.
const uint32_t ITEM_SOUND_TYPES = 33;

class CItemView : public CAgentView {
public:
    CItemView(AgentId agent, uint32_t itemId);
    ~CItemView() override;

    void GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) override;
    void GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) override;
    void Update(float elapsed) override;
    bool HitTest(const Vec3& origin, const Vec3& direction, float* distance) override;
    bool Render(bool culled, float elapsed, TArray<HGrModel>* models) override;
    uint32_t MatchKind(uint32_t mask, float* bias) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    void SetOwner(AgentId owner);
    // Rebuilds the model from the item's data.
    void Refresh();
    void StartPickUp(AgentId picker);
    // Shows the item, with the pop-out effect when asked, and drops it.
    void PopOut(bool effect);
    // Whether the item may be picked up by the controlled agent; sets VIEW_FLAG_NO_NEAR_TAG.
    void UpdateAvailability();

    AgentId m_owner;
    uint32_t m_itemId;
    HModel m_popOut;
    HModel m_sparkle;
    TArray<wchar_t> m_tagLine;  // the tag's second line when it names the owner

private:
    void BuildModel();
    void Drop();
};

// The coded second line of an item's tag: its extra line (null: none) followed by the owner's
// coded name (null: none) as the character it is reserved for, built in `buffer` when there is a
// name; null when there is neither.
const wchar_t* AvItemTagLine(TArray<wchar_t>* buffer, const wchar_t* extraLine, const wchar_t* ownerName);

// The item view of `agent`, or null.
CItemView* AvItemViewOf(AgentId agent);
// The drop and pick-up sound files of item type `type`.
uint32_t AvItemDropSoundFile(uint32_t type);
uint32_t AvItemPickUpSoundFile(uint32_t type);
// The items `picker` is picking up finish: each goes, sounding and reported for the controlled agent.
void AvItemFinishPickUps(AgentId picker);
// Every item view re-evaluates its availability (the controlled agent or the focus changed).
void AvItemViewsUpdateUnavailable();
// Item `item`, whose view is not made yet, starts hidden inside `holder` (a character or a gadget
// with a view; nothing without one).
void AvItemHoldBack(AgentId item, AgentId holder);
// The items `holder` (a gadget at its activation event, a character at its death) held come out.
void AvItemReleaseHeldBy(AgentId holder);
// Empties the module lists (held back, held, picked up).
void AvItemListsFree();
// Hands the item client the operations it asks of item views as the views start, and takes them
// back as they shut down.
void AvItemConnectItemClient();
void AvItemDisconnectItemClient();
