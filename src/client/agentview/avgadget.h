// The gadget view: a world object the gadget client reports as an agent (chests, banners,
// launchers). It idles, plays its activation, launches projectiles at points and holds waits of
// the shared preview character until they land. Created and reached through the view API.
#pragma once

#include <cstdint>

#include "client/agentview/avtrigger.h"
#include "client/agentview/avview.h"
#include "client/gadget/gadgetcli.h"

// The gadget's flag bits above the base's.
const uint32_t GADGET_FLAG_ACTIVATING = 0x8000;
const uint32_t GADGET_FLAG_HIDDEN = 0x20000;

// Its trigger kinds: the activation event, a landed shot and a launch that executes.
const uint32_t GADGET_TRIGGER_ACTIVATION = 0;
const uint32_t GADGET_TRIGGER_LANDED = 14;
const uint32_t GADGET_TRIGGER_LAUNCH = 15;

class CGadgetView : public CAgentView {
public:
    // The view of `agent` shown by definition `def` (null: no model and never selectable).
    CGadgetView(AgentId agent, uint32_t defIndex, const GadgetDef* def);
    ~CGadgetView() override;

    void GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) override;
    void GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) override;
    void Flush() override;
    bool Render(bool culled, float elapsed, TArray<HGrModel>* models) override;
    uint32_t MatchKind(uint32_t mask, float* bias) override;
    void OnTrigger(IAgentView::CTrigger* trigger) override;

    // Flags bit 0x8 keeps the sequence from restarting; bit 0x2 (activation), respectively bit 0x4
    // (idle), keeps it from looping.
    void PlayActivate(uint32_t flags);
    void PlayIdle(uint32_t flags);
    // Plays the launch and arms the launch trigger at its execute event; a pending launch stays.
    void Launch();
    // The next launch fires `effect`'s model at `point` for `flightTime` seconds.
    void FireAt(const AgentPoint& point, float flightTime, uint32_t effect, uint32_t extra);
    // The shared preview character waits for `key` until the gadget's shot lands.
    void WaitKey(uint32_t key, uint32_t value);
    void SetHidden(bool on);
    // The banner restored from the model file and recoloured in team colour `colorId` (0: none).
    void SetTeamColor(uint32_t colorId);
    // The banner in the colour of the first party of `team`, with its emblem when it shows one;
    // a team without a party is logged and leaves the banner.
    void SetParty(uint32_t team);

    TList<IAgentView::ActionChar> m_actions;  // through queueLink
    TList<IAgentView::CTrigger> m_triggers;   // through ownerLink
    uint32_t m_defIndex;
    uint32_t m_defFlags;

private:
    IAgentView::CTrigger* AddTrigger(uint32_t type, float delay, uint32_t value);
    IAgentView::CTrigger* FindOrAddTrigger(uint32_t type);
    IAgentView::ActionChar* Attach(IAgentView::CTrigger* trigger, int32_t code);
    void Shoot(IAgentView::ActionChar* action);
    void FreeQueued();
};

// The gadget view of `agent`, or null.
CGadgetView* AvGadgetViewOf(AgentId agent);
