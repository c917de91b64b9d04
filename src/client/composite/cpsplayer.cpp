// The player composite (cpsplayer.h): construction, items, appearance, visibility and the
// assembly of geometry and blits.
#include "client/composite/cpsplayer.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/composite/cpstex.h"
#include "client/composite/data/cpsdata.h"
#include "engine/const/constchar.h"
#include "engine/const/constmisc.h"
#include "engine/gr/grtexcube.h"
#include "engine/map/mapquery.h"

namespace {

// Index in a record's file array of the geometry for sex 1. Sex 0 uses index 0, and index 10,
// where it is filled, holds one model used for either sex.
const uint32_t FILE_BASE_SEX1 = 5;
const uint32_t MODEL_FLAG_SKELETON = 0x100;
const uint32_t MODEL_FLAG_FULL_DETAIL = 0x10;

// Composite data types.
const uint32_t TYPE_SKELETON = 1;
const uint32_t TYPE_TABARD = 9;
// In both the face and the hair pair, sex 1 has the lower type number, so callers pick the type
// with a test and cannot add the sex to a base type.
const uint32_t TYPE_FACE_SEX1 = 10;
const uint32_t TYPE_FACE_SEX0 = 11;
const uint32_t TYPE_HAIR_SEX1 = 12;
const uint32_t TYPE_HAIR_SEX0 = 13;
// Base components 3..6 and the types of their body parts; checked in type order 3, 4, 5, 6.
const uint32_t s_bodyPartType[COMPOSITE_COMPONENTS] = {0, 0, 0, 3, 5, 6, 4, 0};
// HasAssets walks this list. BuildBase goes by component through s_bodyPartType instead, where
// components 3, 4, 5, 6 map to types 3, 5, 6, 4, so a component number must not be used as a type.
const uint32_t s_bodyPartTypes[] = {3, 4, 5, 6};

// Component numbers double as bit positions in the visibility masks, the dirty words and
// m_pending: component 2 is bit 0x4 and component 7 is bit 0x80.
const uint32_t COMPONENT_FACE = 0;
const uint32_t COMPONENT_HAIR = 2;
const uint32_t COMPONENT_TABARD = 7;
const uint16_t FACE_AND_HAIR = 0x7;  // components 0..2 are blitted together

// Costumes that hide body parts.
const uint32_t BODY_COSTUME_HIDING = 2801;
// File ids of headgear costumes that hide component 0 alone, while the body costume above hides
// components 0 to 2.
const uint32_t s_hidingHeadgear[] = {2784, 2795, 2804, 3548, 3668};
const uint32_t BODY_SET_HIDING = 15;
const uint32_t s_hidingHatSets[] = {10, 12, 13, 16, 17};

// Appearance slots whose change needs another composite: profession, race, sex.
const uint32_t CHANGED_IDENTITY = 0x58;
// Bits are 1 << appearance slot. Hair colour (bit 1) is in both masks because the face takes the
// hair colour as its primary colour; skin colour (bit 7) concerns the face but not the hair.
const uint32_t CHANGED_FACE = 0x83;  // face, hair colour, skin colour
const uint32_t CHANGED_HAIR = 0x6;   // hair colour, hair style

const float s_scaleBase[CHAR_PROFESSIONS] = {1, 1.05f, 1, 0.95f, 1.03f, 1.05f, 1.05f, 1, 1.03f, 1, 1};
const float HEIGHT_SPREAD = 0.08f;
const float HEIGHT_SEX1_DROP = 0.06f;
const int32_t HEIGHT_STEPS = 15;

const uint32_t CUBE_TEXTURE_FILE = 296939;
const uint32_t BLIT_TEXTURE_FLAGS = 64;

bool IsHidingHeadgear(uint32_t fileId) {
    for (uint32_t id : s_hidingHeadgear) {
        if (id == fileId)
            return true;
    }
    return false;
}

// The component of a composite kind; COMPOSITE_COMPONENTS for kinds without one.
uint32_t ComponentOfKind(uint32_t kind) {
    // The bound is tested before the table lookup. Callers must compare the result with
    // COMPOSITE_COMPONENTS before they index a component array or shift by it.
    return kind < COMPOSITE_TYPES ? ConstCompositeGetComponent(kind) : COMPOSITE_COMPONENTS;
}

// The first id of a list, or 0 when the list is empty. Callers therefore read 0 as "nothing
// there".
uint32_t FirstId(uint32_t type, uint32_t race, uint32_t profession) {
    uint32_t count = 0;
    const uint16_t* ids = CompositeDataGetList(type, race, profession, &count);
    return count ? ids[0] : 0;
}

// The file of the first record of a list for `sex`; 0 when the list or the file is missing.
uint32_t FirstFile(uint32_t type, uint32_t race, uint32_t profession, uint32_t sex) {
    uint32_t id = FirstId(type, race, profession);
    const CompositeDataItem* record = id ? CompositeDataGetItem(id) : nullptr;
    return record ? record->file[sex ? FILE_BASE_SEX1 : 0] : 0;
}

// Picks an entry by an index that may exceed the list and wraps it: index 7 in a list of 5 gives
// entry 2. An empty list for `race` falls back to `fallbackRace`, whose list must not be empty, or
// the assertion fires and the modulo would divide by zero. Callers pass m_race as the fallback,
// because FindAssets accepted that race only with face and hair lists present.
uint32_t ListIdAt(uint32_t type, uint32_t race, uint32_t fallbackRace, uint32_t profession, uint32_t index) {
    uint32_t count = 0;
    const uint16_t* ids = CompositeDataGetList(type, race, profession, &count);
    if (!count)
        ids = CompositeDataGetList(type, fallbackRace, profession, &count);
    ASSERT_MSG(ids && count, "ids");
    return ids[index % count];
}

// Profession 0 and values past the tables are excluded. For them the stored appearance values are
// plain indices with no catalogue encoded in them.
bool IsDeckProfession(uint32_t profession) {
    return profession >= 1 && profession < CHAR_PROFESSIONS;
}

// The flag sits here so that HasAssets can probe many combinations silently and still name the
// missing part for the one that was asked for.
void ReportMissing(bool report, const char* what, uint32_t race, uint32_t sex, uint32_t profession) {
    if (report)
        LogMsg(1, "Composite: %s [race %u, sex %u, profession %u]", what, race, sex, profession);
}

}  // namespace

