// FCulturePtr: the shared handle on one culture (an ICU locale with its formatters). Cultures are
// made and owned by the internationalisation singleton, one object per canonical name, and are
// compared by identity. Texts only hold and pass the handle; a null handle means "the current
// culture at the time of formatting".
#pragma once

#include "Templates/SharedPointer.h"

class FCulture;

using FCulturePtr = TSharedPtr<FCulture, ESPMode::ThreadSafe>;
