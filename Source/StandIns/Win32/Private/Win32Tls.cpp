// Thread-local storage slots over pthread keys. Keys are small integers like Windows TLS
// indices, a new key reads null on every thread, and a deleted key's old values are never seen
// again through a key made later (pthreads keeps a sequence number per key).
#include "Win32Threads.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(DWORD), "TLS keys must fit a DWORD index");

DWORD TlsAlloc() {
    pthread_key_t Key;
    if (pthread_key_create(&Key, nullptr) != 0) return TLS_OUT_OF_INDEXES;
    return DWORD(Key);
}

BOOL TlsFree(DWORD TlsIndex) { return pthread_key_delete(pthread_key_t(TlsIndex)) == 0 ? TRUE : FALSE; }

LPVOID TlsGetValue(DWORD TlsIndex) { return pthread_getspecific(pthread_key_t(TlsIndex)); }

BOOL TlsSetValue(DWORD TlsIndex, LPVOID TlsValue) {
    return pthread_setspecific(pthread_key_t(TlsIndex), TlsValue) == 0 ? TRUE : FALSE;
}