// Builds the shared textures, creates the model from the skeleton file and drops the local texture
// handles. The caller adds geometry afterwards.
HModel ICompositeCreateModel(uint32_t skeletonFileId, uint32_t resolution, const float position[3],
                             uint32_t modelFlags) {
    HGrTexture blitTexs[MODEL_NUM_TEX_BLITIDS] = {};
    blitTexs[1] = CompositeCreateBlitTexture(1, resolution, BLIT_TEXTURE_FLAGS);
    // Bit 0 of the flags asks for armour alone: blit textures 0 and 2 are then left null.
    // CreateItemModel sets it. The player composite does not, which is why SetTabard can ask its
    // model for texture 2.
    if (!(modelFlags & 1)) {
        blitTexs[2] = CompositeCreateBlitTexture(2, resolution, BLIT_TEXTURE_FLAGS);
        blitTexs[0] = CompositeCreateBlitTexture(0, resolution, BLIT_TEXTURE_FLAGS);
    }
    // Maps without an environment of their own for characters reflect the default cube.
    blitTexs[4] = MapGetCubeMapById(MAP_CUBE_MAP_PLAYER);
    if (!blitTexs[4])
        blitTexs[4] = GrTextureCubeCreateFromFile(ICompositeFileName(CUBE_TEXTURE_FILE).text, 0);
    // The temporary file name lives until the end of this full expression, so its text stays valid
    // for the whole call.
    HModel model = ModelCreateFromSkeleton(ICompositeFileName(skeletonFileId).text, position, modelFlags, blitTexs);
    ASSERT_MSG(model, "model");
    // The handles are closed only after the model has been created with them, since these are this
    // function's own references.
    for (HGrTexture texture : blitTexs)
        HandleCloseSafe(texture);
    return model;
}

// Checks that a combination has everything that construction and the appearance selectors later
// rely on: skeleton, face, hair, both colour tables and the four body parts. FirstFile, ListIdAt
// and ColorOf are then used on the chosen set without another check for missing data. A new kind
// of required asset needs its test here, or those lookups can fail later.
bool CICompositePlayer::HasAssets(uint32_t flags, uint32_t race, uint32_t sex, uint32_t profession, bool report) {
    // Appearance words carry 2 bits of race and 4 of profession: values past the tables have no set.
    if (race >= COMPOSITE_APPEARANCE_RACES || sex >= CHAR_SEXES || profession >= CHAR_PROFESSIONS) {
        ReportMissing(report, "Missing skeleton", race, sex, profession);
        return false;
    }
    // The flag's own bit value is added to the base type, so without the flag the type is 1. The
    // constructor repeats this expression and must keep matching it, or it would load a skeleton
    // that was not checked.
    uint32_t skeletonType = (flags & COMPOSITE_FLAG_ALT_SKELETON) + TYPE_SKELETON;
    if (!FirstFile(skeletonType, race, profession, sex)) {
        ReportMissing(report, "Missing skeleton", race, sex, profession);
        return false;
    }
    uint32_t count = 0;
    if (!CompositeDataGetList(sex ? TYPE_FACE_SEX1 : TYPE_FACE_SEX0, race, profession, &count) || !count) {
        ReportMissing(report, "Missing face", race, sex, profession);
        return false;
    }
    if (!CompositeDataGetList(sex ? TYPE_HAIR_SEX1 : TYPE_HAIR_SEX0, race, profession, &count) || !count) {
        ReportMissing(report, "Missing hair", race, sex, profession);
        return false;
    }
    ConstColorSkinGet(race, sex, profession, &count);
    if (!count) {
        ReportMissing(report, "Missing skin color", race, sex, profession);
        return false;
    }
    ConstColorHairGet(race, sex, profession, &count);
    if (!count) {
        ReportMissing(report, "Missing hair color", race, sex, profession);
        return false;
    }
    // The id and the file are tested apart, so that the log tells a missing list from a record
    // that has no geometry for this sex.
    for (uint32_t type : s_bodyPartTypes) {
        if (!FirstId(type, race, profession)) {
            ReportMissing(report, "Missing base composite", race, sex, profession);
            return false;
        }
        if (!FirstFile(type, race, profession, sex)) {
            ReportMissing(report, "Missing base geometry", race, sex, profession);
            return false;
        }
    }
    return true;
}

// Maps the height field linearly onto a band around the profession's base scale. With profession 0
// and sex 0 the band is 0.92 to 1.08; field value 0 becomes step 8 of 15, giving 0.92 + 8 * 0.16 /
// 15, about 1.005. Sex 1 moves the whole band down by 0.06, so the same field gives about 0.945.
float CICompositePlayer::HeightScale(uint32_t appearance, uint32_t sex, uint32_t profession) {
    float base = s_scaleBase[profession < CHAR_PROFESSIONS ? profession : 0];
    float lo = base - HEIGHT_SPREAD;
    float hi = base + HEIGHT_SPREAD;
    if (sex == 1) {
        lo -= HEIGHT_SEX1_DROP;
        hi -= HEIGHT_SEX1_DROP;
    }
    // The offset of 8 moves the signed field to a count from zero: -8 lands on the low end of the
    // band and 7 on the high end.
    int32_t h = ICompositeAppearanceField(APPEARANCE_HEIGHT, appearance) + 8;
    return lo + float(h) * (hi - lo) / float(HEIGHT_STEPS);
}

