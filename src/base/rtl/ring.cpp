/*
 * Walks the ring once, testing for the start only after a step, so a lone self-linked node is
 * handled too.
 */
#include "base/rtl/ring.h"

void RingSetOwner(RingNode* ring, void* owner) {
    RingNode* node = ring;
    do {
        node->m_owner = owner;
        node = node->m_next;
    } while (node != ring);
}

void RingDissolve(RingNode* ring) {
    RingNode* node = ring;
    do {
        // Must be read before the links are reset, since m_next then points back at the node.
        RingNode* next = node->m_next;
        node->m_prev = node;
        node->m_next = node;
        node->m_owner = nullptr;
        node = next;
    } while (node != ring);
}
