#include "UObject/Linker.h"

#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "UObject/LinkerLoad.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Object.h"
#include "UObject/Property.h"
#include "UObject/PropertyTag.h"

namespace LinkerLoadErrorsDetail {

// A path shown as text (an asset or object path).
class FLinkerAssetNameToken : public FMessageToken {
public:
    static TSharedRef<FMessageToken> Create(const FString& Path, const FText& Display) {
        return TSharedRef<FMessageToken>(new FLinkerAssetNameToken(Path, Display));
    }
    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Text; }

private:
    FLinkerAssetNameToken(const FString& Path, const FText& Display) {
        CachedText = Display.IsEmpty() ? FText::FromString(Path) : Display;
    }
};

// A live object shown by its name.
class FLinkerObjectToken : public FMessageToken {
public:
    static TSharedRef<FMessageToken> Create(const UObject* Object, const FText& Display) {
        return TSharedRef<FMessageToken>(new FLinkerObjectToken(Object, Display));
    }
    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Object; }

private:
    FLinkerObjectToken(const UObject* Object, const FText& Display) {
        if (!Display.IsEmpty()) {
            CachedText = Display;
        } else {
            CachedText = FText::FromString(Object ? Object->GetPathString() : FString(u"None"));
        }
    }
};

const FName& LoadErrorsLogName() {
    static const FName Name(u"LoadErrors");
    return Name;
}

FText LinkerText(const TCHAR* Key, const TCHAR* Source) { return FText::CreateLocalizedLiteral(Source, u"Linker", Key); }

// The context of a failure: which import of which package was being created, and which object
// referred to it. Nothing unless both are known on this thread.
void AddFailedLoadDetails(FArchive* Ar, FMessageLog& Log) {
    FLinkerLoadThreadContext& Context = FLinkerLoadThreadContext::Get();
    UObject* SerializedObject = FObjectThreadContext::Get().SerializedObject;
    if (!SerializedObject || !Context.ImportLinker || Context.ImportIndex < 0 ||
        Context.ImportIndex >= Context.ImportLinker->ImportMap.Num()) {
        return;
    }
    TSharedRef<FMessageLogEntry> Entry = Log.Info();
    Entry->AddToken(FMessageTextToken::Create(LinkerText(u"FailedLoad_Message", u"Failed to load")));
    Entry->AddToken(FLinkerAssetNameToken::Create(Context.ImportLinker->GetImportPathName(Context.ImportIndex), FText()));
    Entry->AddToken(FMessageTextToken::Create(LinkerText(u"FailedLoad_Referenced", u"Referenced by")));
    Entry->AddToken(FLinkerObjectToken::Create(SerializedObject, FText()));
    // The property whose value held the reference, when the reading archive knows it.
    if (Ar != nullptr) {
        if (const UProperty* Property = Ar->GetSerializedProperty()) {
            Entry->AddToken(FMessageTextToken::Create(LinkerText(u"FailedLoad_Property", u"Property")));
            Entry->AddToken(FLinkerAssetNameToken::Create(Property->GetPathString(), FText()));
        }
    }
}

} // namespace LinkerLoadErrorsDetail

void ReportLoadError(FArchive* Ar, const TCHAR* InFilename, const FText& FullText, const FText& ShortText,
                     UObject* InOuter, uint32 LoadFlags) {
    using namespace LinkerLoadErrorsDetail;
    (void)ShortText;
    // Shown only when asked for; with load warnings treated as errors it is shown as an error.
    // A report that is not shown leaves nothing in the log, its context included.
    const TCHAR* CommandLine = FCommandLine::IsInitialized() ? FCommandLine::Get() : u"";
    const bool bAsError = FParseHelpers::HasParam(CommandLine, u"TREATLOADWARNINGSASERRORS");
    const bool bShown = bAsError || FParseHelpers::HasParam(CommandLine, u"SavePackagesThatHaveFailedLoads");
    if (!bShown) return;

    FMessageLog LoadErrors(LoadErrorsLogName());
    if (!(LoadFlags & LoadFlag_NoWarn)) AddFailedLoadDetails(Ar, LoadErrors);

    FString FileName;
    if (InFilename) {
        FileName = InFilename;
    } else if (InOuter) {
        FileName = InOuter->GetFName().ToString();
    } else {
        FileName = u"NULL";
    }
    FTextNamedArgs Args;
    Args.Add(FString(u"FileName"), FTextArgValue(FText::FromString(FileName)));
    Args.Add(FString(u"ErrorMessage"), FTextArgValue(FullText));
    const FText Message = FText::Format(LinkerText(u"FailedLoad", u"Failed to load '{FileName}': {ErrorMessage}"), Args);
    if (bAsError) {
        LoadErrors.Error(Message);
    } else {
        LoadErrors.Warning(Message);
    }
}
