// The visit and unvisit notes that other players drop into the player's
// inbox: a visit note makes its age one the player may visit, an unvisit
// note withdraws that, and either note then leaves the inbox. Only notes
// directly in the inbox count; everything else there is left for the
// scripts. The notes come from other clients: a text that is not visit
// information is refused with one line and the note removed without effect,
// and a note acts only when its creator owns the age it names (the owners
// list below the age's age info); another player's note is refused with one
// line in the vault log, removed like any other, and changes nothing.
// Main thread only.
#pragma once

#include "voVault/voRelVaultNode.h"

// Every visit note of the inbox, then every unvisit note.
void VaultProcessPlayerInbox();
// The one note, when it is in the player's inbox; a note elsewhere stays.
void VaultProcessVisitNote(RelVaultNode* note);
void VaultProcessUnvisitNote(RelVaultNode* note);
