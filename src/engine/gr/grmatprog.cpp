// Material programs of grmaterial.h: precompiled pixel and vertex programs with their named
// constants, interned on their bytes and kind, and the back end's program callbacks.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grmaterialint.h"

// The names of a program's constants; interned. Not in the file's anonymous namespace: the program
// class, which links by name, holds one.
class CIGrConstantList : public CHandleObject {
public:
    // The strings are the StrDupA copies that InternList added, so the list owns them and frees
    // each one; the array itself holds only pointers.
    ~CIGrConstantList() override {
        for (char* name : m_names)
            MemFree(name);
    }

    // Kept in the caller's order, which is part of the list's identity: ListEquals compares by
    // position, so the same names in another order make another list. ProgramGet hands out this
    // array's storage, so it must not change once the list is interned.
    TArray<char*> m_names;
    GrInternNode m_intern;
};

namespace {

// A function-local static is built on the first call, so the table is ready however early another
// file's static code asks for it.
CGrInternTable& ConstantLists() {
    static CGrInternTable s_lists;
    return s_lists;
}

CGrInternTable& Programs() {
    static CGrInternTable s_programs;
    return s_programs;
}

struct ListWanted {
    uint32_t count;
    const char* const* names;
};

// Callback for the intern table's Find: `object` is a stored list, `wanted` the ListWanted that
// InternList filled in. Equal hashes do not prove equal names, so the contents decide.
bool ListEquals(const void* object, const void* wanted) {
    const CIGrConstantList* list = static_cast<const CIGrConstantList*>(object);
    const ListWanted* w = static_cast<const ListWanted*>(wanted);
    // Comparing counts first also keeps the loop's index within the stored array.
    if (list->m_names.Count() != w->count)
        return false;
    for (uint32_t i = 0; i < w->count; ++i) {
        if (StrCmpA(list->m_names[i], w->names[i]))
            return false;
    }
    return true;
}

// Returns a list carrying one reference that belongs to the caller, whether it was found or made.
// The count is not hashed; ListEquals tells such lists apart.
CIGrConstantList* InternList(uint32_t count, const char* const* names) {
    uint32_t hash = HASH_SEED;
    for (uint32_t i = 0; i < count; ++i)
        hash = GrHashBytes(hash, names[i], StrBytesA(names[i]) - 1);
    ListWanted wanted = {count, names};
    if (CIGrConstantList* found = static_cast<CIGrConstantList*>(ConstantLists().Find({hash, ListEquals, &wanted}))) {
        found->AddRef();
        return found;
    }
    CIGrConstantList* list = MemNewObject<CIGrConstantList>(__FILE__, __LINE__);
    list->AddRef();
    for (uint32_t i = 0; i < count; ++i)
        list->m_names.Add(StrDupA(names[i]));
    // The hash must be the one Find was given above, or later lookups would miss this list and
    // make a duplicate.
    ConstantLists().Add(&list->m_intern, list, hash);
    return list;
}

}  // namespace

class CIGrMaterialProgram : public CIGrIdObject {
public:
    // Gives back the reference taken over in GrMaterialProgramCreate; a program made without
    // constants has no list.
    ~CIGrMaterialProgram() override {
        if (m_constants)
            m_constants->Release();
    }

    uint32_t m_kind = 0;
    TArray<uint8_t> m_bytes;
    CIGrConstantList* m_constants = nullptr;
    GrInternNode m_intern;
};

