// The character being created: its chapter, sex and profession, one packed appearance word for
// every campaign, sex and profession, the dye colour and item of each creation slot, the option
// flags and the wizard's state. Every change is announced to the wizard's pages with a creation
// event. It paces what creation sends to the game server while the player edits, one request at
// a time: a profession goes out 50 ms after the last pick, dye colours after 500 ms without
// changes, one a frame, so dragging through colours sends only the last.
#pragma once

#include <cstdint>

#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constitem.h"

// Creation events, to every subscribed frame.
const uint32_t CHAR_CREATE_MSG_APPEARANCE = 0x20000000;  // {property}
const uint32_t CHAR_CREATE_MSG_SEX = 0x20000001;
const uint32_t CHAR_CREATE_MSG_CHAPTER = 0x20000002;  // {chapter}
const uint32_t CHAR_CREATE_MSG_READY = 0x20000003;
const uint32_t CHAR_CREATE_MSG_SLOT_ITEM = 0x20000004;  // {slot}
const uint32_t CHAR_CREATE_MSG_OPTIONS = 0x20000005;
const uint32_t CHAR_CREATE_MSG_PROFESSION = 0x20000006;
const uint32_t CHAR_CREATE_MSG_STATE = 0x20000008;

const uint32_t CREATE_STATES = 6;
// The body step, where the doll wears its items and the colour page is heard.
const uint32_t CREATE_STATE_BODY = 4;
const uint32_t CREATE_SLOTS = 9;
const uint32_t CREATE_CAMPAIGNS = 3;
const uint32_t CREATE_WORDS = CREATE_CAMPAIGNS * CHAR_APPEARANCE_SEXES * CHAR_PROFESSIONS;

// The appearance property of the character's height, which the body page sets.
const uint32_t CREATE_APPEARANCE_HEIGHT = 5;

// The dye colours a new character may start with, by index.
const uint32_t CREATE_DYE_COUNT = 8;
extern const uint32_t CREATE_DYES[CREATE_DYE_COUNT];

// Option flags.
const uint32_t CHAR_CREATE_OPTION_HEADGEAR = 0x1;
const uint32_t CHAR_CREATE_OPTION_PVP = 0x2;

// The requests creation sends; tests replace them.
struct CharCreateRequests {
    void (*profession)(uint32_t chapter, uint32_t profession);
    void (*dye)(uint32_t equipSlot, uint32_t color);
};
// Null: the character and item clients' requests.
void CharCreateTestSetRequests(const CharCreateRequests* requests);

class CharCreateContext {
public:
    explicit CharCreateContext(uint32_t pregameFrame);

    uint32_t Word() const { return m_words[WordIndex(m_campaign, m_sex, m_profession)]; }
    uint32_t WordForSex(uint32_t sex) const { return m_words[WordIndex(m_campaign, sex, m_profession)]; }
    uint32_t Property(uint32_t property) const { return CharCliAppearanceUnpack(property, Word()); }
    uint32_t Campaign() const { return m_campaign; }
    uint32_t Sex() const { return m_sex; }
    uint32_t Profession() const { return m_profession; }
    uint32_t Chapter() const { return m_chapter; }
    uint32_t State() const { return m_state; }
    bool IsPvp() const { return (m_flags & CHAR_CREATE_OPTION_PVP) != 0; }
    bool TestOptions(uint32_t bits) const { return (m_flags & bits) != 0; }
    uint32_t PregameFrame() const { return m_pregameFrame; }
    uint32_t SlotColor(uint32_t slot) const;
    uint32_t SlotItem(uint32_t slot) const;
    bool SlotBusy(uint32_t slot) const;
    bool IsReady() const;
    static bool ProfessionAvailable(uint32_t profession, uint32_t chapter);
    // The item equipment slot a creation slot dresses; ITEM_EQUIP_SLOTS for none.
    static uint32_t EquipSlot(uint32_t slot);

    // The values of an appearance choice (face 0, hair colour 1, hair style 2, skin 7) for the
    // current campaign, sex and profession; the local index of its current value; the current word
    // with the choice set to the value of `index` and the body height bits all set.
    uint32_t PropertyCount(uint32_t property) const;
    uint32_t PropertyIndex(uint32_t property) const;
    uint32_t VariantWord(uint32_t property, uint32_t index) const;
    // Property by the pages' local index: face 0, hair colour 1, hair style 2, body height 5, skin 7.
    void SetPropertyIndex(uint32_t property, uint32_t index);
    void SetSex(uint32_t sex);
    void SetChapter(uint32_t chapter);
    void SetState(uint32_t state);
    void SetPvp(bool pvp);
    void SetOptions(uint32_t bits, bool on);
    void SetNameValid(bool valid);
    void MarkCreated() { m_created = true; }
    void ChooseProfession(uint32_t profession);
    // The server's answer to a profession request; professions outside 1 to 10 are ignored.
    void OnServerProfession(uint32_t profession);
    void SetSlotColor(uint32_t slot, uint32_t color);
    void OnItemAdded(uint32_t itemId);
    void OnItemRemoved(uint32_t itemId);
    // Once a frame: sends what waited for a quiet moment.
    void Step();

private:
    static uint32_t WordIndex(uint32_t campaign, uint32_t sex, uint32_t profession) {
        return campaign * CHAR_APPEARANCE_SEXES * CHAR_PROFESSIONS + sex * CHAR_PROFESSIONS + profession;
    }
    void RandomAppearance(uint32_t campaign, uint32_t sex, uint32_t profession);
    void RequestProfession(uint32_t profession);
    void ScheduleDye(uint32_t slot);
    void SendDye(uint32_t slot);
    // Marks a request pending (or answered) and tells the pages when readiness changed.
    void SetPending(bool pending);
    void AnnounceReadiness(bool before) const;
    void SetMusic() const;

    uint32_t m_words[CREATE_WORDS] = {};
    bool m_nameValid = false;
    bool m_created = false;
    bool m_netRequestPending = false;
    uint32_t m_flags = 0;
    uint32_t m_campaign = 0;
    uint32_t m_pregameFrame = 0;
    uint32_t m_sex = 0;
    uint32_t m_state = CREATE_STATES;
    uint32_t m_items[CREATE_SLOTS] = {};
    uint32_t m_colors[CREATE_SLOTS] = {};
    uint32_t m_requestedSlots = 0;
    uint32_t m_deferredSlots = 0;
    uint32_t m_dyeMs = 0;
    uint32_t m_chapter = 0;
    uint32_t m_profession = 1;
    uint32_t m_professionMs = 0;
    uint32_t m_deferredProfession = CHAR_PROFESSIONS;
};
