// The creation context of crcontext.h.
#include "ui/game/charcreate/crcontext.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/item/itemcli.h"
#include "client/pref/pref.h"
#include "engine/const/constchar.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/uiicon.h"

namespace {

// How long the picks must rest before a parked profession or dye request is sent.
const uint32_t PROFESSION_MS = 50;
const uint32_t DYE_MS = 500;
const uint32_t CHAPTER_4 = 4;

// The item equipment slot of each creation slot; the last two take no item and no dye.
const uint32_t CREATE_EQUIP_SLOTS[CREATE_SLOTS] = {4, 2, 3, 6, 5, 0, 1, ITEM_EQUIP_SLOTS, ITEM_EQUIP_SLOTS};

// Flag preferences creation starts with.
const uint32_t CREATE_PREF_FLAG_ON = 13;
const uint32_t CREATE_PREF_FLAG_PVP = 14;
const uint32_t CREATE_PREF_FLAGS_OFF[] = {15, 16};

// Appearance properties.
const uint32_t APPEARANCE_FACE = 0;
const uint32_t APPEARANCE_HAIR_COLOR = 1;
const uint32_t APPEARANCE_HAIR_STYLE = 2;
const uint32_t APPEARANCE_SKIN = 7;
// Composite kinds of faces and hair styles, by sex.
const uint32_t FACE_KINDS[CHAR_APPEARANCE_SEXES] = {11, 10};
const uint32_t HAIR_STYLE_KINDS[CHAR_APPEARANCE_SEXES] = {13, 12};

const int32_t MUSIC_PARAM_CREATION = 4;
const uint32_t PROFESSION_MUSIC[CHAR_PROFESSIONS] = {0,          0xBD8403A2, 0xBFC032E8, 0x84342CB6,
                                                     0x4362D1C8, 0xC7B94686, 0x57339EEC, 0xA068CDB1,
                                                     0xD22A5138, 0xBD6A64DC, 0xBEC4444D};

// The real sender behind the profession request; tests swap it out together with the dye sender
// through CharCreateTestSetRequests.
void SendProfession(uint32_t chapter, uint32_t profession) {
    CharCliCreateCharacter(chapter, profession);
}

const CharCreateRequests DEFAULT_REQUESTS = {SendProfession, ItemCliSetSlotColor};
const CharCreateRequests* s_requests = &DEFAULT_REQUESTS;

// The receivers get the address of this parameter, so they have to read the word during the
// broadcast and not keep the pointer.
void Broadcast(uint32_t msgId, uint32_t word) {
    FrameBroadcast(msgId, &word, 0);
}

// Only the count is wanted; it starts at 0 so that a list that reports nothing counts as empty.
uint32_t CompositeCount(uint32_t kind, uint32_t campaign, uint32_t profession) {
    uint32_t count = 0;
    CompositeGetTypeList(kind, campaign, profession, &count);
    return count;
}

uint32_t HairColorCount(uint32_t campaign, uint32_t sex, uint32_t profession) {
    uint32_t count = 0;
    ConstColorHairGet(campaign, sex, profession, &count);
    return count;
}

uint32_t SkinCount(uint32_t campaign, uint32_t sex, uint32_t profession) {
    uint32_t count = 0;
    ConstColorSkinGet(campaign, sex, profession, &count);
    return count;
}

// The stored value of a property's local index: campaigns after the first continue the first's
// catalogues.
uint32_t IndexToValue(uint32_t property, uint32_t index, uint32_t campaign, uint32_t sex, uint32_t profession) {
    // A height has no catalogue, and the first campaign's indices already are the stored values.
    if (property == CREATE_APPEARANCE_HEIGHT || campaign == 0)
        return index;
    switch (property) {
    case APPEARANCE_FACE: {
        // Faces are numbered through the campaigns in turn. If campaign 0 had 20 faces and
        // campaign 1 had 5, index 3 would be stored as 23 in campaign 1 and as 28 in campaign 2.
        uint32_t value = index + ConstCharGetAppearanceCount(APPEARANCE_FACE, 0, profession, sex);
        return campaign == 2 ? value + ConstCharGetAppearanceCount(APPEARANCE_FACE, 1, profession, sex) : value;
    }
    case APPEARANCE_HAIR_STYLE: return ConstCharAppearance2ToStored(index, campaign, profession, sex);
    case APPEARANCE_HAIR_COLOR: return ConstCharAppearance1ToStored(index, campaign, profession);
    case APPEARANCE_SKIN: return ConstCharAppearance7ToStored(index, campaign, profession);
    default: ASSERT_MSG(false, "No valid case for switch variable 'property'"); return index;
    }
}

// The indices below `count` whose colour flags have bit 0.
uint32_t Candidates(uint32_t count, uint32_t (*flags)(uint32_t), uint32_t* out, uint32_t capacity) {
    // Stops at `capacity`, so later candidates are dropped rather than written past the end of
    // `out`.
    uint32_t found = 0;
    for (uint32_t i = 0; i < count && found < capacity; ++i) {
        if (flags(i) & 1)
            out[found++] = i;
    }
    return found;
}

uint32_t RandomDye() {
    // Counts up to the first zero entry or the end of the table, so colour 0 is never drawn; the
    // eight dyes listed give an index from 0 to 7.
    uint32_t count = 0;
    while (count < std::size(CREATE_DYES) && CREATE_DYES[count])
        ++count;
    return CREATE_DYES[RandomGet() % count];
}

}  // namespace

