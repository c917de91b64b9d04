// Intrusive doubly linked lists: the node embeds its TLink, so linking never allocates, a node
// leaves its list in constant time without knowing the list, and destroying a linked node's link
// unlinks it. Every module that chains records uses them. Lists lock nothing; their owner's lock
// guards them.
//
// A list is a ring closed by its terminator link. Each link points at the previous link and at
// the next node; the next node of the last link is the address that a node would have whose link
// is the terminator, with bit 0 set. Links are 4-byte aligned, so a real node address never has
// bit 0 set. An unlinked link is its own terminator (self-linked), and unlinking it again changes
// nothing.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"

// The link offset of a list that has not been told where its nodes keep their link.
const int32_t LINK_OFFSET_UNINIT = int32_t(0xDDDDDDDD);

// How TList::Link places a node relative to an existing node.
const uint32_t LIST_LINK_AFTER = 1;
const uint32_t LIST_LINK_BEFORE = 2;

template <class T>
class TList;

template <class T>
class TLink {
public:
    TLink() { SelfLink(); }
    ~TLink() { Unlink(); }
    TLink(const TLink&) = delete;
    TLink& operator=(const TLink&) = delete;

    bool IsLinked() const { return m_prevLink != this; }

    // Takes the link out of whatever list holds it; an unlinked link stays as it is.
    void Unlink() {
        TLink* next = NextLink(CalcLinkOffset());
        m_prevLink->m_nextNode = m_nextNode;
        next->m_prevLink = m_prevLink;
        SelfLink();
    }

    // The node that holds the next link, null when the next link is the terminator.
    T* NextNode() const { return TermCheck(m_nextNode) ? nullptr : m_nextNode; }

private:
    friend class TList<T>;

    static bool TermCheck(const T* node) { return (reinterpret_cast<uintptr_t>(node) & 1) != 0; }
    static T* NodeAt(const TLink* link, int32_t offset) {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(link) - uintptr_t(intptr_t(offset)));
    }
    static T* TermMark(const TLink* terminator, int32_t offset) {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(NodeAt(terminator, offset)) | 1);
    }

    void SelfLink() {
        ASSERT_MSG(!(reinterpret_cast<uintptr_t>(this) & 3), "!((unsigned_ptr)this & 3)");
        m_prevLink = this;
        m_nextNode = TermMark(this, 0);
    }

    // The node before this link always points at this link's node, so the offset of the link
    // inside its node follows from the link alone (0 for a self-linked link).
    int32_t CalcLinkOffset() const {
        uintptr_t prevNext = reinterpret_cast<uintptr_t>(m_prevLink->m_nextNode) & ~uintptr_t(1);
        return int32_t(intptr_t(reinterpret_cast<uintptr_t>(this) - prevNext));
    }

    TLink* NextLink(int32_t offset) const {
        uintptr_t node = reinterpret_cast<uintptr_t>(m_nextNode) & ~uintptr_t(1);
        return reinterpret_cast<TLink*>(node + uintptr_t(intptr_t(offset)));
    }

    // Puts `link` (unlinked) right after this one; `offset` is the list's link offset.
    void InsertAfter(TLink* link, int32_t offset) {
        TLink* next = NextLink(offset);
        link->m_prevLink = this;
        link->m_nextNode = m_nextNode;
        m_nextNode = NodeAt(link, offset);
        next->m_prevLink = link;
    }

    TLink* m_prevLink;
    T* m_nextNode;
};

template <class T>
class TList {
public:
    TList() = default;
    // An empty list whose nodes keep their link at byte `linkOffset`.
    explicit TList(int32_t linkOffset) { SetLinkOffset(linkOffset); }
    ~TList() { UnlinkAll(); }
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    // Takes over the nodes of `source`, which is left empty with its link offset unchanged.
    TList(TList&& source) {
        if (source.m_linkOffset == LINK_OFFSET_UNINIT)
            return;
        SetLinkOffset(source.m_linkOffset);
        if (!source.Head())
            return;
        m_terminator.m_nextNode = source.m_terminator.m_nextNode;
        m_terminator.m_prevLink = source.m_terminator.m_prevLink;
        LinkOf(Head())->m_prevLink = &m_terminator;
        m_terminator.m_prevLink->m_nextNode = TLink<T>::TermMark(&m_terminator, m_linkOffset);
        source.m_terminator.m_prevLink = &source.m_terminator;
        source.m_terminator.m_nextNode = TLink<T>::TermMark(&source.m_terminator, m_linkOffset);
    }

    // Tells the list where its nodes keep their link; only while it is empty.
    void SetLinkOffset(int32_t linkOffset) {
        ASSERT(!Head());
        m_linkOffset = linkOffset;
        m_terminator.m_prevLink = &m_terminator;
        m_terminator.m_nextNode = TLink<T>::TermMark(&m_terminator, linkOffset);
    }
    int32_t LinkOffset() const { return m_linkOffset; }