// Tries the given choice, then the other races, then the other sex, then the next professions.
bool CICompositePlayer::FindAssets(uint32_t race, uint32_t sex, uint32_t profession) {
    // If either value is out of range the race search starts at 0. A profession that is in range
    // is still kept as the starting point.
    bool valid = race < COMPOSITE_APPEARANCE_RACES && profession < CHAR_PROFESSIONS;
    uint32_t startRace = valid ? race : 0;
    uint32_t startProfession = profession < CHAR_PROFESSIONS ? profession : 0;
    bool first = true;
    // The loops count offsets from the start values, so the first pass is the given choice itself.
    // Race varies fastest and profession slowest, which keeps the profession as long as possible.
    // The modulo wraps: with three races and a start of 2, the order is 2, 0, 1.
    for (uint32_t p = 0; p < CHAR_PROFESSIONS; ++p) {
        for (uint32_t s = 0; s < CHAR_SEXES; ++s) {
            for (uint32_t r = 0; r < COMPOSITE_APPEARANCE_RACES; ++r) {
                uint32_t tryRace = (startRace + r) % COMPOSITE_APPEARANCE_RACES;
                uint32_t trySex = (sex + s) % CHAR_SEXES;
                uint32_t tryProfession = (startProfession + p) % CHAR_PROFESSIONS;
                bool report = first;
                first = false;
                // The original values are probed once just for the log line, as the range check
                // rejects them before any table is read. Clearing `report` then makes a hit on
                // this very first pass count as a substitution.
                if (report && !valid) {
                    HasAssets(m_flags, race, sex, profession, true);
                    report = false;
                }
                if (!HasAssets(m_flags, tryRace, trySex, tryProfession, report))
                    continue;
                if (!report)
                    LogMsg(1, "Composite: %s [race %u, sex %u, profession %u]", "Substituting", tryRace, trySex,
                           tryProfession);
                // The accepted triple may differ from the appearance word. Later lookups go by
                // these members and not by the word's race, sex and profession.
                m_race = tryRace;
                m_sex = trySex;
                m_profession = tryProfession;
                return true;
            }
        }
    }
    return false;
}

// Runs in a fixed order: find a complete set of assets, create the model from its skeleton, scale
// it, fill the base components, then queue the first update. Geometry and blits are not added here
// but in Update.
CICompositePlayer::CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance,
                                     const float position[3]) {
    ASSERT_MSG(resolution < COMPOSITE_RESOLUTIONS, "resolution < arrsize(s_scaleR)");
    m_flags = flags;
    m_resolution = resolution;
    m_appearance = appearance;
    // Index 0 is a real position in the geometry list, so "no geometry" needs its own marker.
    for (uint8_t& index : m_componentClassIndex)
        index = COMPOSITE_CLASS_INDEX_NONE;
    uint32_t race = uint32_t(ICompositeAppearanceField(APPEARANCE_RACE, appearance));
    uint32_t sex = uint32_t(ICompositeAppearanceField(APPEARANCE_SEX, appearance));
    uint32_t profession = uint32_t(ICompositeAppearanceField(APPEARANCE_PROFESSION, appearance));
    if (!FindAssets(race, sex, profession)) {
        // Data without any complete set: an empty model keeps the caller's character on screen.
        LogMsg(2, "Failed to find any composite assets");
        // Race and profession are brought into range here because later table lookups use the
        // members without checking them again.
        m_race = race < COMPOSITE_APPEARANCE_RACES ? race : 0;
        m_sex = sex;
        m_profession = profession < CHAR_PROFESSIONS ? profession : 0;
        const float origin[3] = {0, 0, 0};
        m_model = ModelCreateFromFile(L"", origin);
        // With empty masks no component counts as shown, and with both dirty words clear there is
        // nothing for Update to assemble on the empty model.
        m_geometryDirty = 0;
        m_reblitDirty = 0;
        m_baseMask = 0;
        m_itemMask = 0;
        return;
    }
    // Set only on this path. SetItem ignores items while it is unset, and SetAppearance then
    // records the new word without touching the model's look.
    m_assets = true;
    uint32_t skeletonType = (flags & COMPOSITE_FLAG_ALT_SKELETON) + TYPE_SKELETON;
    uint32_t modelFlags = MODEL_FLAG_SKELETON | ((flags & COMPOSITE_FLAG_MODEL_FLAG) ? MODEL_FLAG_FULL_DETAIL : 0);
    // The file cannot be 0 here: FindAssets accepted this triple only after the same skeleton type
    // gave a file for it.
    m_model = ICompositeCreateModel(FirstFile(skeletonType, m_race, m_profession, m_sex), resolution, position,
                                    modelFlags);
    // Scales by the sex and profession actually chosen, so a substituted set gets its own height
    // band.
    ModelSetScale(m_model, HeightScale(appearance, m_sex, m_profession));
    BuildBase();
    Enqueue();
}

CICompositePlayer::~CICompositePlayer() {
    for (CompositeComponent& component : m_componentBase)
        component.Reset();
    for (CompositeComponent& component : m_componentItem)
        component.Reset();
}

uint32_t CICompositePlayer::GetProfession() {
    return m_profession;
}

// Without the wait flag any linked model is accepted at once; with it, a model is refused until it
// has been built.
bool CICompositePlayer::AcceptLinkedModel(HModel model) {
    return !(m_flags & COMPOSITE_FLAG_WAIT_LINKS) || ModelIsBuilt(model);
}

// --- Appearance selectors ---

// Face values count through the catalogues of the three races; values past them keep the
// composite's race.
uint32_t CICompositePlayer::Face(uint32_t appearance) {
    uint32_t face = uint32_t(ICompositeAppearanceField(APPEARANCE_FACE, appearance));
    uint32_t race = m_race;
    // For professions without catalogues the value stays a plain index into the list of the
    // composite's own race.
    uint32_t index = face;
    if (IsDeckProfession(m_profession)) {
        uint32_t offset = 0;
        // Walks the catalogues while adding up their sizes. With counts 10, 8 and 6, face 13 is
        // past the first 10 and below 18, so it is entry 3 of catalogue 1. Face 30 passes all 24,
        // keeps m_race and index 30, and is wrapped by ListIdAt.
        for (uint32_t chapter = 0; chapter < CHAR_CATALOGUES; ++chapter) {
            uint32_t count = ConstCharGetAppearanceCount(APPEARANCE_FACE, chapter, m_profession, m_sex);
            if (face < offset + count) {
                race = chapter;
                index = face - offset;
                break;
            }
            offset += count;
        }
    }
    return ListIdAt(m_sex ? TYPE_FACE_SEX1 : TYPE_FACE_SEX0, race, m_race, m_profession, index);
}

