/*
 * Thin wrappers that pass the thread id and each thread-local slot operation straight to the
 * matching Win32 call, returning results and failure values unchanged.
 */
#include "Windows/WindowsPlatformTLS.h"

#include "Win32Threads.h"

uint32 FWindowsPlatformTLS::GetCurrentThreadId() { return ::GetCurrentThreadId(); }
uint32 FWindowsPlatformTLS::AllocTlsSlot() { return ::TlsAlloc(); }
void FWindowsPlatformTLS::FreeTlsSlot(uint32 SlotIndex) { ::TlsFree(SlotIndex); }
void FWindowsPlatformTLS::SetTlsValue(uint32 SlotIndex, void* Value) { ::TlsSetValue(SlotIndex, Value); }
void* FWindowsPlatformTLS::GetTlsValue(uint32 SlotIndex) { return ::TlsGetValue(SlotIndex); }
