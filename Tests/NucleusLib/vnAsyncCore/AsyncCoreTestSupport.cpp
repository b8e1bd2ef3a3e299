/*
 * Sets up temporary user data during static initialisation and reads the calling thread's name.
 */
#include "AsyncCoreTestSupport.h"

#include <pthread.h>

namespace test {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::string ThisThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

} // namespace test
