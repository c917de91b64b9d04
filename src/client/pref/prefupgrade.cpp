// The upgrade of older account and character blocks of prefint.h, one version at a time. Blocks
// older than the records' length fields (account versions 1 to 3, character versions 2 to 4)
// are parsed record by record; a record a step does not know fails the whole upgrade.
#include "base/rtl/log.h"
#include "client/pref/prefint.h"

namespace {

const uint32_t PREF_ACCT_V4_WINDOW_FIRST = 44;
const uint32_t PREF_ACCT_V4_WINDOW_LAST = 72;

using UpgradeStep = bool (*)(CPrefCursor* in, TArray<uint8_t>* out);

bool Copy(CPrefCursor* in, TArray<uint8_t>* out, uint32_t bytes) {
    const uint8_t* data;
    if (!in->Take(bytes, &data))
        return false;
    out->AddRange(data, bytes);
    return true;
}

// A body of a count byte and that many pairs of bytes: the short key map, the flag masks of
// version 3 and its strings of UTF-16 units.
bool CopyCounted(CPrefCursor* in, TArray<uint8_t>* out) {
    uint8_t count;
    if (!in->Get8(&count))
        return false;
    out->Add(count);
    return Copy(in, out, count * 2u);
}

bool SkipWindowEntry(CPrefCursor* in, uint8_t flags) {
    const uint8_t* data;
    uint32_t bytes = ((flags & PREF_ENTRY_SHORT_X) ? 2 : 4) + ((flags & PREF_ENTRY_SHORT_Y) ? 2 : 4);
    return in->Take(bytes, &data);
}

// The steps from versions without record lengths whose blocks hold only flags and a short key map:
// the key map is copied, the flag record's body rewritten by `flags`.
bool ConvertFlagsAndKeys(CPrefCursor* in, TArray<uint8_t>* out, bool (*flags)(CPrefCursor*, TArray<uint8_t>*)) {
    while (in->Left()) {
        uint8_t tag;
        in->Get8(&tag);
        out->Add(tag);
        bool whole = tag == 'f' ? flags(in, out) : tag == 'k' && CopyCounted(in, out);
        if (!whole)
            return false;
    }
    return true;
}

// Account 1 to 2: the old flag word becomes a present and a set mask.
bool AcctFlagsFrom1(CPrefCursor* in, TArray<uint8_t>* out) {
    uint32_t word;
    if (!in->Get16(&word))
        return false;
    IPrefPut16(out, 0x0078);
    IPrefPut16(out, uint16_t((word & 0x38) | ((word & 0x40) ? 0 : 0x40)));
    return true;
}

bool AcctFrom1(CPrefCursor* in, TArray<uint8_t>* out) {
    return ConvertFlagsAndKeys(in, out, AcctFlagsFrom1);
}

// Account 2 to 3: the flag masks gain their byte count.
bool AcctFlagsFrom2(CPrefCursor* in, TArray<uint8_t>* out) {
    out->Add(2);
    return Copy(in, out, 4);
}

bool AcctFrom2(CPrefCursor* in, TArray<uint8_t>* out) {
    return ConvertFlagsAndKeys(in, out, AcctFlagsFrom2);
}

// The windows of an account block of version 3; windows 44 to 72 were stored open by mistake.
bool CopyWindows3(CPrefCursor* in, TArray<uint8_t>* out) {
    uint8_t bytes;
    const uint8_t* mask;
    if (!in->Get8(&bytes) || !in->Take(bytes, &mask))
        return false;
    out->Add(bytes);
    out->AddRange(mask, bytes);
    for (uint32_t key = 0; key < bytes * 8u; ++key) {
        if (!((mask[key / 8] >> (key % 8)) & 1))
            continue;
        uint8_t flags;
        const uint8_t* entry = in->Here();
        if (!in->Get8(&flags) || !SkipWindowEntry(in, flags))
            return false;
        int32_t pref = IPrefWindowByKey(PREF_LOCATION_ACCT, key);
        if (pref >= int32_t(PREF_ACCT_V4_WINDOW_FIRST) && pref <= int32_t(PREF_ACCT_V4_WINDOW_LAST))
            flags &= ~PREF_WINDOW_OPEN;
        out->Add(flags);
        out->AddRange(entry + 1, uint32_t(in->Here() - entry - 1));
    }
    return true;
}

// Account 3 to 4: every record gains its length.
bool AcctFrom3(CPrefCursor* in, TArray<uint8_t>* out) {
    while (in->Left()) {
        uint8_t tag;
        in->Get8(&tag);
        out->Add(tag);
        uint32_t lengthAt = out->Count();
        IPrefPut16(out, 0);
        bool whole;
        switch (tag) {
        case 'f':
        case 'k':
        case 's': whole = CopyCounted(in, out); break;
        case 'w': whole = CopyWindows3(in, out); break;
        default: whole = false; break;
        }
        if (!whole)
            return false;
        uint32_t length = out->Count() - lengthAt - 2;
        (*out)[lengthAt] = uint8_t(length);
        (*out)[lengthAt + 1] = uint8_t(length >> 8);
    }
    return true;
}

// The versions since have the same records.
bool CopyAll(CPrefCursor* in, TArray<uint8_t>* out) {
    return Copy(in, out, in->Left());
}

// Character 2 to 3: a byte of three flags, then key pairs to the end.
bool CharFrom2(CPrefCursor* in, TArray<uint8_t>* out) {
    uint8_t bits;
    if (!in->Get8(&bits))
        return false;
    out->Add('f');
    IPrefPut16(out, uint16_t(((bits & 1) ? 0x8 : 0) | ((bits & 2) ? 0x10 : 0) | ((bits & 4) ? 0x20 : 0)));
    uint32_t pairs = in->Left() / 2;
    if (in->Left() % 2 || pairs > 0xFF)
        return false;
    if (pairs) {
        out->Add('k');
        out->Add(uint8_t(pairs));
        return Copy(in, out, pairs * 2);
    }
    return true;
}

// Character 3 to 4: one flag mask becomes a present and a set mask.
bool CharFlagsFrom3(CPrefCursor* in, TArray<uint8_t>* out) {
    uint32_t mask;
    if (!in->Get16(&mask))
        return false;
    IPrefPut16(out, uint16_t(mask));
    IPrefPut16(out, uint16_t(mask));
    return true;
}

bool CharFrom3(CPrefCursor* in, TArray<uint8_t>* out) {
    return ConvertFlagsAndKeys(in, out, CharFlagsFrom3);
}

// Character 4 to 5: the flags gain a length and their byte count; key map and windows moved to the
// account and are dropped.
bool CharFrom4(CPrefCursor* in, TArray<uint8_t>* out) {
    while (in->Left()) {
        uint8_t tag;
        in->Get8(&tag);
        uint8_t count;
        const uint8_t* skipped;
        if (tag == 'f') {
            out->Add('f');
            IPrefPut16(out, 5);
            out->Add(2);
            if (!Copy(in, out, 4))
                return false;
        } else if (tag == 'k') {
            if (!in->Get8(&count) || !in->Take(count * 2u, &skipped))
                return false;
        } else if (tag == 'w') {
            if (!in->Get8(&count))
                return false;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t flags;
                if (!in->Take(1, &skipped) || !in->Get8(&flags) || !SkipWindowEntry(in, flags))
                    return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Steps by the version they start from; null where there is none.
const UpgradeStep ACCT_STEPS[] = {nullptr, AcctFrom1, AcctFrom2, AcctFrom3, CopyAll, CopyAll, CopyAll, CopyAll};
const UpgradeStep CHAR_STEPS[] = {nullptr, nullptr, CharFrom2, CharFrom3, CharFrom4};

}  // namespace

bool IPrefUpgradeBlock(uint32_t location, const uint8_t* data, uint32_t bytes, TArray<uint8_t>* upgraded) {
    bool account = location == PREF_LOCATION_ACCT;
    const UpgradeStep* steps = account ? ACCT_STEPS : CHAR_STEPS;
    uint16_t current = account ? PREF_ACCT_VERSION : PREF_CHAR_VERSION;
    uint16_t version = uint16_t(data[0] | data[1] << 8);
    upgraded->Set(data, bytes);
    while (version < current) {
        UpgradeStep step = steps[version];
        if (!step)
            return false;
        TArray<uint8_t> next;
        ++version;
        IPrefPut16(&next, version);
        CPrefCursor in(upgraded->Ptr() + 2, upgraded->Count() - 2);
        if (!step(&in, &next))
            return false;
        *upgraded = next;
    }
    return true;
}
