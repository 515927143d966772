/*
 * Hands out break iterators whose ICU objects are owned by one process-wide pool, so ending ICU
 * can destroy them all while callers still hold wrappers. Lend clones the default culture's
 * template iterator and stores the clone in the pool's map under its own address. It gives the
 * caller an FIcuBreakIterator that holds only a weak pointer, and every call pins that pointer and
 * answers -1 once the pool has let go. Text is copied into an FIcuStringCharacterIterator that the
 * ICU iterator adopts, so the caller's string may die after SetText. With no template or no pool,
 * Lend returns FNullBreakIterator, so Create must run before Lend can lend a real iterator.
 */
#include "Internationalization/BreakIterator.h"

#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "IcuBreakIteratorPool.h"
#include "IcuCulture.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchriter.h>

namespace IcuBreakIteratorDetail {

using FIcuBreakIteratorRef = TSharedRef<icu::BreakIterator>;

// The only owner of every lent ICU iterator, keyed by its address.
struct FPool {
    // Serialises the Add in Lend with the Remove in each wrapper's destructor.
    FCriticalSection Lock;
    // Holds the only strong reference to each lent iterator; dropping an entry, or the whole pool,
    // expires the matching wrapper's weak pointer.
    TMap<const void*, FIcuBreakIteratorRef> Iterators;
};
// Null before Create and after Destroy; Lend and the wrapper destructor both test it before
// touching the pool.
FPool* GPool = nullptr;

// A character iterator over its own copy of the text. ICU's break iterator takes ownership and
// deletes it through ICU's operator delete, which allocates from the engine's allocator like
// its operator new.
class FIcuStringCharacterIterator final : public icu::UCharCharacterIterator {
public:
    // The base starts over no text, because the member string does not exist yet; once the string
    // is moved in, the base is pointed at the member's buffer.
    explicit FIcuStringCharacterIterator(FString&& InString) : icu::UCharCharacterIterator(nullptr, 0), String(std::move(InString)) {
        PointToString();
    }
    FIcuStringCharacterIterator(const FIcuStringCharacterIterator& Other)
        : icu::UCharCharacterIterator(Other), String(Other.String) {
        // The base copy still points at Other's buffer, so the position is saved, the base is
        // re-aimed at this object's own string (which resets the index) and the position is put
        // back.
        const int32 Position = Other.getIndex();
        PointToString();
        setIndex(Position);
    }

    // ICU clones the character iterator when the break iterator is cloned; returning this subclass
    // keeps each copy owning its own text.
    FIcuStringCharacterIterator* clone() const override { return new FIcuStringCharacterIterator(*this); }
    UClassID getDynamicClassID() const override { return getStaticClassID(); }
    // The address of a function-local static byte gives this type a class ID that no other type
    // shares, as ICU's class-ID scheme expects.
    static UClassID getStaticClassID() {
        static char ClassId = 0;
        return &ClassId;
    }

private:
    // An empty string is given as a literal rather than the FString's buffer; the length always
    // comes from the FString.
    void PointToString() { setText(String.IsEmpty() ? u"" : *String, String.Len()); }

    FString String;
};

class FIcuBreakIterator final : public FBreakIterator {
public:
    // Keeps only a weak pointer, so the pool alone decides how long the ICU object lives.
    explicit FIcuBreakIterator(const FIcuBreakIteratorRef& Iterator) : WeakIterator(Iterator) {}
    ~FIcuBreakIterator() override {
        // Removing the entry drops the pool's reference; the pinned local outlives the lock's
        // block, so the ICU object is deleted after the lock is released.
        if (const TSharedPtr<icu::BreakIterator> Iterator = WeakIterator.Pin(); Iterator.IsValid() && GPool) {
            FScopeLock ScopeLock(&GPool->Lock);
            GPool->Iterators.Remove(Iterator.Get());
        }
        WeakIterator.Reset();
    }

    // A null Text gives an empty copy, which is still adopted so that the earlier text is dropped.
    void SetText(const TCHAR* Text, int32 Length) override {
        FString Copy;
        Copy.Reserve(Length);
        if (Text) Copy.Append(Text);
        Adopt(std::move(Copy));
    }
    // Each overload adopts its own copy, so later changes to the caller's string never reach the
    // iterator.
    void SetText(const FString& Text) override { Adopt(FString(Text)); }
    void SetText(const FText& Text) override { Adopt(FString(Text.ToString())); }
    void ClearText() override {
        // An iterator of its own over nothing: ICU's string form of setText would keep a
        // reference to a string that dies with this call.
        Adopt(FString());
    }

