// The creator of the notify message. Included through vnMessageCreatable.h.
#pragma once

#include "vnMessage/voNotifyMsg.h"

VO_REGISTER_CREATABLE(voNotifyMsg);