uint32_t CICompositePlayer::Hair(uint32_t appearance) {
    uint32_t stored = uint32_t(ICompositeAppearanceField(APPEARANCE_HAIR_STYLE, appearance));
    // CHAR_CATALOGUES as the catalogue means "none named". It stays that way for professions
    // outside the deck range, and the test below then selects m_race.
    ConstAppearance split = {stored, CHAR_CATALOGUES};
    if (IsDeckProfession(m_profession))
        split = ConstCharAppearance2FromStored(stored, m_profession, m_sex);
    uint32_t race = split.catalogue < CHAR_CATALOGUES ? split.catalogue : m_race;
    return ListIdAt(m_sex ? TYPE_HAIR_SEX1 : TYPE_HAIR_SEX0, race, m_race, m_profession, split.index);
}

const ConstColorEntry* CICompositePlayer::HairColor(uint32_t appearance) {
    return ColorOf(ICompositeAppearanceField(APPEARANCE_HAIR_COLOR, appearance), ConstCharAppearance1FromStored,
                   ConstColorHairGet);
}

const ConstColorEntry* CICompositePlayer::SkinColor(uint32_t appearance) {
    return ColorOf(ICompositeAppearanceField(APPEARANCE_SKIN_COLOR, appearance), ConstCharAppearance7FromStored,
                   ConstColorSkinGet);
}

// A deck profession's stored colour names its catalogue too; a catalogue without colours, or any
// other profession, takes the composite's own race.
const ConstColorEntry* CICompositePlayer::ColorOf(int32_t field, ConstAppearance (*split)(uint32_t, uint32_t),
                                                  const ConstColorEntry* (*colorsOf)(uint32_t, uint32_t, uint32_t,
                                                                                     uint32_t*)) {
    // `split` separates the stored value into catalogue and index, and `colorsOf` returns the
    // colour table with its length, so hair and skin share one lookup.
    uint32_t stored = uint32_t(field);
    ConstAppearance at = {stored, CHAR_CATALOGUES};
    if (IsDeckProfession(m_profession))
        at = split(stored, m_profession);
    uint32_t count = 0;
    const ConstColorEntry* colors = nullptr;
    if (at.catalogue < CHAR_CATALOGUES)
        colors = colorsOf(at.catalogue, m_sex, m_profession, &count);
    // A count of zero covers both cases: no catalogue was named, or the named one has no colours.
    // The second lookup cannot come back empty for an accepted set, since HasAssets tested the
    // same race, sex and profession.
    if (!count)
        colors = colorsOf(m_race, m_sex, m_profession, &count);
    ASSERT_MSG(colors && count, "count");
    // The index wraps like the list ids do: index 9 in a table of 8 colours gives entry 1. The
    // result points into the table and is not a copy.
    return &colors[at.index % count];
}

// Fills the face, hair and body part components from the current appearance. Component 1 gets no
// base piece here, and component 7 stays empty until SetTabard fills it.
void CICompositePlayer::BuildBase() {
    const ConstColorEntry* hairColor = HairColor(m_appearance);
    const ConstColorEntry* skin = SkinColor(m_appearance);
    // An id of 0 leaves the component as it is. A true result from SetId marks the component
    // pending, and Update then keeps calling RefreshPlaceholders until it is complete.
    auto setBase = [&](uint32_t component, uint32_t id) {
        if (id && m_componentBase[component].SetId(id, m_sex, m_resolution))
            m_pending |= 1u << component;
    };
    setBase(COMPONENT_FACE, Face(m_appearance));
    m_componentBase[COMPONENT_FACE].SetPrimary(hairColor);
    m_componentBase[COMPONENT_FACE].SetSecondary(skin);
    setBase(COMPONENT_HAIR, Hair(m_appearance));
    m_componentBase[COMPONENT_HAIR].SetPrimary(hairColor);
    for (uint32_t component = 3; component <= 6; ++component) {
        setBase(component, FirstId(s_bodyPartType[component], m_race, m_profession));
        m_componentBase[component].SetSecondary(skin);
    }
}

