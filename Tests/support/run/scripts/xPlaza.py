# The online age's script. It says in the log who is in the age and whose
# avatars come and go; once its player is in, it greets the players already
# there with a chat line and notes in its state that it greeted; it answers
# a greeting once. It writes down what reaches it from the others: their
# chat with the sender's name and the state they set. The engine modules exist only in the client, so
# they are imported in the methods.
kBlockID = 2


class xPlaza:
    def __init__(self):
        self.answered = set()

    def OnServerInitComplete(self):
        import Vosmar
        me = Vosmar.VtGetLocalPlayer()
        print('xPlaza: %s is in %s' % (me.getPlayerName(), Vosmar.VtGetAgeName()))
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
        print('xPlaza: avatar of %s %s' % (names.get(playerID, playerID),
                                          'loaded' if pageIn else 'unloaded'))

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
