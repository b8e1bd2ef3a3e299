# The online age's script. It says in the log who is in the age and whose
# avatars come and go; once its player is in, it greets the players already
# there with a chat line and has the age's state note that it greeted; it
# answers a greeting once. It writes down what reaches it from the others:
# their chat with the sender's name, the state that changed and where their
# avatars stand. Its own avatar steps to a spot of its player's once it is
# in, and to a second one once every other avatar has been seen at one of
# its own player's spots other than where it stood at that first step (an
# avatar met where it stands has not answered the step yet), so that each
# player sees the others' moves. A step
# is a warp of the player's own avatar forced to the network, as the game
# moves a player's avatar for every client. A warp is no state of the
# avatar, so once the avatar has settled where it was warped to, the script
# has it send its physical state (an exit to the main world it is already
# in), which the game server keeps for the players who join later.
#
# The age's state is written by one client only: the one whose player owns
# the age (the game server gives it to the first player who joins and, when
# that one leaves, to another). The owner notes itself as the age's host; a
# player who does not own the age asks the owner with a notify to note it
# as the greeter, and the owner writes it. The game server may drop a
# leaving member before or after it unloads that member's avatar, so an
# avatar is known by its key, with the name it came with. The engine
# modules exist only in the client, so they are imported in the methods.
kBlockID = 2

# The spots each player's avatar steps to, in order (x, y on the floor).
kSpots = {
    'Demo': [(4.0, 2.0), (6.0, -3.0)],
    'Guest': [(-3.0, -5.0), (-6.0, 4.0)],
}
# Seconds from the join to the first step, between looks at where the
# other avatars stand, and from a step to the state that says where it led.
kSettle = 2.0
kLook = 0.5
kTell = 1.0
# How near a spot an avatar stands when it stands there.
kNear = 0.2
# The state the owner writes, in the order it is written down.
kStateVars = ('host', 'greeter')
# The notify event that asks the owner to note a greeter: a variable event
# of this name whose number is the greeter's player id.
kAskGreeter = 'greeter'
kVariableEvent = 4


def Spot(name, index):
    spots = kSpots.get(name, [])
    return spots[index] if index < len(spots) else None


