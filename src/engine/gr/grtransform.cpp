// The transform slots of grtransform.h: bounded runs of matrices with push stacks, and the hidden
// inverse-projection slot kept in step with the projection.
#include "base/rtl/assertion.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grtransformint.h"

namespace {

// Entry 0 of the push stack is the unpushed base, so at most 29 pushes can be open at once.
const int32_t PUSH_COUNT = 30;
const int32_t MATRIX_COUNT = 96;

// Each push records the index of the matrix then current, not a copy of it. Pushed records must
// therefore stay unchanged: new values go above them, and the recorded indexes never decrease up
// the stack.
struct GrTransformSlot {
    int32_t m_pushStack[PUSH_COUNT];
    int32_t m_pushIndex;
    GrMatrix m_matrices[MATRIX_COUNT];
    int32_t m_matrixIndex;

    // Matrix 0 stays the identity for good, since changes made through the Take methods land at
    // index 1 or higher.
    GrTransformSlot() : m_pushStack{}, m_pushIndex(0), m_matrixIndex(0) { GrMatrixIdentity(&m_matrices[0]); }

    GrMatrix* Current() { return &m_matrices[m_matrixIndex]; }

    // The entry above the current one, which becomes current.
    GrMatrix* TakeEntry() {
        ASSERT_MSG(m_matrixIndex + 1 != MATRIX_COUNT, "m_matrixIndex != MATRIX_COUNT");
        return &m_matrices[++m_matrixIndex];
    }

    // The entry just above the innermost push, which becomes current.
    GrMatrix* TakeReset() {
        // Whatever was built since the push is abandoned, so repeated resets use no more room:
        // with a push at 4, each one lands on 5.
        int32_t base = m_pushStack[m_pushIndex];
        ASSERT_MSG(base + 1 != MATRIX_COUNT, "m_matrixIndex != MATRIX_COUNT");
        m_matrixIndex = base + 1;
        return &m_matrices[m_matrixIndex];
    }

    // The entry an in-place operation changes: a copy when the current one is pushed.
    GrMatrix* TakeInPlace() {
        // Comparing with the innermost push is enough, because no outer push can record a higher
        // index.
        if (m_matrixIndex != m_pushStack[m_pushIndex])
            return Current();
        GrMatrix copy = *Current();
        GrMatrix* entry = TakeEntry();
        *entry = copy;
        return entry;
    }

    void Push() {
        ++m_pushIndex;
        ASSERT_MSG(m_pushIndex != PUSH_COUNT, "m_pushIndex != PUSH_COUNT");
        m_pushStack[m_pushIndex] = m_matrixIndex;
    }

    // Restores the matrix that was current at the outermost of the pushes removed. With recorded
    // indexes {0, 1, 3} and m_pushIndex 2, popping 2 leaves m_pushIndex 0 and makes matrix 1
    // current.
    void Pop(uint32_t popCount) {
        ASSERT(popCount);
        ASSERT_MSG(uint32_t(m_pushIndex) >= popCount, "m_pushIndex >= popCount");
        m_pushIndex -= int32_t(popCount);
        m_matrixIndex = m_pushStack[m_pushIndex + 1];
    }

    // Has the effect of Pop(popCount) followed by Push: the restored matrix is current and still
    // pushed. With {0, 4}, matrix 7 current and popCount 1, the push depth stays 1 and matrix 4
    // returns.
    void PushPop(uint32_t popCount) {
        Push();
        ASSERT_MSG(uint32_t(m_pushIndex) >= popCount, "m_pushIndex >= popCount");
        m_pushIndex -= int32_t(popCount);
        m_matrixIndex = m_pushStack[m_pushIndex];
    }
};

GrTransformSlot s_slots[GR_TRANSFORMS];
// Pushes and pops are mirrored here from the projection slot, so both have the same depth and one
// popCount fits both.
GrTransformSlot s_inverseProjection;

GrTransformSlot& SlotOf(int32_t transform) {
    IGrTransformCheck(transform);
    return s_slots[transform];
}

// Projection and view changes make the next snapshot request build a new one.
void DropSnapshot(int32_t transform) {
    if (transform == GR_TRANSFORM_PROJECTION || transform == GR_TRANSFORM_VIEW)
        IGrFrustumDropCurrent();
}

}  // namespace

