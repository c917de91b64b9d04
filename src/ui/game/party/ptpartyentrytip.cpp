// The member list tooltip of ptpartyentry.h.
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/party/ptpartyentry.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictltip.h"

namespace {

const uint32_t TEXT_EMPTY = 1;
const uint32_t TEXT_LINE_BREAK = 2;
const uint32_t TEXT_NO_NAME = 704;
const uint32_t TEXT_MEMBER_LINE = 1222;
const uint32_t TEXT_HERO_LINE = 50540;

// Serves both as the subscription list and as the filter in OnMessage. A message added here must
// carry the party id as the first 32-bit word of its data, because OnMessage reads that word
// without looking at the type.
const uint32_t TIP_MESSAGES[] = {
    UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED, UI_MSG_PARTY_HERO_ADDED,
    UI_MSG_PARTY_HERO_REMOVED,   UI_MSG_PARTY_PLAYER_ADDED,    UI_MSG_PARTY_PLAYER_REMOVED,
};

// The base has to stay the first member: PartyTipFactory receives a pointer to it and casts back
// to the whole record to find the party.
struct PartyTipRecord {
    UiTipFactoryRecord base;
    uint32_t party;
};

class PartyTip : public UiTipContent {
public:
    explicit PartyTip(uint32_t party) : m_party(party) {}

    const wchar_t* Text() override;

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        for (uint32_t msgId : TIP_MESSAGES) {
            if (msgId == hdr->msgId)
                return *static_cast<const uint32_t*>(data) == m_party;
        }
        return false;
    }

    void Messages(TArray<uint32_t>* msgIds) override {
        for (uint32_t msgId : TIP_MESSAGES)
            msgIds->Add(msgId);
    }

private:
    // Starts a new line of `id` with the profession of `agent` and the coded `name`.
    void AddLine(TextId id, uint32_t agent, const wchar_t* name);
    void AddLiteralLine(TextId id, uint32_t agent, const wchar_t* name);
    void BreakLine();

    uint32_t m_party;
    // Keeps BreakLine from putting a break before the first line; Text sets it again for every
    // rebuild.
    bool m_firstLine = true;
    // Owns the buffer that Text returns, so that pointer holds only until the next rebuild or the
    // end of this object.
    TArray<wchar_t> m_text;
};

void PartyTip::BreakLine() {
    if (!m_firstLine)
        TextAppendTo(&m_text, TEXT_LINE_BREAK);
    m_firstLine = false;
}

// The name is coded text and goes in as a segment. A null or empty one is replaced by the coded
// TEXT_NO_NAME, so the line still appears.
void PartyTip::AddLine(TextId id, uint32_t agent, const wchar_t* name) {
    BreakLine();
    if (!name || !*name)
        name = TextEncode(TEXT_NO_NAME);
    TextAppendArgsTo(&m_text, id, TEXT_PARAM_SEG1, GmGetAgentProfessionText(agent, false), TEXT_PARAM_SEG2, name,
                     TEXT_PARAM_END);
}

// Differs from AddLine in passing the name as TEXT_PARAM_STR2 instead of a coded segment. The name
// must not be null; an empty one takes the AddLine path to get the placeholder.
void PartyTip::AddLiteralLine(TextId id, uint32_t agent, const wchar_t* name) {
    if (!*name) {
        AddLine(id, agent, nullptr);
        return;
    }
    // A henchman's name comes from the server as it stands: it enters the text only as a literal.
    BreakLine();
    TextAppendArgsTo(&m_text, id, TEXT_PARAM_SEG1, GmGetAgentProfessionText(agent, false), TEXT_PARAM_STR2, name,
                     TEXT_PARAM_END);
}

const wchar_t* PartyTip::Text() {
    m_firstLine = true;
    TextEncodeTo(&m_text, TEXT_EMPTY);
    for (uint32_t i = 0; const PartyCliPlayer* player = PartyCliPartyGetPlayer(m_party, i); ++i) {
        AddLine(TEXT_MEMBER_LINE, CharCliPlayerGetAgent(player->playerId), CharCliPlayerGetName(player->playerId));
        for (uint32_t h = 0; const PartyCliHero* hero = PartyCliPartyGetHero(m_party, h); ++h) {
            if (hero->owner == player->playerId)
                AddLine(TEXT_HERO_LINE, hero->agent, CharCliAgentGetName(hero->agent));
        }
    }
    for (uint32_t i = 0; const PartyCliHenchman* henchman = PartyCliPartyGetHenchman(m_party, i); ++i)
        AddLiteralLine(TEXT_MEMBER_LINE, henchman->agent, henchman->name);
    return m_text.Ptr();
}

UiTipContent* PartyTipFactory(const UiTipFactoryRecord* record) {
    return MemNewObject<PartyTip>(__FILE__, __LINE__, reinterpret_cast<const PartyTipRecord*>(record)->party);
}

}  // namespace

void PtPartyEntrySetTip(uint32_t frameId, uint32_t party) {
    // The size handed over covers the whole record, so the party id behind the base goes along
    // with it.
    const PartyTipRecord record = {{PartyTipFactory}, party};
    FrameSetTooltip(frameId, 0, UiTipFactoryProc, &record, sizeof(record));
}
