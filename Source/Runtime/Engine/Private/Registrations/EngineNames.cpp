// Every name constant of the engine, built from the rows of EngineNameList.h: wide rows from
// their wide text, 8-bit rows from their 8-bit text.
#include "Registrations/EngineNames.h"

namespace EngineNames {
#define FW_ENGINE_NAME_TEXT_Wide(Text) TEXT(Text)
#define FW_ENGINE_NAME_TEXT_Ansi(Text) Text
#define FW_DEFINE_ENGINE_NAME(Name, Group, Copies, Form) const FName Name(FW_ENGINE_NAME_TEXT_##Form(#Name));
FW_ENGINE_NAMES(FW_DEFINE_ENGINE_NAME)
#undef FW_DEFINE_ENGINE_NAME
#undef FW_ENGINE_NAME_TEXT_Ansi
#undef FW_ENGINE_NAME_TEXT_Wide
} // namespace EngineNames

namespace EngineNamesDetail {

#define FW_ENGINE_NAME_ROW(Name, Group, Copies, Form) \
    {&EngineNames::Name, TEXT(#Name), EEngineNameGroup::Group, Copies, #Form[0] == 'A'},
const FEngineNameRow GRows[] = {FW_ENGINE_NAMES(FW_ENGINE_NAME_ROW)};
#undef FW_ENGINE_NAME_ROW

} // namespace EngineNamesDetail

int32 GetNumEngineNameRows() { return int32(FW_ARRAY_COUNT(EngineNamesDetail::GRows)); }

const FEngineNameRow* GetEngineNameRow(int32 Index) {
    return Index >= 0 && Index < GetNumEngineNameRows() ? &EngineNamesDetail::GRows[Index] : nullptr;
}

FName GetMaterialQualityLevelName(int32 QualityLevel) {
    const FName* const Levels[] = {&EngineNames::Low, &EngineNames::High, &EngineNames::Num};
    return QualityLevel >= 0 && QualityLevel < 3 ? *Levels[QualityLevel] : FName();
}
