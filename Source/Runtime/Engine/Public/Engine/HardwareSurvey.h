// The hardware survey report: at most once every 30 days the engine turns the platform's survey
// record into three analytics events with coarse values (memory, video memory and screen sizes as
// ranges). The engine object drives it (UEngine::StartHardwareSurvey, PollHardwareSurvey); this
// header holds the bucket rules, the stored date's rule and the analytics seam. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"

struct FHardwareSurveyRecord;

struct FAnalyticsEventAttribute {
    FString AttrName;
    FString AttrValue;
};

// Where analytics events go; how they are transmitted is the provider's business.
class IAnalyticsProvider {
public:
    virtual ~IAnalyticsProvider() = default;
    virtual void RecordEvent(const FString& EventName, const TArray<FAnalyticsEventAttribute>& Attributes) = 0;
};

// The engine's analytics session: running only between Initialize and Shutdown, and only useful
// with a provider. The provider is not owned and must outlive the session.
class FEngineAnalytics {
public:
    static void Initialize(IAnalyticsProvider* InProvider);
    static void Shutdown();
    // Running with a provider.
    static bool IsAvailable();
    // Null unless IsAvailable.
    static IAnalyticsProvider* GetProvider();
};

namespace HardwareSurvey {
// Where the date of the last report is kept (platform stored values).
inline constexpr const TCHAR* StoreId = u"Cinder Games";
inline constexpr const TCHAR* StoreSection = u"Vortan Engine/Hardware Survey";
inline constexpr const TCHAR* StoreKey = u"HardwareSurveyDateTime";

// "<2GB", "2GB-4GB", ... ">36GB" for a memory size in megabytes.
FString MemoryBucket(uint32 MemoryMB);
// "<256MB" ... ">8GB" for a video memory size in megabytes.
FString VideoMemoryBucket(int32 MemoryMB);
// The common display size closest in shape and width to Width x Height ("1920x1080", ...).
FString ResolutionBucket(uint32 Width, uint32 Height);
// Whether a survey is due at Now given the stored date text: due when the text is not a date or
// is more than 30 days old.
bool IsDueAt(const FString& StoredDate, const FDateTime& Now);
// The three events of a report, in the order they are sent: "Hardware.WEI.1", "HardwareStats.1",
// "HardwareStatErrors.1".
struct FEvent {
    FString Name;
    TArray<FAnalyticsEventAttribute> Attributes;
};
TArray<FEvent> BuildReport(const FHardwareSurveyRecord& Record);
} // namespace HardwareSurvey
