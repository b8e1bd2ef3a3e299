/*
 * Hands out one function-local static, initialised once even under concurrent calls.
 */
#include "voResMgr/voResMgrSettings.h"

voResMgrSettings& voResMgrSettings::Get() {
    static voResMgrSettings settings;
    return settings;
}
