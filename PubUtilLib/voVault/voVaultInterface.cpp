#include "voVault/voVaultInterface.h"