const uint32_t CREATE_DYES[CREATE_DYE_COUNT] = {9, 2, 3, 4, 5, 6, 7, 8};

void CharCreateTestSetRequests(const CharCreateRequests* requests) {
    // The pointer is kept, not the contents, so the caller's requests must live until they are
    // replaced.
    s_requests = requests ? requests : &DEFAULT_REQUESTS;
}

CharCreateContext::CharCreateContext(uint32_t pregameFrame) : m_pregameFrame(pregameFrame) {
    PrefSetFlag(CREATE_PREF_FLAG_ON, 1);
    for (uint32_t pref : CREATE_PREF_FLAGS_OFF)
        PrefSetFlag(pref, 0);
    m_sex = RandomGet() & 1;
    TextSetPlayerFemale(m_sex);
    // Every combination gets its look up front, so changing sex, chapter or profession and coming
    // back shows the same character again instead of a new random one.
    for (uint32_t campaign = 0; campaign < CREATE_CAMPAIGNS; ++campaign)
        for (uint32_t sex = 0; sex < CHAR_APPEARANCE_SEXES; ++sex)
            for (uint32_t profession = 0; profession < CHAR_PROFESSIONS; ++profession)
                RandomAppearance(campaign, sex, profession);
    for (uint32_t& color : m_colors)
        color = RandomDye();
}

void CharCreateContext::RandomAppearance(uint32_t campaign, uint32_t sex, uint32_t profession) {
    uint32_t& word = m_words[WordIndex(campaign, sex, profession)];
    // Cleared first, so a combination without a full set of catalogues keeps the word 0.
    word = 0;
    uint32_t faces = CompositeCount(FACE_KINDS[sex], campaign, profession);
    uint32_t hairStyles = CompositeCount(HAIR_STYLE_KINDS[sex], campaign, profession);
    // At most 32 candidates of each kind are gathered; any beyond these are never drawn.
    uint32_t hairColors[32], skins[32];
    uint32_t hairCount = Candidates(HairColorCount(campaign, sex, profession), ConstColorHairGetFlags, hairColors,
                                    std::size(hairColors));
    uint32_t skinCount =
        Candidates(SkinCount(campaign, sex, profession), ConstColorSkinGetFlags, skins, std::size(skins));
    // An empty catalogue would make one of the remainders below divide by zero.
    if (!faces || !hairStyles || !hairCount || !skinCount)
        return;
    uint32_t face = RandomGet() % faces;
    uint32_t hairStyle = RandomGet() % hairStyles;
    uint32_t hairColor = hairColors[RandomGet() % hairCount];
    uint32_t skin = skins[RandomGet() % skinCount];
    // The low four bits, 0 to 15, are shifted down to -8 to 7, the range a signed four-bit field
    // holds; a draw of 3 gives -5.
    uint32_t height = uint32_t(int32_t(RandomGet() & 15) - 8);
    // The catalogue indices are turned into stored values before packing, while campaign,
    // profession and sex go in as they are, so the word describes the look completely by itself.
    word = CharCliAppearancePack(CREATE_APPEARANCE_HEIGHT, height) |
           CharCliAppearancePack(APPEARANCE_SKIN, IndexToValue(APPEARANCE_SKIN, skin, campaign, sex, profession)) |
           CharCliAppearancePack(APPEARANCE_HAIR_COLOR,
                                 IndexToValue(APPEARANCE_HAIR_COLOR, hairColor, campaign, sex, profession)) |
           CharCliAppearancePack(APPEARANCE_HAIR_STYLE,
                                 IndexToValue(APPEARANCE_HAIR_STYLE, hairStyle, campaign, sex, profession)) |
           CharCliAppearancePack(APPEARANCE_FACE, IndexToValue(APPEARANCE_FACE, face, campaign, sex, profession)) |
           CharCliAppearancePack(CHAR_APPEARANCE_RACE, campaign) |
           CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, profession) |
           CharCliAppearancePack(CHAR_APPEARANCE_SEX, sex);
}