class xPlaza:
    def __init__(self):
        self.answered = set()
        self.inAt = None      # the frame time of the first update once in
        self.isIn = False
        self.hosting = False  # this client has noted itself as the host
        self.steps = 0        # the spots stepped to
        self.lastLook = 0.0
        self.now = 0.0
        self.tellAt = None    # when to send the avatar's place after a step
        # Each other avatar: [its key, its player's name, its scene object,
        # the place last written down].
        self.avatars = []
        # Where each other avatar stood at the last step: [its key, place].
        self.atStep = []
        self.state = {}       # the state values last written down

    def OnServerInitComplete(self):
        import Vosmar
        me = Vosmar.VtGetLocalPlayer()
        print('xPlaza: %s is in %s' % (me.getPlayerName(), Vosmar.VtGetAgeName()))
        self.isIn = True
        for var in kStateVars:
            self.SDL.sendToClients(var)
        self.Host()
        others = Vosmar.VtGetPlayerList()
        if not others:
            return
        # The players here are ready to hear it: they joined before.
        for player in others:
            self.answered.add(player.getPlayerID())
        Vosmar.VtSendRTChat(me, others, 'hello from %s' % me.getPlayerName())
        print('xPlaza: greeted %s' % ', '.join(p.getPlayerName() for p in others))
        if self.Owns():
            self.Note('greeter', me.getPlayerName())
        else:
            self.AskToNoteGreeter(me.getPlayerID())

    # Whether this client writes the age's state.
    def Owns(self):
        return self.sceneobject.isLocallyOwned()

    def Note(self, var, value):
        self.SDL[var] = (value,)

    # The owner notes its player as the host, once.
    def Host(self):
        import Vosmar
        if self.hosting or not self.Owns():
            return
        self.hosting = True
        name = Vosmar.VtGetLocalPlayer().getPlayerName()
        print('xPlaza: %s holds the age' % name)
        self.Note('host', name)

    def OnOwnershipChanged(self):
        if self.isIn:
            self.Host()

    # Every client's script gets the notify (the sender's too): only the
    # owner acts on it.
    def AskToNoteGreeter(self, playerID):
        import Vosmar
        ask = Vosmar.vtNotify(self.key)
        ask.clearReceivers()
        ask.addReceiver(self.key)
        ask.netPropagate(1)
        ask.netForce(1)
        ask.addVarNumber(kAskGreeter, playerID)
        ask.send()

    def OnNotify(self, state, id, events):
        import Vosmar
        if not self.isIn or not self.Owns():
            return
        names = dict((p.getPlayerID(), p.getPlayerName()) for p in Vosmar.VtGetPlayerList())
        for event in events:
            if event[0] != kVariableEvent or event[1] != kAskGreeter:
                continue
            # Only a member of the age is noted.
            name = names.get(event[3])
            if name:
                print('xPlaza: %s asks to be noted as the greeter' % name)
                self.Note('greeter', name)

    def OnMemberUpdate(self):
        import Vosmar
        names = sorted(p.getPlayerName() for p in Vosmar.VtGetPlayerList())
        print('xPlaza: members: %s' % (', '.join(names) if names else 'none'))

    def AvatarPage(self, avatar, pageIn, lastOut):
        import Vosmar
        key = avatar.getKey()
        playerID = Vosmar.VtGetClientIDFromAvatarKey(key)
        if playerID == Vosmar.VtGetLocalClientID():
            return
        known = [entry for entry in self.avatars if entry[0] == key]
        if pageIn:
            if known:
                return
            names = dict((p.getPlayerID(), p.getPlayerName())
                         for p in Vosmar.VtGetPlayerList())
            name = names.get(playerID, 'player %d' % playerID)
            print('xPlaza: avatar of %s loaded' % name)
            self.avatars.append([key, name, avatar, None])
        elif known:
            print('xPlaza: avatar of %s unloaded' % known[0][1])
            self.avatars.remove(known[0])

    def OnUpdate(self, secs, delSecs):
        if not self.isIn:
            return
        if self.inAt is None:
            self.inAt = secs
        self.now = secs
        if self.tellAt is not None and secs >= self.tellAt:
            self.tellAt = None
            self.TellPlace()
        if secs - self.lastLook >= kLook:
            self.lastLook = secs
            self.Look()
        if self.steps == 0 and secs - self.inAt >= kSettle:
            self.Step()
        elif self.steps == 1 and self.avatars and self.AllSeenAtTheirSpots():
            self.Step()

    # Writes down where each other avatar stands, when that changed.
    def Look(self):
        for entry in self.avatars:
            key, name, avatar, seen = entry
            try:
                pos = avatar.position()
            except Exception:
                continue
            # Tenths, and no negative zero.
            where = tuple(round(v, 1) + 0.0 for v in (pos.getX(), pos.getY(), pos.getZ()))
            if seen != where:
                entry[3] = where
                print('xPlaza: avatar of %s at (%.1f, %.1f, %.1f)' % ((name,) + where))

    def AllSeenAtTheirSpots(self):
        for key, name, avatar, where in self.avatars:
            if where is None or [key, where] in self.atStep or not any(
                    abs(where[0] - x) <= kNear and abs(where[1] - y) <= kNear
                    for x, y in kSpots.get(name, [])):
                return False
        return True

    def Step(self):
        import Vosmar
        name = Vosmar.VtGetLocalPlayer().getPlayerName()
        spot = Spot(name, self.steps)
        self.steps += 1
        self.atStep = [[entry[0], entry[3]] for entry in self.avatars]
        if spot is None:
            return
        try:
            avatar = Vosmar.VtGetLocalAvatar()
        except NameError:
            print('xPlaza: %s has no avatar to step with' % name)
            return
        avatar.physics.netForce(1)
        avatar.physics.warp(Vosmar.vtPoint3(spot[0], spot[1], 0.0))
        self.tellAt = self.now + kTell
        print('xPlaza: %s steps to (%.1f, %.1f)' % ((name,) + spot))

    # The avatar's physical state, sent where the last step led.
    def TellPlace(self):
        import Vosmar
        try:
            Vosmar.VtGetLocalAvatar().avatar.exitSubWorld()
        except NameError:
            pass

    # Chat arrives with the device messages: a script that takes chat
    # takes those too.
    def OnTakMsg(self, command, value):
        pass

    def OnRTChat(self, player, message, flags):
        import Vosmar
        print('xPlaza: chat from %s: %s' % (player.getPlayerName(), message))
        if message.startswith('hello') and player.getPlayerID() not in self.answered:
            self.answered.add(player.getPlayerID())
            me = Vosmar.VtGetLocalPlayer()
            Vosmar.VtSendRTChat(me, [player], 'welcome %s, from %s' %
                                (player.getPlayerName(), me.getPlayerName()))

    # A state record arrived: what changed is written down.
    def Load(self):
        for var in kStateVars:
            value = self.SDL[var]
            value = value[0] if value else ''
            if value and self.state.get(var) != value:
                self.state[var] = value
                print('xPlaza: state %s = %s' % (var, value))