// Applies a new appearance word in place where possible. False means that profession, race or sex
// changed and the caller needs a new composite; nothing is modified in that case. `scale` may be
// null, and otherwise receives the current scale first and the new one once the change is applied.
bool CICompositePlayer::SetAppearance(uint32_t appearance, float* scale) {
    ASSERT_MSG(m_model, "m_model");
    if (scale)
        *scale = ModelGetScale(m_model);
    uint32_t changed = 0;
    // The words are compared slot by slot, giving one bit per changed slot, so each later step can
    // test exactly the slots it depends on.
    for (uint32_t slot = 0; slot < APPEARANCE_SLOTS; ++slot) {
        if (ICompositeAppearanceField(slot, appearance) != ICompositeAppearanceField(slot, m_appearance))
            changed |= 1u << slot;
    }
    if (!changed)
        return true;
    // Must come before the selectors below, because Face, Hair and the colours are looked up with
    // the m_race, m_sex and m_profession that were fixed at construction.
    if (changed & CHANGED_IDENTITY)
        return false;
    if (!m_assets) {
        m_appearance = appearance;
        return true;
    }
    float newScale = HeightScale(appearance, m_sex, m_profession);
    if (changed & (1u << APPEARANCE_HEIGHT))
        ModelSetScale(m_model, newScale);
    if (scale)
        *scale = newScale;
    if (changed & (1u << APPEARANCE_SKIN_COLOR)) {
        const ConstColorEntry* skin = SkinColor(appearance);
        // Hair (2) is left out because its primary colour comes from the hair colour alone. The
        // other base components that BuildBase fills all take the skin as their secondary colour.
        for (uint32_t component : {0u, 3u, 4u, 5u, 6u})
            m_componentBase[component].SetSecondary(skin);
        m_reblitDirty = 0xFFFF;
    }
    if (changed & CHANGED_FACE) {
        CompositeComponent& face = m_componentBase[COMPONENT_FACE];
        if (face.SetId(Face(appearance), m_sex, m_resolution))
            m_pending |= 1u << COMPONENT_FACE;
        face.SetPrimary(HairColor(appearance));
        face.SetSecondary(SkinColor(appearance));
        m_reblitDirty |= 1u << COMPONENT_FACE;
        // A colour change only repaints the face. The geometry list is rebuilt just when the face
        // itself changes, and the hair below follows the same rule with its style slot.
        if (changed & (1u << APPEARANCE_FACE))
            m_geometryDirty |= 1u << COMPONENT_FACE;
    }
    if (changed & CHANGED_HAIR) {
        CompositeComponent& hair = m_componentBase[COMPONENT_HAIR];
        if (hair.SetId(Hair(appearance), m_sex, m_resolution))
            m_pending |= 1u << COMPONENT_HAIR;
        hair.SetPrimary(HairColor(appearance));
        m_reblitDirty |= 1u << COMPONENT_HAIR;
        if (changed & (1u << APPEARANCE_HAIR_STYLE))
            m_geometryDirty |= 1u << COMPONENT_HAIR;
    }
    if (m_reblitDirty)
        Enqueue();
    // Stored last, so that the comparison above works against the old word. The selectors receive
    // the new word as an argument and do not read this member.
    m_appearance = appearance;
    return true;
}

// --- Items ---

void CICompositePlayer::SetMasks(uint16_t baseMask, uint16_t itemMask) {
    uint16_t changed = uint16_t((baseMask ^ m_baseMask) | (itemMask ^ m_itemMask));
    m_baseMask = baseMask;
    m_itemMask = itemMask;
    m_geometryDirty |= changed;
    m_reblitDirty |= changed;
    Enqueue();
}

// Bits are cleared first and set afterwards, so a bit given in both arguments ends up set.
void CICompositePlayer::SetVisibility(uint32_t setBase, uint32_t clearBase, uint32_t setItem, uint32_t clearItem) {
    SetMasks(uint16_t((m_baseMask & ~clearBase) | setBase), uint16_t((m_itemMask & ~clearItem) | setItem));
}

// Does not queue an update itself. Callers must follow it with Enqueue or with SetMasks, which
// queues one.
void CICompositePlayer::ClearItemComponent(uint32_t component) {
    m_componentItem[component].Reset();
    m_geometryDirty |= 1u << component;
    m_reblitDirty |= 1u << component;
}

// Puts a composite item into the item component of its kind. Unknown ids, items of another
// profession, items marked for development and kinds without a component leave the composite
// unchanged; apart from the unknown id, each of these is logged.
void CICompositePlayer::SetItem(uint32_t id, uint32_t color, uint32_t flags, uint32_t material) {
    const CompositeDataItem* record = CompositeDataGetItem(id);
    if (!record || !m_assets)
        return;
    if (CompositeItemProfession(record->word) != m_profession) {
        LogMsg(2, "Composite item %u is not compatible with character profession %u", id, m_profession);
        return;
    }
    if (record->word & COMPOSITE_ITEM_DEVELOPMENT) {
        LogMsg(2, "Composite::ValidateComposite(): Composite item %u marked with DEV flag used in LIVE build", id);
        return;
    }
    uint32_t c = ComponentOfKind(CompositeItemKind(record->word));
    if (c == COMPOSITE_COMPONENTS) {
        LogMsg(2, "CICompositePlayer::SetItem(): Undefined component for composite item %u.", id);
        return;
    }
    CompositeComponent& component = m_componentItem[c];
    // The same item set again, for example with another colour, skips the reload and the geometry
    // rebuild. The blit bit below is still set, so the new colour gets painted.
    if (component.m_id != id) {
        if (component.SetId(id, m_sex, m_resolution))
            m_pending |= 1u << c;
        m_geometryDirty |= 1u << c;
    }
    if (!ConstItemColorIsIdentity(color, flags)) {
        ConstColorInfo shift;
        ConstItemColorGetShift(color, flags, material, &shift);
        component.SetBoth(shift);
    }
    if (IsDeckProfession(m_profession)) {
        // Armour sets can hide parts just as costumes do: the body set takes away components 0 to
        // 2 and the listed hat sets only component 0, in both masks.
        if (ConstCostumeFindBodySet(id, m_profession) == BODY_SET_HIDING)
            SetVisibility(0, FACE_AND_HAIR, 0, FACE_AND_HAIR);
        uint32_t hatSet = ConstCostumeFindHatSet(id, m_profession);
        for (uint32_t hiding : s_hidingHatSets) {
            if (hatSet == hiding)
                SetMasks(uint16_t(m_baseMask & ~1u), uint16_t(m_itemMask & ~1u));
        }
    }
    m_reblitDirty |= 1u << c;
    Enqueue();
}

// The item component of `slot`'s composite item; COMPOSITE_COMPONENTS, logged, when its kind has none.
uint32_t CICompositePlayer::ItemComponentOfSlot(uint32_t slot, const char* caller) {
    const CompositeDataItem* record = CompositeDataGetItem(m_slotItemData[slot].fileId);
    uint32_t c = record ? ComponentOfKind(CompositeItemKind(record->word)) : COMPOSITE_COMPONENTS;
    if (c == COMPOSITE_COMPONENTS)
        LogMsg(2, "CICompositePlayer::%s(): Undefined component for composite item %u.", caller,
               m_slotItemData[slot].fileId);
    return c;
}

