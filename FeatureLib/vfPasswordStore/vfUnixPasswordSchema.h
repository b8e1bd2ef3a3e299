// The schema the Unix password store saves its items under: the name
// "org.tarnonline.Password" and the attributes "username", "server" and
// "address". Items saved before "address" was kept carry only the first two,
// under the same name.
#pragma once

#include <libsecret/secret.h>

const SecretSchema* vfUnixPasswordSchema();
