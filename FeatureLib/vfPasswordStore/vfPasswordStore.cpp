#include "vfPasswordStore/vfPasswordStore.h"

#include "vfPasswordStore/vfUnixPasswordStore.h"

vfPasswordStore* vfPasswordStore::Instance() {
    // Never destroyed: the log-in may ask for it late in shutdown, and the
    // secret library keeps its own connection until exit anyway.
    static vfPasswordStore* const store = new vfUnixPasswordStore();
    return store;
}