// The two costume slots are handled by visibility alone and return early. Of the other slots,
// composite items go to SetItem and the rest to the base class.
void CICompositePlayer::AddItem(uint32_t slot) {
    uint32_t bodyCostume = m_slotItemData[COMPOSITE_SLOT_BODY_COSTUME].fileId;
    uint32_t headCostume = m_slotItemData[COMPOSITE_SLOT_HEADGEAR_COSTUME].fileId;
    if (slot == COMPOSITE_SLOT_HEADGEAR_COSTUME) {
        // A headgear costume replaces the worn hood and hair pieces, so both item components are
        // emptied. The SetMasks call at the end of this branch queues the update for them.
        ClearItemComponent(1);
        ClearItemComponent(2);
        uint16_t base = m_baseMask;
        uint16_t item = m_itemMask;
        if (bodyCostume == BODY_COSTUME_HIDING) {
            base &= uint16_t(~FACE_AND_HAIR);
            item &= uint16_t(~FACE_AND_HAIR);
        } else {
            // Everything is shown first and then hidden again as needed, so leftovers of an
            // earlier headgear costume do not survive. From 0xF8, headgear 2784 gives 0xFF and
            // then 0xFE. The body costume has precedence, since it hides component 0 as well.
            base |= FACE_AND_HAIR;
            item |= FACE_AND_HAIR;
            if (IsHidingHeadgear(headCostume)) {
                base &= uint16_t(~1u);
                item &= uint16_t(~1u);
            }
        }
        SetMasks(base, item);
        return;
    }
    if (slot == COMPOSITE_SLOT_BODY_COSTUME) {
        if (bodyCostume == BODY_COSTUME_HIDING) {
            SetVisibility(0, FACE_AND_HAIR, 0, FACE_AND_HAIR);
            return;
        }
        // Showing all three parts would also reveal component 0 under a headgear costume that
        // hides it, so the headgear is applied again afterwards.
        SetVisibility(FACE_AND_HAIR, 0, FACE_AND_HAIR, 0);
        if (IsHidingHeadgear(headCostume))
            SetVisibility(0, 1, 0, 1);
        return;
    }
    const ItemCliData& data = m_slotItemData[slot];
    // Slot data without a file id is an empty slot.
    if (!data.fileId)
        return;
    if (data.flags & ITEM_FLAG_COMPOSITE)
        SetItem(data.fileId, data.color, data.flags, data.material);
    else
        CIComposite::AddItem(slot);
}

// An empty slot goes to the base class here, whereas AddItem ignores it.
void CICompositePlayer::RefreshItem(uint32_t slot) {
    const ItemCliData& data = m_slotItemData[slot];
    if (data.fileId && (data.flags & ITEM_FLAG_COMPOSITE))
        SetItem(data.fileId, data.color, data.flags, data.material);
    else
        CIComposite::RefreshItem(slot);
}

// Must be called while the slot still holds the data of the item being removed: the outgoing file
// id and flags decide what is shown again and which component is cleared.
void CICompositePlayer::RemoveItem(uint32_t slot) {
    uint32_t bodyCostume = m_slotItemData[COMPOSITE_SLOT_BODY_COSTUME].fileId;
    uint32_t headCostume = m_slotItemData[COMPOSITE_SLOT_HEADGEAR_COSTUME].fileId;
    if (slot == COMPOSITE_SLOT_BODY_COSTUME) {
        uint16_t base = m_baseMask;
        uint16_t item = m_itemMask;
        // Undoes only what the outgoing costume had hidden, then lets the remaining headgear hide
        // its part again. With 2801 and headgear 2784 the mask goes from 0xF8 to 0xFF and ends at
        // 0xFE.
        if (bodyCostume == BODY_COSTUME_HIDING) {
            base |= FACE_AND_HAIR;
            item |= FACE_AND_HAIR;
        }
        if (IsHidingHeadgear(headCostume)) {
            base &= uint16_t(~1u);
            item &= uint16_t(~1u);
        }
        SetMasks(base, item);
        return;
    }
    if (slot == COMPOSITE_SLOT_HEADGEAR_COSTUME) {
        uint16_t base = m_baseMask;
        uint16_t item = m_itemMask;
        // Mirror of the case above. The body costume is tested last, so that taking off the
        // headgear does not bring back component 0 while the body costume still hides it.
        if (IsHidingHeadgear(headCostume)) {
            base |= 1;
            item |= 1;
        }
        if (bodyCostume == BODY_COSTUME_HIDING) {
            base &= uint16_t(~FACE_AND_HAIR);
            item &= uint16_t(~FACE_AND_HAIR);
        }
        SetMasks(base, item);
        return;
    }
    const ItemCliData& data = m_slotItemData[slot];
    if (!(data.flags & ITEM_FLAG_COMPOSITE)) {
        CIComposite::RemoveItem(slot);
        return;
    }
    uint32_t c = ItemComponentOfSlot(slot, "RemoveItem");
    if (c == COMPOSITE_COMPONENTS)
        return;
    ClearItemComponent(c);
    // Components 1 and 2 are one piece of armour (the hood and the hair it covers).
    if (c == 2)
        ClearItemComponent(1);
    else if (c == 1)
        ClearItemComponent(2);
    Enqueue();
}

// Class flags of the geometry an item contributed. Composite items are found by component: Update
// notes where the item's geometry stands in the list, and the same position is read from the flags
// array that went to ModelAddGeometryIds with that list.
uint32_t CICompositePlayer::GetItemClassFlags(uint32_t slot) {
    ASSERT_MSG(slot < ITEM_EQUIP_SLOTS, "slot < arrsize(m_slotItemId)");
    const ItemCliData& data = m_slotItemData[slot];
    if (!data.fileId)
        return 0;
    if (!(data.flags & ITEM_FLAG_COMPOSITE))
        return CIComposite::GetItemClassFlags(slot);
    uint32_t c = ItemComponentOfSlot(slot, "GetItemClassFlags");
    if (c == COMPOSITE_COMPONENTS)
        return 0;
    // No index means that the last assembly added no geometry for this item component, because it
    // was hidden, empty or without a mesh; the answer is then 0.
    uint8_t index = m_componentClassIndex[c];
    return index == COMPOSITE_CLASS_INDEX_NONE ? 0 : m_geometryClassFlags[index];
}