    T* Head() const { return m_terminator.NextNode(); }
    T* Tail() const {
        if (m_terminator.m_prevLink == &m_terminator)
            return nullptr;
        return TLink<T>::NodeAt(m_terminator.m_prevLink, m_linkOffset);
    }
    // The node after `node`, null at the end.
    T* Next(const T* node) const {
        ASSERT(node);
        return LinkOf(node)->NextNode();
    }
    // The node before `node`, null at the start.
    T* Prev(const T* node) const {
        ASSERT(node);
        const TLink<T>* prev = LinkOf(node)->m_prevLink;
        return prev == &m_terminator ? nullptr : TLink<T>::NodeAt(prev, m_linkOffset);
    }
    bool IsEmpty() const { return !Head(); }

    // Links `node` after or before `existingNode` (null: the terminator, so LIST_LINK_AFTER puts
    // it at the head and LIST_LINK_BEFORE at the tail). A node already in a list moves.
    void Link(T* node, uint32_t linkType = LIST_LINK_BEFORE, T* existingNode = nullptr) {
        ASSERT(node != existingNode);
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        ASSERT((linkType == LIST_LINK_AFTER) || (linkType == LIST_LINK_BEFORE));
        ASSERT_MSG(!TLink<T>::TermCheck(node), "!TermCheck(ptr)");
        TLink<T>* link = LinkOf(node);
        link->Unlink();
        TLink<T>* neighbour = existingNode ? LinkOf(existingNode) : &m_terminator;
        ASSERT_MSG(m_linkOffset == neighbour->CalcLinkOffset(), "linkOffset == CalcLinkOffset()");
        if (linkType == LIST_LINK_BEFORE)
            neighbour = neighbour->m_prevLink;
        neighbour->InsertAfter(link, m_linkOffset);
    }

    // Unlinks `node` from this list (or whatever list holds it).
    void Unlink(T* node) {
        ASSERT(node);
        LinkOf(node)->Unlink();
    }

    // Unlinks every node, leaving each self-linked.
    void UnlinkAll() {
        TLink<T>* link = m_terminator.m_prevLink;
        while (link != &m_terminator) {
            TLink<T>* prev = link->m_prevLink;
            link->SelfLink();
            link = prev;
        }
        m_terminator.m_prevLink = &m_terminator;
        m_terminator.m_nextNode = TLink<T>::TermMark(&m_terminator, m_linkOffset);
    }

    // Moves the nodes strictly between `afterNode` and `beforeNode` of `source` (null stands for
    // its terminator, so null and null move all of it) after or before `existingNode` of this list
    // (null: this list's terminator) in one splice, keeping their order. An empty range does nothing.
    void Link(TList* source, T* afterNode, T* beforeNode, uint32_t linkType, T* existingNode) {
        ASSERT(m_linkOffset != LINK_OFFSET_UNINIT);
        ASSERT_MSG(m_linkOffset == source->m_linkOffset, "m_linkOffset == list->m_linkOffset");
        TLink<T>* sourceTerminator = &source->m_terminator;
        ASSERT(sourceTerminator != &m_terminator);
        TLink<T>* afterLink = afterNode ? LinkOf(afterNode) : sourceTerminator;
        TLink<T>* beforeLink = beforeNode ? LinkOf(beforeNode) : sourceTerminator;
        TLink<T>* firstLink = afterLink->NextLink(m_linkOffset);
        if (firstLink == beforeLink)
            return;
        T* firstNode = afterLink->NextNode();
        ASSERT(firstNode);
        TLink<T>* lastLink = beforeLink->m_prevLink;
        T* lastNextNode = lastLink == sourceTerminator ? nullptr : TLink<T>::NodeAt(lastLink, m_linkOffset);
        ASSERT(lastNextNode);

        TLink<T>* destLink = existingNode ? LinkOf(existingNode) : &m_terminator;
        switch (linkType) {
        case LIST_LINK_AFTER: break;
        case LIST_LINK_BEFORE: destLink = destLink->m_prevLink; break;
        default: ASSERT_NO_SWITCH_CASE(linkType);
        }

        // Cut the range out of the source...
        afterLink->m_nextNode = lastLink->m_nextNode;
        beforeLink->m_prevLink = afterLink;
        // ...and close it into this list after destLink.
        TLink<T>* destNext = destLink->NextLink(m_linkOffset);
        firstLink->m_prevLink = destLink;
        lastLink->m_nextNode = destLink->m_nextNode;
        destLink->m_nextNode = firstNode;
        destNext->m_prevLink = lastLink;
    }

private:
    TLink<T>* LinkOf(const T* node) const {
        return reinterpret_cast<TLink<T>*>(reinterpret_cast<uintptr_t>(node) + uintptr_t(intptr_t(m_linkOffset)));
    }

    int32_t m_linkOffset = LINK_OFFSET_UNINIT;
    TLink<T> m_terminator;
};