    // A boundary after the pool was destroyed (ICU ended) does not exist.
    int32 Current() override { return Call([](icu::BreakIterator& It) { return It.current(); }); }
    int32 First() override { return Call([](icu::BreakIterator& It) { return It.first(); }); }
    int32 Last() override { return Call([](icu::BreakIterator& It) { return It.last(); }); }
    int32 Previous() override { return Call([](icu::BreakIterator& It) { return It.previous(); }); }
    int32 Next() override { return Call([](icu::BreakIterator& It) { return It.next(); }); }
    // Positions are indices into the adopted copy in 16-bit units.
    int32 Preceding(int32 Position) override {
        return Call([Position](icu::BreakIterator& It) { return It.preceding(Position); });
    }
    int32 Following(int32 Position) override {
        return Call([Position](icu::BreakIterator& It) { return It.following(Position); });
    }

private:
    // Pins the weak pointer for one ICU call, so the object stays alive until Function returns;
    // both an expired pool entry and ICU's DONE come back as -1, giving callers a single end
    // marker.
    template <typename FunctionType>
    int32 Call(FunctionType&& Function) {
        const TSharedPtr<icu::BreakIterator> Iterator = WeakIterator.Pin();
        if (!Iterator.IsValid()) return -1;
        const int32 Result = Function(*Iterator);
        return Result == icu::BreakIterator::DONE ? -1 : Result;
    }
    // After the pool has let go, the text is dropped and nothing is adopted. adoptText hands the
    // new character iterator to ICU, which deletes it on the next adopt or with itself; first()
    // then puts the position at 0.
    void Adopt(FString&& Text) {
        if (const TSharedPtr<icu::BreakIterator> Iterator = WeakIterator.Pin()) {
            Iterator->adoptText(new FIcuStringCharacterIterator(std::move(Text)));
            Iterator->first();
        }
    }

    TWeakPtr<icu::BreakIterator> WeakIterator;
};

// Text with no iterator behind it (no culture could give one): every position is -1.
class FNullBreakIterator final : public FBreakIterator {
public:
    void SetText(const TCHAR*, int32) override {}
    void SetText(const FString&) override {}
    void SetText(const FText&) override {}
    void ClearText() override {}
    int32 Current() override { return -1; }
    int32 First() override { return -1; }
    int32 Last() override { return -1; }
    int32 Previous() override { return -1; }
    int32 Next() override { return -1; }
    int32 Preceding(int32) override { return -1; }
    int32 Following(int32) override { return -1; }
};

// Break iterators follow the locale the process started with, not the current culture.
TSharedRef<FBreakIterator> Lend(EBreakIteratorKind::Type Kind) {
    // With no internationalization object or no default culture, Template stays null and a null
    // iterator is lent.
    FInternationalization* Internationalization = FInternationalization::Get();
    const FCulturePtr Culture = Internationalization ? Internationalization->GetDefaultCulture() : FCulturePtr();
    const FIcuCulture::FBreakIteratorPtr Template = Culture.IsValid() ? Culture->GetIcuCulture().GetBreakIterator(Kind) : nullptr;
    // Each caller gets its own clone, because a break iterator carries text and position while the
    // template is shared by the culture.
    icu::BreakIterator* Clone = Template.IsValid() ? Template->clone() : nullptr;
    // Without a pool there is nowhere to keep the clone, so it is freed (delete on null does
    // nothing) and a null iterator is lent.
    if (!Clone || !GPool) {
        delete Clone;
        return TSharedRef<FBreakIterator>(new FNullBreakIterator());
    }
    // Once this local goes out of scope at return, the pool's copy is the only strong reference
    // left.
    const FIcuBreakIteratorRef Iterator(Clone);
    {
        FScopeLock ScopeLock(&GPool->Lock);
        GPool->Iterators.Add(Clone, Iterator);
    }
    return TSharedRef<FBreakIterator>(new FIcuBreakIterator(Iterator));
}

} // namespace IcuBreakIteratorDetail

using namespace IcuBreakIteratorDetail;

void IcuBreakIteratorPool::Create() {
    // Repeated calls keep the existing pool and its iterators.
    if (!GPool) GPool = new FPool();
}

void IcuBreakIteratorPool::Destroy() {
    // Frees every pooled ICU iterator; wrappers still held by callers find their weak pointers
    // expired and answer -1 from then on.
    delete GPool;
    GPool = nullptr;
}

// Character, line and word kinds are lent this way; none of these creators lends Sentence or
// Title.
TSharedRef<FBreakIterator> FBreakIterator::CreateCharacterBreakIterator() {
    return Lend(EBreakIteratorKind::Character);
}

TSharedRef<FBreakIterator> FBreakIterator::CreateLineBreakIterator() {
    return Lend(EBreakIteratorKind::Line);
}

TSharedRef<FBreakIterator> FBreakIterator::CreateWordBreakIterator() {
    return Lend(EBreakIteratorKind::Word);
}
