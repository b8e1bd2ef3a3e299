// The creators of the listener, subtitle, movie and transition messages and
// of the one-shot, multistage, responder, responder-enable, trigger, picked and
// timer-callback messages. Included through voMessageCreatable.h.
#pragma once

#include "voMessage/voListenerMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voMessage/voResponderEnableMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voMessage/voTriggerMsg.h"

// Listener, subtitle, movie and transition
VO_REGISTER_CREATABLE(voListenerMsg);
VO_REGISTER_CREATABLE(voSetListenerMsg);
VO_REGISTER_CREATABLE(voSubtitleMsg);
VO_REGISTER_CREATABLE(voMovieMsg);
VO_REGISTER_CREATABLE(voTransitionMsg);

// Level logic and scripted behaviours
VO_REGISTER_CREATABLE(voResponderMsg);
VO_REGISTER_CREATABLE(voResponderEnableMsg);
VO_REGISTER_CREATABLE(voOneShotMsg);
VO_REGISTER_CREATABLE(voMultistageModMsg);
VO_REGISTER_CREATABLE(voTriggerMsg);
VO_REGISTER_CREATABLE(voPickedMsg);
VO_REGISTER_CREATABLE(voTimerCallbackMsg);
