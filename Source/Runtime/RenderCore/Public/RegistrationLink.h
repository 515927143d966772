// TRegistrationLink: the link by which statically constructed objects (shader types, vertex
// factory types, uniform buffer declarations) join a global list while being constructed and
// leave it when destroyed. The list is newest first; each link knows the pointer that points at
// it, so leaving needs no walk. List heads are constant-initialised null pointers, so the order
// in which files run their initialisers does not matter. Joining and leaving are single-threaded
// (start-up, exit, or a test's own thread).
#pragma once

template <typename T>
class TRegistrationLink {
public:
    explicit TRegistrationLink(T* InOwner) : Owner(InOwner) {}
    ~TRegistrationLink() { Unlink(); }
    TRegistrationLink(const TRegistrationLink&) = delete;
    TRegistrationLink& operator=(const TRegistrationLink&) = delete;

    void LinkHead(TRegistrationLink*& Head) {
        Next = Head;
        if (Next) Next->PrevLink = &Next;
        PrevLink = &Head;
        Head = this;
    }
    // Leaves the list; does nothing when not linked.
    void Unlink() {
        if (!PrevLink) return;
        *PrevLink = Next;
        if (Next) Next->PrevLink = PrevLink;
        Next = nullptr;
        PrevLink = nullptr;
    }
    // The owner of the next link, or null at the end.
    T* GetNextOwner() const { return Next ? Next->Owner : nullptr; }
    static T* GetOwner(const TRegistrationLink* Link) { return Link ? Link->Owner : nullptr; }

private:
    T* Owner;
    TRegistrationLink* Next = nullptr;
    TRegistrationLink** PrevLink = nullptr;
};
