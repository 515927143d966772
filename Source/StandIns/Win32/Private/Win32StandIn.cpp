#include "Win32StandIn.h"
