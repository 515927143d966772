#include "Win32GameExplorer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ComObjectTests {

// A factory whose objects are itself; counts what it made.
class FCountingFactory : public IClassFactory {
public:
    // Returns itself for IClassFactory or IUnknown and adds a reference on success. Any other id
    // gets null and E_NOINTERFACE.
    HRESULT QueryInterface(REFIID Iid, void** Object) override {
        *Object = IsEqualGUID(Iid, IID_IClassFactory) || IsEqualGUID(Iid, IID_IUnknown) ? this : nullptr;
        if (*Object) ++References;
        return *Object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++References; }
    ULONG Release() override { return --References; }
    HRESULT CreateInstance(IUnknown*, REFIID Iid, void** Object) override {
        ++Made;
        return QueryInterface(Iid, Object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    // Starts at 1 for the test's own stack object.
    int References = 1;
    int Made = 0;
};

// These classes have no server, so creation fails and the sentinel 1 is overwritten with null.
TEST(ComObjectTest, ClassesNobodyServesAreNotRegistered) {
    const CLSID* Classes[] = {&CLSID_GameExplorer, &CLSID_ShellLink, &CLSID_InternetShortcut};
    for (const CLSID* Class : Classes) {
        void* Object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*Class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(Object, nullptr);
    }
}

TEST(ComObjectTest, RegisteredFactoryServesItsClassUntilRevoked) {
    const CLSID Class = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    FCountingFactory Factory;
    DWORD Cookie = 0;
    // References go from 1 to 2 here. Made reaches 2 because the failing IPersistFile request
    // still reached CreateInstance.
    ASSERT_EQ(CoRegisterClassObject(Class, &Factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &Cookie), S_OK);
    EXPECT_EQ(Factory.References, 2);

    void* Object = nullptr;
    EXPECT_EQ(CoCreateInstance(Class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), S_OK);
    EXPECT_EQ(Object, static_cast<IUnknown*>(&Factory));
    static_cast<IUnknown*>(Object)->Release();
    EXPECT_EQ(CoCreateInstance(Class, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, &Object), E_NOINTERFACE);
    EXPECT_EQ(Object, nullptr);
    EXPECT_EQ(Factory.Made, 2);
    EXPECT_EQ(CoCreateInstance(Class, &Factory, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), CLASS_E_NOAGGREGATION);

    EXPECT_EQ(CoRevokeClassObject(Cookie), S_OK);
    EXPECT_EQ(Factory.References, 1);
    EXPECT_EQ(CoRevokeClassObject(Cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(CoCreateInstance(Class, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &Object), REGDB_E_CLASSNOTREG);
}

// A GUID's text is 38 characters, plus a terminator is 39 units, so a 38-unit buffer returns 0. A
// BSTR stores its byte count in the 4 bytes before the text: "Game.exe" is 8 units, or 16 bytes.
TEST(ComObjectTest, GuidTextsAndAutomationStrings) {
    const GUID Guid = {0x0A1B2C3D, 0x4E5F, 0x0607, {0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67}};
    char16_t Text[39];
    ASSERT_EQ(StringFromGUID2(Guid, Text, 39), 39);
    EXPECT_EQ(std::u16string(Text), u"{0A1B2C3D-4E5F-0607-89AB-CDEF01234567}");
    EXPECT_EQ(StringFromGUID2(Guid, Text, 38), 0);

    BSTR String = SysAllocString(u"Game.exe");
    ASSERT_NE(String, nullptr);
    std::uint32_t ByteCount = 0;
    std::memcpy(&ByteCount, reinterpret_cast<char*>(String) - 4, 4);
    EXPECT_EQ(ByteCount, 16u);
    EXPECT_EQ(std::u16string(String), u"Game.exe");
    SysFreeString(String);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

} // namespace ComObjectTests
