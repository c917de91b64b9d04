// The engine's intrusive lists: circular, doubly linked, each headed by a sentinel node. A node
// carries the object it belongs to, so one object can sit in several lists through several nodes.
#pragma once

#include <cstddef>

struct AudLink {
    AudLink* next;
    AudLink* prev;
    void* data;
};

// An empty list (a lone sentinel), or a node in no list.
inline void AudLinkInit(AudLink* link, void* data = nullptr) {
    link->next = link->prev = link;
    link->data = data;
}
inline bool AudLinkIsEmpty(const AudLink* head) {
    return head->next == head;
}
// Takes `link` out of whatever list holds it; it becomes a lone node.
inline void AudLinkRemove(AudLink* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link->prev = link;
}
// Puts `link` just before `before` (before the sentinel: at the tail).
inline void AudLinkInsertBefore(AudLink* link, AudLink* before) {
    AudLinkRemove(link);
    link->next = before;
    link->prev = before->prev;
    before->prev->next = link;
    before->prev = link;
}
// Puts `link` just after `after` (after the sentinel: at the head).
inline void AudLinkInsertAfter(AudLink* link, AudLink* after) {
    AudLinkInsertBefore(link, after->next);
}
inline size_t AudLinkCount(const AudLink* head) {
    size_t n = 0;
    for (const AudLink* link = head->next; link != head; link = link->next)
        n++;
    return n;
}
template <typename T>
T* AudLinkData(const AudLink* link) {
    return static_cast<T*>(link->data);
}
