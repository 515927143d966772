// FBreakIterator: boundaries of characters, words or lines in a text, following the rules of the
// culture the process started with. Each iterator works on its own copy of the text, so the
// caller may change or free its string after SetText. An iterator and its handles are used by
// one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

class FString;
class FText;

class FBreakIterator {
public:
    virtual ~FBreakIterator() = default;

    // The text runs up to its terminating zero; Length only reserves room in the copy.
    virtual void SetText(const TCHAR* Text, int32 Length) = 0;
    virtual void SetText(const FString& Text) = 0;
    // The display string, rebuilt first when out of date.
    virtual void SetText(const FText& Text) = 0;
    virtual void ClearText() = 0;

    // Each returns a boundary offset in 16-bit units from the start of the text, or -1 when
    // there is no such boundary.
    virtual int32 Current() = 0;
    virtual int32 First() = 0;
    virtual int32 Last() = 0;
    virtual int32 Previous() = 0;
    virtual int32 Next() = 0;
    virtual int32 Preceding(int32 Position) = 0;
    virtual int32 Following(int32 Position) = 0;

    // New iterators without text (an empty text's positions).
    static TSharedRef<FBreakIterator> CreateCharacterBreakIterator();
    static TSharedRef<FBreakIterator> CreateLineBreakIterator();
    static TSharedRef<FBreakIterator> CreateWordBreakIterator();
};
