// Owner rings: a circular doubly linked ring of nodes that all name one owner, so that any member
// finds the owner and the whole ring can be handed over or dissolved from any member. The
// Direct3D buffer code ties its buffers together this way. Rings lock nothing.
#pragma once

struct RingNode {
    RingNode* m_prev = this;
    RingNode* m_next = this;
    void* m_owner = nullptr;
};

// Writes `owner` into every member of the ring of `ring`.
void RingSetOwner(RingNode* ring, void* owner);

// Breaks up the ring of `ring`: every member ends self-linked with no owner.
void RingDissolve(RingNode* ring);
