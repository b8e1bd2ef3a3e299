# The online age's script. It says in the log who is in the age and whose
# avatars come and go; once its player is in, it greets the players already
# there with a chat line and notes in its state that it greeted; it answers
# a greeting once. It writes down what reaches it from the others: their
# chat with the sender's name, the state they set and where their avatars
# stand. Its own avatar steps to a spot of its player's once it is in, and
# to a second one once every other avatar has been seen at one of its own
# player's spots, so that each player sees the others' moves. A step is a
# warp forced to the network, as the game moves a player's avatar for every
# client. The engine modules exist only in the client, so they are imported
# in the methods.
kBlockID = 2

# The spots each player's avatar steps to, in order (x, y on the floor).
kSpots = {
    'Demo': [(4.0, 2.0), (6.0, -3.0)],
    'Guest': [(-3.0, -5.0), (-6.0, 4.0)],
}
# Seconds from the join to the first step, and between looks at where the
# other avatars stand.
kSettle = 2.0
kLook = 0.5
# How near a spot an avatar stands when it stands there.
kNear = 0.2


def Spot(name, index):
    spots = kSpots.get(name, [])
    return spots[index] if index < len(spots) else None


class xPlaza:
    def __init__(self):
        self.answered = set()
        self.inAt = None      # the frame time of the first update once in
        self.isIn = False
        self.steps = 0        # the spots stepped to
        self.lastLook = 0.0
        self.avatars = {}     # player id: (name, avatar scene object)
        self.seen = {}        # player id: the position last written down

    def OnServerInitComplete(self):
        import Vosmar
        me = Vosmar.VtGetLocalPlayer()
        print('xPlaza: %s is in %s' % (me.getPlayerName(), Vosmar.VtGetAgeName()))
        self.isIn = True
        others = Vosmar.VtGetPlayerList()
        if not others:
            return
        # The players here are ready to hear it: they joined before.
        for player in others:
            self.answered.add(player.getPlayerID())
        Vosmar.VtSendRTChat(me, others, 'hello from %s' % me.getPlayerName())
        print('xPlaza: greeted %s' % ', '.join(p.getPlayerName() for p in others))
        self.SDL.sendToClients('greeter')
        self.SDL['greeter'] = (me.getPlayerName(),)

    def OnMemberUpdate(self):
        import Vosmar
        names = sorted(p.getPlayerName() for p in Vosmar.VtGetPlayerList())
        print('xPlaza: members: %s' % (', '.join(names) if names else 'none'))

    def AvatarPage(self, avatar, pageIn, lastOut):
        import Vosmar
        playerID = Vosmar.VtGetClientIDFromAvatarKey(avatar.getKey())
        if playerID == Vosmar.VtGetLocalClientID():
            return
        names = dict((p.getPlayerID(), p.getPlayerName()) for p in Vosmar.VtGetPlayerList())
        name = names.get(playerID, playerID)
        print('xPlaza: avatar of %s %s' % (name, 'loaded' if pageIn else 'unloaded'))
        if pageIn:
            self.avatars[playerID] = (name, avatar)
        else:
            self.avatars.pop(playerID, None)
            self.seen.pop(playerID, None)

    def OnUpdate(self, secs, delSecs):
        if not self.isIn:
            return
        if self.inAt is None:
            self.inAt = secs
        if secs - self.lastLook >= kLook:
            self.lastLook = secs
            self.Look()
        if self.steps == 0 and secs - self.inAt >= kSettle:
            self.Step()
        elif self.steps == 1 and self.avatars and self.AllSeenAtTheirSpots():
            self.Step()

    # Writes down where each other avatar stands, when that changed.
    def Look(self):
        for playerID, (name, avatar) in list(self.avatars.items()):
            try:
                pos = avatar.position()
            except Exception:
                continue
            # Tenths, and no negative zero.
            where = tuple(round(v, 1) + 0.0 for v in (pos.getX(), pos.getY(), pos.getZ()))
            if self.seen.get(playerID) != where:
                self.seen[playerID] = where
                print('xPlaza: avatar of %s at (%.1f, %.1f, %.1f)' % ((name,) + where))

    def AllSeenAtTheirSpots(self):
        for playerID, (name, avatar) in self.avatars.items():
            where = self.seen.get(playerID)
            if where is None or not any(
                    abs(where[0] - x) <= kNear and abs(where[1] - y) <= kNear
                    for x, y in kSpots.get(name, [])):
                return False
        return True

    def Step(self):
        import Vosmar
        name = Vosmar.VtGetLocalPlayer().getPlayerName()
        spot = Spot(name, self.steps)
        self.steps += 1
        if spot is None:
            return
        try:
            avatar = Vosmar.VtGetLocalAvatar()
        except NameError:
            print('xPlaza: %s has no avatar to step with' % name)
            return
        avatar.physics.netForce(1)
        avatar.physics.warp(Vosmar.vtPoint3(spot[0], spot[1], 0.0))
        print('xPlaza: %s steps to (%.1f, %.1f)' % ((name,) + spot))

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

    def Load(self):
        greeter = self.SDL['greeter']
        if greeter and greeter[0]:
            print('xPlaza: state greeter = %s' % greeter[0])
