// The crash context: an XML document describing the run (versions, build, command line, machine,
// processor, memory and the fatal error) that a crash report carries beside its dump. The
// values that do not change are captured once at start-up (CaptureStaticInfo, game thread,
// before other threads start); the document is built at crash time from them and the error
// text, so building needs no service that a crash may have broken.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class FGenericCrashContext {
public:
    FGenericCrashContext() = default;
    virtual ~FGenericCrashContext() = default;

    // Captures the values the document reports. Called once by the platform's start-up.
    static void CaptureStaticInfo();
    // "VT4CC-Windows-<32 hex digits>", made by CaptureStaticInfo and the same for the whole
    // run; empty before it.
    static const FString& GetCrashName();
    // Whether CaptureStaticInfo has run.
    static bool IsInitialized();

    // Appends the whole document (declaration, "FGenericCrashContext" with its runtime and
    // platform sections) to the text; a second call appends a second document.
    void BuildDocument();
    // Builds the document and writes it as UTF-8 without a byte-order mark, creating the
    // folders on the way. False when the file cannot be written.
    bool SaveDocument(const FString& Filename);
    // The text built so far.
    const FString& GetDocument() const { return CommonBuffer; }

    // "<Name>Value</Name>" with the value escaped for element text, then "\r\n".
    void AddProperty(const TCHAR* PropertyName, const TCHAR* PropertyValue);
    void AddProperty(const TCHAR* PropertyName, const FString& PropertyValue) { AddProperty(PropertyName, *PropertyValue); }
    // "<Name>\r\n" and "</Name>\r\n".
    void BeginSection(const TCHAR* SectionName);
    void EndSection(const TCHAR* SectionName);

protected:
    // Adds the platform's elements inside "PlatformProperties"; the generic context adds none.
    virtual void AddPlatformProperties() {}

    FString CommonBuffer;
};