uint32_t CharCreateContext::SlotColor(uint32_t slot) const {
    ASSERT_MSG(slot < CREATE_SLOTS, "slot < EQUIPMENT_SLOTS");
    return m_colors[slot];
}

uint32_t CharCreateContext::SlotItem(uint32_t slot) const {
    ASSERT_MSG(slot < CREATE_SLOTS, "slot < EQUIPMENT_SLOTS");
    uint32_t equipSlot = CREATE_EQUIP_SLOTS[slot];
    // Returns 0 for a slot that takes no item and while there is no player inventory to ask. The
    // answer comes from the item client, not from m_items.
    if (equipSlot == ITEM_EQUIP_SLOTS || !ItemCliHasPlayerInventory())
        return 0;
    return ItemCliGetEquippedItem(equipSlot);
}

uint32_t CharCreateContext::EquipSlot(uint32_t slot) {
    ASSERT_MSG(slot < CREATE_SLOTS, "slot < EQUIPMENT_SLOTS");
    return CREATE_EQUIP_SLOTS[slot];
}

bool CharCreateContext::SlotBusy(uint32_t slot) const {
    // Busy covers both halves of a dye's way: parked until Step sends it, then sent and waiting
    // for its item to change.
    return ((m_deferredSlots | m_requestedSlots) >> slot) & 1;
}

bool CharCreateContext::IsReady() const {
    // CHAR_PROFESSIONS is one past the last profession and stands for none parked. A valid name is
    // not enough: a request under way or still parked also holds readiness back.
    return m_nameValid && !m_netRequestPending && !m_deferredSlots && m_deferredProfession == CHAR_PROFESSIONS;
}

bool CharCreateContext::ProfessionAvailable(uint32_t profession, uint32_t chapter) {
    uint32_t from = ConstCharGetProfessionChapter(profession);
    // Chapter 0 marks a profession that is offered whatever the chapter.
    return from == 0 || from == chapter;
}

void CharCreateContext::AnnounceReadiness(bool before) const {
    // Callers take IsReady before they change anything and pass it in, so listeners hear only of
    // real flips, not of every change to one of its conditions.
    if (IsReady() != before)
        FrameBroadcast(CHAR_CREATE_MSG_READY, nullptr, 0);
}

void CharCreateContext::SetPending(bool pending) {
    bool before = IsReady();
    // One flag serves profession and dye requests alike, so at most one exchange is counted at a
    // time.
    m_netRequestPending = pending;
    AnnounceReadiness(before);
}

void CharCreateContext::SetMusic() const {
    SndSetMusicParams(MUSIC_PARAM_CREATION, int32_t(PROFESSION_MUSIC[m_profession]));
}

uint32_t CharCreateContext::PropertyCount(uint32_t property) const {
    // The counts are those of the current campaign, sex and profession. Height is not among the
    // cases because it has no catalogue, so it ends in the assertion.
    switch (property) {
    case APPEARANCE_FACE: return CompositeCount(FACE_KINDS[m_sex], m_campaign, m_profession);
    case APPEARANCE_HAIR_STYLE: return CompositeCount(HAIR_STYLE_KINDS[m_sex], m_campaign, m_profession);
    case APPEARANCE_HAIR_COLOR: return HairColorCount(m_campaign, m_sex, m_profession);
    case APPEARANCE_SKIN: return SkinCount(m_campaign, m_sex, m_profession);
    default: ASSERT_MSG(false, "No valid case for switch variable 'property'"); return 0;
    }
}

