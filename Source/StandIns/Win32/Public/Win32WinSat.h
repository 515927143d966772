// Win32 stand-in: the system assessment's query of the latest assessment. This system has no
// such assessment: creating the query class answers REGDB_E_CLASSNOTREG (Win32ComObjects.h),
// as Windows does where it is not installed.
#pragma once

#include "Win32ComObjects.h"

enum WINSAT_ASSESSMENT_STATE {
    WINSAT_ASSESSMENT_STATE_UNKNOWN = 0,
    WINSAT_ASSESSMENT_STATE_VALID = 1,
    WINSAT_ASSESSMENT_STATE_INCOHERENT_WITH_HARDWARE = 2,
    WINSAT_ASSESSMENT_STATE_NOT_AVAILABLE = 3,
    WINSAT_ASSESSMENT_STATE_INVALID = 4,
};

enum WINSAT_ASSESSMENT_TYPE {
    WINSAT_ASSESSMENT_MEMORY = 0,
    WINSAT_ASSESSMENT_CPU = 1,
    WINSAT_ASSESSMENT_DISK = 2,
    WINSAT_ASSESSMENT_D3D = 3,
    WINSAT_ASSESSMENT_GRAPHICS = 4,
};

struct IProvideWinSATAssessmentInfo : IUnknown {
    virtual HRESULT get_Score(float* Score) = 0;

protected:
    ~IProvideWinSATAssessmentInfo() = default;
};

struct IProvideWinSATResultsInfo : IUnknown {
    virtual HRESULT GetAssessmentInfo(WINSAT_ASSESSMENT_TYPE Assessment, IProvideWinSATAssessmentInfo** Info) = 0;
    virtual HRESULT get_AssessmentState(WINSAT_ASSESSMENT_STATE* State) = 0;

protected:
    ~IProvideWinSATResultsInfo() = default;
};

struct IQueryRecentWinSATAssessment : IUnknown {
    virtual HRESULT get_Info(IProvideWinSATResultsInfo** Info) = 0;

protected:
    ~IQueryRecentWinSATAssessment() = default;
};

extern const CLSID CLSID_CQueryWinSAT;
extern const IID IID_IQueryRecentWinSATAssessment;
