// Implements msprogress.h.
#include "engine/map/services/msprogress.h"

#include "base/rtl/assertion.h"

void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user) {
    progress->callback = callback;
    progress->user = user;
    progress->fraction = 0.0f;
    progress->position = 0.0f;
    progress->reported = 0.0f;
    progress->m_tasks.SetCount(0);
    progress->m_tasks.SetAlloc(4, 0);
    // The bottom range gives the first MsProgressBegin a parent to take its share of.
    progress->m_tasks.Add({0.0f, 1.0f});
}

void MsProgressBegin(MsProgress* progress, float cost) {
    ASSERT(cost <= 1.0f);
    ASSERT_MSG(progress->m_tasks.Count(), "m_tasks.Count()");
    // A copy, so it stays valid whatever Add does to the array's storage.
    MsProgressTask top = progress->m_tasks.Top();
    float start = progress->position;
    // Starting at the position places siblings one after another: in {0, 0.5} with 0.25 reached, a
    // cost of 0.5 gives {0.25, 0.5}.
    progress->m_tasks.Add({start, start + cost * (top.end - top.start)});
}

void MsProgressEnd(MsProgress* progress) {
    ASSERT_MSG(progress->m_tasks.Count() > 1, "m_tasks.Count() > 1");
    float end = progress->m_tasks.Pop().end;
    // The position jumps to the task's end even when its sub-tasks did not fill it.
    progress->position = end;
    progress->fraction = end;
    if (!progress->callback)
        return;
    progress->reported = progress->fraction;
    progress->callback(nullptr, progress->user, progress->fraction);
}
