// What a load-error report tells about the moment of the failure: the import being created, the
// object whose body referred to it and, when the reading archive knows it, the property.
#include "PackageWriterTestHelper.h"

#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyTag.h"

class ULoadErrorReferrer : public UObject {
    DECLARE_OBJECT_CLASS(ULoadErrorReferrer, UObject)
    int32 Slot = 0;
};

IMPLEMENT_OBJECT_CLASS(ULoadErrorReferrer, u"/Script/LinkerTest", CLF_None) {
    Builder.Property(u"Slot", &ULoadErrorReferrer::Slot, CPF_Edit);
}

using namespace PackageWriterTest;

class LinkerLoadErrorContext : public LinkerTestBase {
protected:
    // A loaded package whose import 1 ("Missing.Thing") cannot be found, and an object whose body
    // refers to it.
    void SetUp() override {
        LinkerTestBase::SetUp();
        FTestPackage P;
        const int32 Missing = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Game/LoadErrorMissing");
        P.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", Missing, u"Thing");
        AddThingClassImports(P);
        Holder = Load(u"/Game/LoadErrorHolder", P.Build());
        Referrer = ObjectTest::NewTestObject(ULoadErrorReferrer::StaticClass(), nullptr, u"LoadErrorReferrer");
        Owned.Add(Referrer);
    }

    // Reports one failure while that import is being created for the referrer's body, read
    // through Ar; answers the lines that reached the log.
    TArray<FString> ReportDuringImport(FArchive* Ar, uint32 LoadFlags) {
        Sink().Lines.Empty();
        FLinkerLoadThreadContext& Loading = FLinkerLoadThreadContext::Get();
        FObjectThreadContext& Objects = FObjectThreadContext::Get();
        Loading.ImportLinker = Holder;
        Loading.ImportIndex = 1;
        UObject* const PreviousSerialized = Objects.SerializedObject;
        Objects.SerializedObject = Referrer;
        FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
        ReportLoadError(Ar, u"LoadErrorHolder.uasset", FText::FromString(FString(u"Full")),
                        FText::FromString(FString(u"Short")), nullptr, LoadFlags);
        Objects.SerializedObject = PreviousSerialized;
        Loading.ImportLinker = nullptr;
        Loading.ImportIndex = -1;
        return Sink().Lines;
    }

    FLinkerLoad* Holder = nullptr;
    UObject* Referrer = nullptr;
};

TEST_F(LinkerLoadErrorContext, ContextNamesThePropertyTheArchiveIsReading) {
    UProperty* Slot = ULoadErrorReferrer::StaticClass()->FindPropertyNamed(FName(u"Slot"));
    ASSERT_NE(Slot, nullptr);
    struct FCase {
        bool bArchive;
        bool bProperty;
        uint32 LoadFlags;
        bool bContext;
        bool bPropertyShown;
    };
    const FCase Cases[] = {
        {true, true, 0, true, true},
        {true, false, 0, true, false},
        {false, false, 0, true, false},
        {true, true, LoadFlag_NoWarn, false, false},
    };
    ASSERT_NE(Holder, nullptr);
    const FString PropertyPart = FString(u"Property ") + Slot->GetPathString();
    for (const FCase& Case : Cases) {
        FArchive Reader;
        if (Case.bProperty) Reader.SetSerializedProperty(Slot);
        const TArray<FString> Lines = ReportDuringImport(Case.bArchive ? &Reader : nullptr, Case.LoadFlags);
        bool bContext = false, bProperty = false, bFailure = false;
        for (const FString& Line : Lines) {
            bContext |= Line.Contains(u"Failed to load /Game/LoadErrorMissing.Thing Referenced by");
            bProperty |= Line.Contains(*PropertyPart);
            bFailure |= Line.Contains(u"Failed to load 'LoadErrorHolder.uasset': Full");
        }
        EXPECT_EQ(bContext, Case.bContext) << Case.bArchive << Case.bProperty << Case.LoadFlags;
        EXPECT_EQ(bProperty, Case.bPropertyShown) << Case.bArchive << Case.bProperty << Case.LoadFlags;
        EXPECT_TRUE(bFailure);
    }
}