namespace {

struct ProgramWanted {
    uint32_t kind;
    uint32_t size;
    const void* data;
};

bool ProgramEquals(const void* object, const void* wanted) {
    const CIGrMaterialProgram* program = static_cast<const CIGrMaterialProgram*>(object);
    const ProgramWanted* w = static_cast<const ProgramWanted*>(wanted);
    // The size test comes before MemCmp, so the comparison stays inside both buffers. The kind
    // counts too: equal bytes used as a pixel and as a vertex program are two programs with ids of
    // different types.
    return program->m_kind == w->kind && program->m_bytes.Count() == w->size &&
           !MemCmp(program->m_bytes.Ptr(), w->data, w->size);
}

// Hands out pointers into the program's own storage and takes no reference, so they hold only
// while the program lives. Without constants the count is 0 and the names are null.
void ProgramGet(uint32_t type, uint32_t id, uint32_t* bytes, const void** data, uint32_t* constantCount,
                const char* const** constantNames) {
    const CIGrMaterialProgram* program = static_cast<const CIGrMaterialProgram*>(IGrIdDeref(type, id));
    *bytes = program->m_bytes.Count();
    *data = program->m_bytes.Ptr();
    *constantCount = program->m_constants ? program->m_constants->m_names.Count() : 0;
    *constantNames = program->m_constants ? program->m_constants->m_names.Ptr() : nullptr;
}

}  // namespace

HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void* data, uint32_t constantCount,
                                           const char* const* constants) {
    ASSERT(size);
    ASSERT(data);
    ASSERT(!constantCount || constants);
    ASSERT(kind == GR_MATERIAL_PROGRAM_PIXEL || kind == GR_MATERIAL_PROGRAM_VERTEX);
    ASSERT(PropIsInteractive());
    // Interned before the program lookup, so this reference exists on both paths: a new program
    // takes it over, a found one leaves it to be released.
    CIGrConstantList* list = constantCount ? InternList(constantCount, constants) : nullptr;
    uint32_t hash = GrHashBytes(GrHashBytes(HASH_SEED, data, size), &kind, sizeof(kind));
    ProgramWanted wanted = {kind, size, data};
    CIGrMaterialProgram* program = static_cast<CIGrMaterialProgram*>(Programs().Find({hash, ProgramEquals, &wanted}));
    if (program) {
        // The first program made with these bytes keeps its constant names.
        program->AddRef();
        if (list)
            list->Release();
    } else {
        program = MemNewObject<CIGrMaterialProgram>(__FILE__, __LINE__);
        program->AddRef();
        program->m_kind = kind;
        program->m_bytes.Set(static_cast<const uint8_t*>(data), size);
        // The list's reference moves to the program here without another AddRef; the program's
        // destructor releases it.
        program->m_constants = list;
        // The id type must match the one DdiPixelProgramGet or DdiVertexProgramGet passes to
        // ProgramGet, since the id is looked up by type and number.
        program->AssignId(kind == GR_MATERIAL_PROGRAM_PIXEL ? DDI_TYPE_MATERIAL_SUB_A : DDI_TYPE_MATERIAL_SUB_B);
        Programs().Add(&program->m_intern, program, hash);
    }
    // Each call makes a new handle, even when the program was found. The handle has to exist
    // before the local reference is released, because a new program has no other reference until
    // then.
    HGrMaterialProgram handle = HandleCreate(program, "HGrMaterialProgram", GR_MATERIAL_PROGRAM_KEY, nullptr, nullptr);
    program->Release();
    return handle;
}

// Adds no reference; a caller that keeps the pointer beyond the handle's life needs
// IGrMaterialProgramAddRef and a matching release.
CIGrMaterialProgram* IGrMaterialProgramGet(HGrMaterialProgram program) {
    return static_cast<CIGrMaterialProgram*>(HandleGet(program, GR_MATERIAL_PROGRAM_KEY));
}

uint32_t IGrMaterialProgramGetId(const CIGrMaterialProgram* program) {
    return program->GetId();
}

void IGrMaterialProgramAddRef(CIGrMaterialProgram* program) {
    program->AddRef();
}

void IGrMaterialProgramRelease(CIGrMaterialProgram* program) {
    program->Release();
}

void DdiPixelProgramGet(uint32_t id, uint32_t* bytes, const void** data, uint32_t* constantCount,
                        const char* const** constantNames) {
    ProgramGet(DDI_TYPE_MATERIAL_SUB_A, id, bytes, data, constantCount, constantNames);
}

void DdiVertexProgramGet(uint32_t id, uint32_t* bytes, const void** data, uint32_t* constantCount,
                         const char* const** constantNames) {
    ProgramGet(DDI_TYPE_MATERIAL_SUB_B, id, bytes, data, constantCount, constantNames);
}