// The first index whose value is the current one; a value no index has stands as it is.
uint32_t CharCreateContext::PropertyIndex(uint32_t property) const {
    uint32_t value = Property(property);
    uint32_t count = PropertyCount(property);
    // The mapping is only known from index to value, so the way back is a search through the
    // indices. It needs PropertyCount and therefore does not work for height.
    for (uint32_t index = 0; index < count; ++index) {
        if (IndexToValue(property, index, m_campaign, m_sex, m_profession) == value)
            return index;
    }
    return value;
}

uint32_t CharCreateContext::VariantWord(uint32_t property, uint32_t index) const {
    uint32_t value = IndexToValue(property, index, m_campaign, m_sex, m_profession);
    // Packing all ones yields the property's mask; its old bits are cleared first, since the new
    // value is combined with OR and would otherwise mix with them.
    uint32_t word = (Word() & ~CharCliAppearancePack(property, 0xFFFFFFFF)) | CharCliAppearancePack(property, value);
    // Every height bit is set, so variants that differ in one property share the same height
    // whatever the character's own is.
    return word | CharCliAppearancePack(CREATE_APPEARANCE_HEIGHT, 0xFFFFFFFF);
}

void CharCreateContext::SetPropertyIndex(uint32_t property, uint32_t index) {
    // These three fields say which word of m_words is the current one, so they change through
    // SetSex, SetChapter and OnServerProfession instead.
    ASSERT_MSG(property < CHAR_APPEARANCES && property != CHAR_APPEARANCE_PROFESSION &&
                   property != CHAR_APPEARANCE_SEX && property != CHAR_APPEARANCE_RACE,
               "property");
    uint32_t& word = m_words[WordIndex(m_campaign, m_sex, m_profession)];
    uint32_t value = IndexToValue(property, index, m_campaign, m_sex, m_profession);
    uint32_t changed = (word & ~CharCliAppearancePack(property, 0xFFFFFFFF)) | CharCliAppearancePack(property, value);
    // Setting the same value again stays silent.
    if (changed == word)
        return;
    word = changed;
    // The message names the property, not its value; listeners read the new value from the
    // context.
    Broadcast(CHAR_CREATE_MSG_APPEARANCE, property);
}

void CharCreateContext::SetSex(uint32_t sex) {
    if (sex == m_sex)
        return;
    // This selects another word of m_words, leaving the other sex's look untouched, and is done
    // before the broadcast so that listeners already read the new one. No request goes out.
    m_sex = sex;
    TextSetPlayerFemale(sex);
    FrameBroadcast(CHAR_CREATE_MSG_SEX, nullptr, 0);
}

void CharCreateContext::SetChapter(uint32_t chapter) {
    ASSERT_MSG(chapter != CHAPTER_4, "chapter != CHAPTER_4");
    m_chapter = chapter;
    if (chapter) {
        // Chapters 1 to 3 become campaigns 0 to 2. Chapter 0 leaves the campaign as it was.
        m_campaign = chapter - 1;
        uint32_t& word = m_words[WordIndex(m_campaign, m_sex, m_profession)];
        // RandomAppearance may have left this word at 0, so the campaign is written into it again.
        word = (word & ~CharCliAppearancePack(CHAR_APPEARANCE_RACE, 0xFFFFFFFF)) |
               CharCliAppearancePack(CHAR_APPEARANCE_RACE, m_campaign);
        // Only a profession of this very chapter is kept; one of every chapter gives way too.
        uint32_t from = ConstCharGetProfessionChapter(m_profession);
        // With chapter 3, for example, a profession of chapter 2 is replaced by profession 1.
        uint32_t profession = from == 1 || from == chapter ? m_profession : 1;
        // RequestProfession must not run while an answer is outstanding, so the profession is
        // parked for Step. If one was parked already, the newer one replaces it.
        if (m_created || m_netRequestPending) {
            bool before = IsReady();
            m_deferredProfession = profession;
            m_professionMs = TimeGetMs();
            AnnounceReadiness(before);
        } else {
            RequestProfession(profession);
        }
    } else {
        bool before = IsReady();
        // Without a chapter there is nothing to ask for, and a profession parked earlier is
        // dropped.
        m_deferredProfession = CHAR_PROFESSIONS;
        AnnounceReadiness(before);
    }
    // Comes last, so listeners find chapter and campaign already changed; m_profession still holds
    // the old one until the server answers.
    Broadcast(CHAR_CREATE_MSG_CHAPTER, chapter);
}