void CICompositePlayer::ClearItems() {
    for (CompositeComponent& component : m_componentItem)
        component.Reset();
    // All bits are set, even those past the last component. Update looks only at components below
    // COMPOSITE_COMPONENTS and then clears the whole word.
    m_geometryDirty = 0xFFFF;
    m_reblitDirty = 0xFFFF;
    Enqueue();
}

// Draws the emblem straight into the model's blit texture 2, then makes component 7 show the
// tabard. If the profession has no tabard record or the model lacks that texture, the call logs
// and changes nothing.
void CICompositePlayer::SetTabard(uint32_t teamColorId, const CompositeTabard* tabard) {
    uint32_t tabardId = FirstId(TYPE_TABARD, m_race, m_profession);
    if (!tabardId) {
        LogMsg(2, "Composite: no emblems found for profession %u", m_profession);
        return;
    }
    HGrTexture texture = nullptr;
    ModelGetTexture(m_model, 2, &texture, nullptr);
    if (!texture) {
        LogMsg(2, "Composite: emblem texture not found in model for profession %u", m_profession);
        return;
    }
    CompositeBuildTabard(texture, m_resolution, tabard, teamColorId);
    HandleClose(texture);
    // The team colour's tint of the tabard material waits for the model's material colours.
    CompositeComponent& component = m_componentBase[COMPONENT_TABARD];
    uint32_t previous = component.m_id;
    if (component.SetId(tabardId, m_sex, m_resolution))
        m_pending |= 1u << COMPONENT_TABARD;
    m_reblitDirty |= 1u << COMPONENT_TABARD;
    // Another emblem on a tabard that is already worn needs only a new blit. The geometry is
    // rebuilt when the component did not hold this tabard before.
    if (component.m_id != previous)
        m_geometryDirty |= 1u << COMPONENT_TABARD;
    Enqueue();
}

void CICompositePlayer::ClearTabard() {
    m_componentBase[COMPONENT_TABARD].Reset();
    m_geometryDirty |= 1u << COMPONENT_TABARD;
    m_reblitDirty |= 1u << COMPONENT_TABARD;
    Enqueue();
}

// --- Assembly ---

bool CICompositePlayer::Update() {
    // These three are painted together, so one dirty bit widens to all of them: 0x4 becomes 0x7.
    if (m_reblitDirty & FACE_AND_HAIR)
        m_reblitDirty |= FACE_AND_HAIR;
    bool done = CIComposite::Update();
    ASSERT_MSG(done, "rv");
    for (uint32_t c = 0; c < COMPOSITE_COMPONENTS; ++c) {
        if (!(m_pending & (1u << c)))
            continue;
        // Base and item share one pending bit, so both are refreshed, in separate statements so
        // that neither call is skipped, and the bit falls only when both are complete. The
        // component is then marked dirty to replace what was shown in the meantime.
        bool basePending = m_componentBase[c].RefreshPlaceholders();
        bool itemPending = m_componentItem[c].RefreshPlaceholders();
        if (!basePending && !itemPending) {
            m_pending &= ~(1u << c);
            m_geometryDirty |= 1u << c;
            m_reblitDirty |= 1u << c;
        }
    }
    if (!m_geometryDirty && !m_reblitDirty)
        return m_pending == 0;

    uint32_t list[COMPOSITE_GEOMETRIES];
    uint32_t count = 0;
    // The old indices refer to the previous list and would point at the wrong class flags, so they
    // are dropped before the new list is numbered.
    for (uint8_t& index : m_componentClassIndex)
        index = COMPOSITE_CLASS_INDEX_NONE;
    for (uint32_t c = 0; c < COMPOSITE_COMPONENTS; ++c) {
        const CompositeComponent& base = m_componentBase[c];
        const CompositeComponent& item = m_componentItem[c];
        bool baseShown = (m_baseMask & (1u << c)) && base.m_id;
        bool itemShown = (m_itemMask & (1u << c)) && item.m_id;
        bool overlay = false;
        // `overlay` is set by the item: its mesh is then worn over the base mesh and does not
        // replace it. When the item is hidden it stays false, and the geometry counts as 0.
        uint32_t itemGeometry = itemShown ? item.GetGeometry(&overlay) : 0;
        if (baseShown) {
            bool baseOverlay = false;
            uint32_t baseGeometry = base.GetGeometry(&baseOverlay);
            // The base mesh is left out only when a shown item has its own mesh and is no overlay.
            // Base 100 with item 200 lists 200 alone at index 0; as an overlay, 100 and then 200
            // with the item at index 1; an item without a mesh leaves 100.
            if ((!itemShown || !itemGeometry || overlay) && baseGeometry)
                list[count++] = baseGeometry;
            // The base is painted even when its mesh was replaced, and before the item, so the
            // item's blit lands on top.
            if (m_reblitDirty & (1u << c))
                base.Blit(m_model, m_profession, m_sex, c, m_resolution);
        }
        if (itemShown) {
            if (itemGeometry) {
                // Taken before the increment, so it is the item's own position in the list, also
                // when its base mesh was listed just before it.
                m_componentClassIndex[c] = uint8_t(count);
                list[count++] = itemGeometry;
            }
            if (m_reblitDirty & (1u << c))
                item.Blit(m_model, m_profession, m_sex, c, m_resolution);
        }
    }
    // The whole list is handed over each time, not just the dirty components. When only blits were
    // dirty the model keeps its geometry, and the indices noted above come out the same as before.
    if (count && m_geometryDirty)
        ModelAddGeometryIds(m_model, count, list, m_geometryClassFlags);
    m_geometryDirty = 0;
    m_reblitDirty = 0;
    return m_pending == 0;
}

