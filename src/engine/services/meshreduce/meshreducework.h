// The arrays of one reduction or one adjacency build, kept for the next call once a call is done.
// Memory touched for the first time costs a page fault per 4 KiB page, and on a virtualised host a
// fault costs tens of microseconds: touching the arrays of a 100 000-triangle mesh took longer
// than the collapses that fill them. One workspace of each kind is kept, the one of the call that
// finished last, with room for the largest mesh it has served; calls that run on several threads
// at once make their own and the extra ones are freed.
#pragma once

#include <atomic>

#include "base/rtl/mem.h"

template <class T>
class TMeshWork {
public:
    TMeshWork() : m_work(Kept().exchange(nullptr)) {
        if (!m_work)
            m_work = MemNewObject<T>(__FILE__, __LINE__);
    }
    ~TMeshWork() { MemDeleteObject(Kept().exchange(m_work)); }
    TMeshWork(const TMeshWork&) = delete;
    TMeshWork& operator=(const TMeshWork&) = delete;

    T& operator*() const { return *m_work; }
    T* operator->() const { return m_work; }

private:
    // Kept until the process ends.
    static std::atomic<T*>& Kept() {
        static std::atomic<T*> s_kept{nullptr};
        return s_kept;
    }

    T* m_work;
};