void CharCreateContext::SetState(uint32_t state) {
    ASSERT_MSG(state < CREATE_STATES, "state < CREATE_STATES");
    if (state == m_state)
        return;
    m_state = state;
    FrameBroadcast(CHAR_CREATE_MSG_STATE, nullptr, 0);
    // The music follows the profession only in state 1; OnServerProfession makes the same check
    // when the profession changes later.
    if (state == 1)
        SetMusic();
}

void CharCreateContext::SetPvp(bool pvp) {
    m_flags = pvp ? m_flags | CHAR_CREATE_OPTION_PVP : m_flags & ~CHAR_CREATE_OPTION_PVP;
    PrefSetFlag(CREATE_PREF_FLAG_PVP, pvp ? 1 : 0);
    // Changing between PvP and not puts the state back to 0, and listeners hear of it only if it
    // was elsewhere.
    if (m_state != 0) {
        m_state = 0;
        FrameBroadcast(CHAR_CREATE_MSG_STATE, nullptr, 0);
    }
}

void CharCreateContext::SetOptions(uint32_t bits, bool on) {
    uint32_t flags = on ? m_flags | bits : m_flags & ~bits;
    if (flags == m_flags)
        return;
    m_flags = flags;
    FrameBroadcast(CHAR_CREATE_MSG_OPTIONS, nullptr, 0);
}

void CharCreateContext::SetNameValid(bool valid) {
    bool before = IsReady();
    m_nameValid = valid;
    AnnounceReadiness(before);
}

void CharCreateContext::ChooseProfession(uint32_t profession) {
    uint32_t now = TimeGetMs();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF6 to 10 it gives 20.
    if (m_created || m_netRequestPending || now - m_professionMs < PROFESSION_MS) {
        bool before = IsReady();
        m_deferredProfession = profession;
        // Each parked pick restarts the wait, so only the last of a quick series is sent. A pick
        // at 0 goes out at once; with picks at 30 and 60 and an answer at 70, Step sends the last
        // one at 110.
        m_professionMs = now;
        AnnounceReadiness(before);
        return;
    }
    RequestProfession(profession);
}

void CharCreateContext::RequestProfession(uint32_t profession) {
    ASSERT_MSG(!m_netRequestPending, "!m_netRequestPending");
    // The parked profession is cleared here, whether it is the one being sent or an older one, so
    // Step does not ask again.
    m_deferredProfession = CHAR_PROFESSIONS;
    m_professionMs = TimeGetMs();
    // Marked before the request leaves, so an answer that arrives within the call is not
    // overwritten by a late mark.
    SetPending(true);
    // A PvP character is requested with chapter 0, whatever chapter is chosen.
    s_requests->profession(IsPvp() ? 0 : m_chapter, profession);
    // The colours go along with each profession request. They are not marked in m_requestedSlots,
    // so these dyes do not make a slot busy.
    for (uint32_t slot = 0; slot < CREATE_SLOTS; ++slot) {
        if (CREATE_EQUIP_SLOTS[slot] != ITEM_EQUIP_SLOTS)
            s_requests->dye(CREATE_EQUIP_SLOTS[slot], m_colors[slot]);
    }
}

void CharCreateContext::OnServerProfession(uint32_t profession) {
    // Accepted are 1 to CHAR_PROFESSIONS - 1, which keeps later lookups in the music table and in
    // m_words within bounds.
    if (profession == 0 || profession >= CHAR_PROFESSIONS) {
        LogMsg(1, "CharCreate: the server's profession %u is ignored", profession);
        return;
    }
    m_profession = profession;
    FrameBroadcast(CHAR_CREATE_MSG_PROFESSION, nullptr, 0);
    Broadcast(CHAR_CREATE_MSG_APPEARANCE, CHAR_APPEARANCE_PROFESSION);
    // Cleared after the two broadcasts, so listeners have caught up with the new profession before
    // readiness may be announced.
    SetPending(false);
    if (m_state == 1)
        SetMusic();
}