void CICompositePlayer::GetSummary(CompositeSummary* summary) {
    static const uint32_t s_summarySlots[COMPOSITE_SUMMARY_ENTRIES] = {4, 2, 6, 3, 5};
    *summary = CompositeSummary();
    summary->appearance = m_appearance;
    // Empty slots and non-composite items are skipped without leaving a gap, so the entries are
    // packed and `count` tells how many are valid. With one entry at most per listed slot, the
    // arrays cannot overflow.
    for (uint32_t slot : s_summarySlots) {
        const ItemCliData& data = m_slotItemData[slot];
        if (!data.fileId || !(data.flags & ITEM_FLAG_COMPOSITE))
            continue;
        uint32_t n = summary->count++;
        summary->ids[n] = data.fileId;
        summary->colors[n] = data.color;
        // Items that are not dyed report material 0. A dyed item without a material of its own
        // reports 43, so 0 stays reserved for "not dyed".
        summary->materials[n] = (data.flags & ITEM_FLAG_DYED) ? (data.material ? data.material : 43) : 0;
    }
}

uint32_t CICompositePlayer::GetCompositeGeometry(uint32_t id, CICompositePlayer* player) {
    const CompositeDataItem* record = CompositeDataGetItem(id);
    if (!record || CompositeItemKind(record->word) < COMPOSITE_KIND_FIRST_ITEM) {
        LogMsg(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.", id);
        return 0;
    }
    const uint32_t modelSlot = 10;
    // A file in slot 10 wins over the geometry for either sex. Otherwise the player's sex decides,
    // and a null player counts as sex 0.
    if (record->file[modelSlot])
        return record->file[modelSlot];
    uint32_t fileId = record->file[player && player->m_sex == 1 ? FILE_BASE_SEX1 : 0];
    if (!fileId)
        LogMsg(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.", id);
    return fileId;
}

namespace {

// What CreateItemModel answers for an item it cannot show.
HModel EmptyItemModel() {
    const float origin[3] = {0, 0, 0};
    return ModelCreateFromFile(L"", origin);
}

// The skeleton of an item of `profession` for `sex`: the first of its chapter's race; 0 when none.
uint32_t ItemSkeletonFile(uint32_t profession, uint32_t sex) {
    if (profession >= CHAR_PROFESSIONS)
        return 0;
    // Chapters count from 1 and races from 0, so chapter 3 reads race 2; chapter 0 is treated like
    // chapter 1 and reads race 0.
    uint32_t chapter = ConstCharGetProfessionChapter(profession);
    return FirstFile(TYPE_SKELETON, chapter ? chapter - 1 : 0, profession, sex);
}

}  // namespace

// Builds a standalone model of one item, without a character. `player` may be null and only
// supplies the sex. Items that cannot be shown yield an empty model after a log line.
HModel CICompositePlayer::CreateItemModel(CICompositePlayer* player, uint32_t itemId, const float position[3]) {
    ASSERT_MSG(itemId, "itemId");
    ItemCliData data;
    ICompositeGetItemData(itemId, &data);
    ASSERT_MSG(data.flags & ITEM_FLAG_COMPOSITE, "data.flags & ITEM_FLAG_COMPOSITE");
    uint32_t id = data.fileId;
    const CompositeDataItem* record = id ? CompositeDataGetItem(id) : nullptr;
    if (!record || CompositeItemKind(record->word) < COMPOSITE_KIND_FIRST_ITEM) {
        LogMsg(2, "CICompositePlayer::CreateItemModel(): Composite id %u is not an item.", id);
        return EmptyItemModel();
    }
    const uint32_t modelSlot = 10;
    // A complete model of its own needs no skeleton, dye or blit, and is placed at the origin, not
    // at `position`.
    if (record->file[modelSlot]) {
        const float origin[3] = {0, 0, 0};
        return ModelCreateFromFile(ICompositeFileName(record->file[modelSlot]).text, origin);
    }
    uint32_t sex = player ? player->m_sex : 0;
    uint32_t geometry = record->file[sex ? FILE_BASE_SEX1 : 0];
    // When the item has no mesh for the wanted sex, the other one is tried. `sex` itself is
    // switched, because the skeleton, the component and the blit below must all match the mesh
    // that was found.
    if (!geometry) {
        sex = 1 - sex;
        geometry = record->file[sex ? FILE_BASE_SEX1 : 0];
    }
    if (!geometry) {
        LogMsg(2, "CICompositePlayer::CreateItemModel(): No geometry defined for composite id %u.", id);
        return EmptyItemModel();
    }
    uint32_t profession = CompositeItemProfession(record->word);
    // Also 0 for a profession past the tables, so the calls below receive one that is in range.
    uint32_t skeleton = ItemSkeletonFile(profession, sex);
    if (!skeleton) {
        LogMsg(2, "Composite: Failed to find skeleton for composite item %u", id);
        return EmptyItemModel();
    }

    const uint32_t resolution = 1;
    const uint32_t modelFlagsArmourOnly = 1;
    HModel model = ICompositeCreateModel(skeleton, resolution, position, modelFlagsArmourOnly);
    // A named object and not a temporary, because names[0] keeps a pointer to its text that must
    // stay valid until ModelAddGeometry has run.
    ICompositeFileName geometryName(geometry);
    const wchar_t* names[1] = {geometryName.text};
    ModelAddGeometry(model, 1, names, nullptr);
    // A local component serves just to load, tint and paint the item. It has to be reset before
    // returning, and only after Blit, which still uses what SetId loaded.
    CompositeComponent component = {};
    component.SetId(id, sex, resolution);
    if (!ConstItemColorIsIdentity(data.color, data.flags)) {
        ConstColorInfo shift;
        ConstItemColorGetShift(data.color, data.flags, data.material, &shift);
        component.SetBoth(shift);
    }
    component.Blit(model, profession, sex, ComponentOfKind(CompositeItemKind(record->word)), resolution);
    component.Reset();
    return model;
}
