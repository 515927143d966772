// The process-wide pool that owns every ICU break iterator lent to an FBreakIterator. Created
// when ICU starts and destroyed when it ends (destroying the iterators still lent out).
#pragma once

namespace IcuBreakIteratorPool {
void Create();
void Destroy();
} // namespace IcuBreakIteratorPool
