// Win32 stand-in: the network adapters, over getifaddrs.
#pragma once

#include "Win32StandIn.h"

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// The adapters of this machine except loopback ones, in the kernel's order, linked through
// Next inside the caller's buffer. Name and description are the interface's name; the address
// is its hardware address (AddressLength 0 when it has none). ERROR_BUFFER_OVERFLOW with the size
// needed in *Size when the buffer is too small, ERROR_NO_DATA when there is no adapter.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo, ULONG* Size);
