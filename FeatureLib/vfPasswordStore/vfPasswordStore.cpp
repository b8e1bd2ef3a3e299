#include "vfPasswordStore/vfPasswordStore.h"

#include "vfPasswordStore/vfUnixPasswordStore.h"

vfPasswordStore* vfPasswordStore::Instance() {
    // The store holds nothing of its own (the secret library keeps the
    // connection), so a static object serves until exit.
    static vfUnixPasswordStore store;
    return &store;
}
