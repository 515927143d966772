// Class factories of this process, the classes this layer serves, automation texts and GUID texts.
#include "Win32ComObjects.h"

#include "Win32ComClasses.h"
#include "Win32ImmState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace Win32StandIn {
namespace {

// A factory handed to CoRegisterClassObject, kept with the reference its QueryInterface returned
// until CoRevokeClassObject releases it; Cookie is the value written back to the caller.
struct FRegisteredFactory {
    DWORD Cookie;
    CLSID Class;
    IClassFactory* Factory;
};

struct FBuiltIn {
    CLSID Class;
    FBuiltInClassCreator Creator;
};

// One mutex guards both lists and the cookie counter. Cookies start at 1 and rise by one per
// registration, so the first registration gets 1 and the second 2.
struct FClassTable {
    std::mutex Mutex;
    std::vector<FRegisteredFactory> Registered;
    std::vector<FBuiltIn> BuiltIn;
    DWORD NextCookie = 1;
};

// Made on first use: built-in classes register while statics are constructed.
FClassTable& ClassTable() {
    // Allocated on the heap and never deleted, so the table stays usable while other statics are
    // being destroyed.
    static FClassTable* Table = new FClassTable();
    return *Table;
}

} // namespace

// Appends without checking for duplicates; CoCreateInstance keeps the first built-in entry that
// matches a class.
FBuiltInComClass::FBuiltInComClass(const CLSID& Class, FBuiltInClassCreator Creator) {
    FClassTable& Table = ClassTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    Table.BuiltIn.push_back({Class, Creator});
}

} // namespace Win32StandIn

using namespace Win32StandIn;

HRESULT CoCreateInstance(REFCLSID Class, IUnknown* Outer, DWORD, REFIID Iid, LPVOID* Object) {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    // Aggregation is refused, with *Object already null.
    if (Outer) return CLASS_E_NOAGGREGATION;
    IClassFactory* Factory = nullptr;
    FBuiltInClassCreator Creator = nullptr;
    {
        FClassTable& Table = ClassTable();
        std::lock_guard<std::mutex> Lock(Table.Mutex);
        // The latest registration of a class wins, as it does on Windows.
        for (auto It = Table.Registered.rbegin(); It != Table.Registered.rend() && !Factory; ++It) {
            if (IsEqualGUID(It->Class, Class)) Factory = It->Factory;
        }
        // The factory is used outside the lock: it may create objects that create objects.
        if (Factory) Factory->AddRef();
        // Built-ins are consulted only when no registered factory matched, and only the first
        // matching built-in is kept.
        for (const FBuiltIn& BuiltIn : Table.BuiltIn) {
            if (!Factory && !Creator && IsEqualGUID(BuiltIn.Class, Class)) Creator = BuiltIn.Creator;
        }
    }
    if (Factory) {
        const HRESULT Result = Factory->CreateInstance(nullptr, Iid, Object);
        Factory->Release();
        // Nulls the out pointer on failure, so callers never see whatever the factory left there.
        if (FAILED(Result)) *Object = nullptr;
        return Result;
    }
    // The text services are the stand-in's own objects, present like a system's.
    return Creator ? Creator(Iid, Object) : Win32StandIn::CreateTextServicesObject(Class, Iid, Object);
}

HRESULT CoRegisterClassObject(REFCLSID Class, IUnknown* Unknown, DWORD, DWORD, LPDWORD Register) {
    if (!Unknown || !Register) return E_INVALIDARG;
    void* Factory = nullptr;
    // The reference from QueryInterface becomes the table's own and is released only by
    // CoRevokeClassObject.
    if (FAILED(Unknown->QueryInterface(IID_IClassFactory, &Factory)) || !Factory) return E_NOINTERFACE;
    FClassTable& Table = ClassTable();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    *Register = Table.NextCookie++;
    Table.Registered.push_back({*Register, Class, static_cast<IClassFactory*>(Factory)});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD Register) {
    IClassFactory* Factory = nullptr;
    {
        FClassTable& Table = ClassTable();
        std::lock_guard<std::mutex> Lock(Table.Mutex);
        for (auto It = Table.Registered.begin(); It != Table.Registered.end(); ++It) {
            if (It->Cookie == Register) {
                Factory = It->Factory;
                // Only the first entry with this cookie is removed. Release runs after the lock is
                // dropped, so a release that calls back into these functions does not block on the
                // non-recursive mutex.
                Table.Registered.erase(It);
                break;
            }
        }
    }
    // An unknown cookie, or one already revoked, returns CO_E_OBJNOTREG.
    if (!Factory) return CO_E_OBJNOTREG;
    Factory->Release();
    return S_OK;
}

// Layout as on Windows: a 32-bit byte count, then the characters and a terminator; the text
// pointer points past the count.
BSTR SysAllocString(LPCWSTR Text) {
    if (!Text) return nullptr;
    std::size_t Length = 0;
    while (Text[Length]) ++Length;
    char* Block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + (Length + 1) * sizeof(WCHAR)));
    if (!Block) return nullptr;
    // The count leaves out the terminator. For "ab", the count is 4 and the block is 4 + 3 * 2 =
    // 10 bytes.
    const std::uint32_t ByteCount = std::uint32_t(Length * sizeof(WCHAR));
    std::memcpy(Block, &ByteCount, sizeof(ByteCount));
    BSTR Result = reinterpret_cast<BSTR>(Block + sizeof(std::uint32_t));
    std::memcpy(Result, Text, (Length + 1) * sizeof(WCHAR));
    return Result;
}

void SysFreeString(BSTR Text) {
    // Frees from the count, 4 bytes before the text; this works only for strings from
    // SysAllocString.
    if (Text) std::free(reinterpret_cast<char*>(Text) - sizeof(std::uint32_t));
}

int StringFromGUID2(REFGUID Guid, LPWSTR Text, int Max) {
    // 38 formatted characters plus the terminator. A buffer under 39 gets nothing written, and 0
    // is returned.
    constexpr int Needed = 39;
    if (!Text || Max < Needed) return 0;
    char Narrow[Needed + 1];
    std::snprintf(Narrow, sizeof(Narrow), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(Guid.Data1),
                  unsigned(Guid.Data2), unsigned(Guid.Data3), Guid.Data4[0], Guid.Data4[1], Guid.Data4[2],
                  Guid.Data4[3], Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
    // Widens each character, including the terminator at index 38, so the returned 39 counts the
    // terminator.
    for (int Index = 0; Index < Needed; ++Index) Text[Index] = WCHAR(Narrow[Index]);
    return Needed;
}