// `inverse` must undo `op`; it is read for the projection alone.
void IGrTransformMultiply(int32_t transform, const GrAxis op[3], uint32_t flags, const GrAxis inverse[3]) {
    GrTransformSlot& slot = SlotOf(transform);
    DropSnapshot(transform);
    // The new entry lies above the current one, so the product reads and writes distinct records.
    const GrMatrix& previous = *slot.Current();
    GrMatrixPostMultiply(slot.TakeEntry(), previous, op, flags);
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    // The inverse of a product reverses its factors, so the inverse operation goes in front here
    // while `op` went behind.
    const GrMatrix& companion = *s_inverseProjection.Current();
    GrMatrixPreMultiply(s_inverseProjection.TakeEntry(), inverse, flags, companion);
}

const GrMatrix* IGrTransformGetInverseProjection() {
    return s_inverseProjection.Current();
}

// The pointer leads into the slot itself, so a later in-place change can alter what it shows.
const GrMatrix* GrTransformGetCurrent(int32_t transform) {
    return SlotOf(transform).Current();
}

void GrTransformIdentity(int32_t transform) {
    GrTransformSlot& slot = SlotOf(transform);
    DropSnapshot(transform);
    GrMatrixIdentity(slot.TakeReset());
    if (transform == GR_TRANSFORM_PROJECTION)
        GrMatrixIdentity(s_inverseProjection.TakeReset());
}

void GrTransformLoad(int32_t transform, const GrMatrix* matrix) {
    *SlotOf(transform).TakeReset() = *matrix;
}

void GrTransformPush(int32_t transform) {
    SlotOf(transform).Push();
    DropSnapshot(transform);
    if (transform == GR_TRANSFORM_PROJECTION)
        s_inverseProjection.Push();
}

void GrTransformPop(int32_t transform, uint32_t popCount) {
    SlotOf(transform).Pop(popCount);
    DropSnapshot(transform);
    if (transform == GR_TRANSFORM_PROJECTION)
        s_inverseProjection.Pop(popCount);
}

void GrTransformPushPop(int32_t transform, uint32_t popCount) {
    SlotOf(transform).PushPop(popCount);
    DropSnapshot(transform);
    if (transform == GR_TRANSFORM_PROJECTION)
        s_inverseProjection.PushPop(popCount);
}

void GrTransformPopInverse(int32_t transform) {
    GrTransformSlot& slot = SlotOf(transform);
    DropSnapshot(transform);
    // A copy is needed: after the pop, TakeEntry may hand out the very record that held this
    // matrix.
    GrMatrix current = *slot.Current();
    GrMatrix inverse = current;
    // The projection's inverse is already at hand in the hidden slot. Other transforms compute
    // theirs, with the general inversion when non-uniform scale or shear rules out the orthogonal
    // one.
    if (transform == GR_TRANSFORM_PROJECTION)
        inverse = *s_inverseProjection.Current();
    else if (current.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
        GrMatrixInvert(&inverse);
    else
        GrMatrixInvertOrthogonal(&inverse);
    slot.Pop(1);
    GrMatrix restored = *slot.Current();
    // The result goes above the restored matrix, which an outer push may still record.
    GrMatrixMultiply(slot.TakeEntry(), inverse, restored);
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    s_inverseProjection.Pop(1);
    GrMatrix companion = *s_inverseProjection.Current();
    // Inverting `inverse` times `restored` gives the restored inverse times `current`, hence this
    // order.
    GrMatrixMultiply(s_inverseProjection.TakeEntry(), companion, current);
}

void GrTransformStrip(int32_t transform, uint32_t what) {
    GrTransformSlot& slot = SlotOf(transform);
    DropSnapshot(transform);
    GrMatrixStrip(slot.TakeInPlace(), what);
    if (transform == GR_TRANSFORM_PROJECTION)
        GrMatrixStrip(s_inverseProjection.TakeInPlace(), what);
}

void GrTransformTranslate(int32_t transform, const GrVec3& p) {
    GrTransformSlot& slot = SlotOf(transform);
    DropSnapshot(transform);
    GrMatrix* entry = slot.TakeInPlace();
    GrMatrixPostTranslate(entry, *entry, p);
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    GrMatrix* companion = s_inverseProjection.TakeInPlace();
    // A translation appended to the projection is undone by its negative put in front of the
    // inverse: {2, 0, -5} becomes {-2, 0, 5}.
    GrMatrixPreTranslate(companion, {-p.x, -p.y, -p.z}, *companion);
}