void CharCreateContext::SetSlotColor(uint32_t slot, uint32_t color) {
    ASSERT_MSG(slot < CREATE_SLOTS, "slot < EQUIPMENT_SLOTS");
    // Choosing the colour a slot already has costs no request.
    if (m_colors[slot] == color)
        return;
    m_colors[slot] = color;
    ScheduleDye(slot);
}

void CharCreateContext::ScheduleDye(uint32_t slot) {
    // A slot without an equipment slot has nothing to dye: a request would never be answered.
    if (CREATE_EQUIP_SLOTS[slot] == ITEM_EQUIP_SLOTS)
        return;
    // Taken before the branches, since each of them may change what IsReady looks at.
    bool before = IsReady();
    if (!m_items[slot] && IsPvp()) {
        // A PvP character's empty slot keeps its colour for the next profession request.
        m_deferredSlots &= ~(1u << slot);
    } else if (m_created || m_netRequestPending || TimeGetMs() - m_dyeMs < DYE_MS) {
        // One clock serves all slots: after changes at 0 and 400 on two parked slots, the first
        // dye is sent at 900 at the earliest.
        m_dyeMs = TimeGetMs();
        m_deferredSlots |= 1u << slot;
    } else {
        SendDye(slot);
    }
    AnnounceReadiness(before);
}

void CharCreateContext::SendDye(uint32_t slot) {
    // The mark stays until OnItemAdded or OnItemRemoved reports a change for this slot.
    m_requestedSlots |= 1u << slot;
    m_dyeMs = TimeGetMs();
    // The caller makes sure that no request is pending; the mark is set before sending, as in
    // RequestProfession.
    SetPending(true);
    s_requests->dye(CREATE_EQUIP_SLOTS[slot], m_colors[slot]);
}

// A changed item (a new dye, say) is drawn anew rather than from the icon it had.
void CharCreateContext::OnItemAdded(uint32_t itemId) {
    UiIconForgetItem(itemId);
    uint32_t equipSlot = ItemCliGetEquippedSlot(itemId);
    for (uint32_t slot = 0; slot < CREATE_SLOTS; ++slot) {
        // An item that is not worn has to be skipped explicitly: ITEM_EQUIP_SLOTS is also the
        // entry of the last two creation slots and would match them.
        if (equipSlot == ITEM_EQUIP_SLOTS || CREATE_EQUIP_SLOTS[slot] != equipSlot)
            continue;
        // Item and request mark are updated before the broadcast, so a listener that asks SlotBusy
        // gets the new answer.
        m_items[slot] = itemId;
        m_requestedSlots &= ~(1u << slot);
        Broadcast(CHAR_CREATE_MSG_SLOT_ITEM, slot);
        break;
    }
    SetPending(false);
}

void CharCreateContext::OnItemRemoved(uint32_t itemId) {
    UiIconForgetItem(itemId);
    for (uint32_t slot = 0; slot < CREATE_SLOTS; ++slot) {
        // Matched by the id remembered in OnItemAdded, so it works without asking the item client
        // where the item was.
        if (m_items[slot] != itemId)
            continue;
        m_items[slot] = 0;
        m_requestedSlots &= ~(1u << slot);
        Broadcast(CHAR_CREATE_MSG_SLOT_ITEM, slot);
        break;
    }
    SetPending(false);
}

void CharCreateContext::Step() {
    // Parked requests wait while an answer is outstanding and once the character is created.
    if (m_created || m_netRequestPending)
        return;
    uint32_t now = TimeGetMs();
    // A profession goes before any dye, and only one request leaves per call, since it sets the
    // pending flag.
    if (m_deferredProfession != CHAR_PROFESSIONS && now - m_professionMs >= PROFESSION_MS) {
        RequestProfession(m_deferredProfession);
        return;
    }
    if (m_deferredSlots && now - m_dyeMs >= DYE_MS) {
        // Takes the lowest parked slot; the check above guarantees a set bit, so the loop ends.
        // With slots 2 and 5 parked, 2 goes now and 5 no sooner than 500 ms later, after the
        // answer, because SendDye restarts the clock.
        uint32_t slot = 0;
        while (!((m_deferredSlots >> slot) & 1))
            ++slot;
        bool before = IsReady();
        // Moves the slot from parked to requested; left set, the same dye would be sent again by a
        // later call.
        m_deferredSlots &= ~(1u << slot);
        SendDye(slot);
        AnnounceReadiness(before);
    }
}
