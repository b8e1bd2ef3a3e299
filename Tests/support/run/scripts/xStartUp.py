# The start-up age's script. Once the age is in, it makes the account's
# first player the active one; once the auth server has agreed, it links
# that player to the online age. The engine modules exist only in the
# client, not where the script is packed, so they are imported in the
# methods.
kBlockID = 1

# The online age and the one instance of it that every player joins.
kOnlineAge = 'Plaza'
kInstance = '5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'


class xStartUp:
    def OnServerInitComplete(self):
        import Vosmar
        players = [p for p in Vosmar.VtGetAccountPlayerList() if p]
        if not players:
            print('xStartUp: the account has no player')
            return
        name, playerID, shape = players[0]
        print('xStartUp: playing as %s' % name)
        Vosmar.VtSetActivePlayer(playerID)

    def OnAccountUpdate(self, updateType, result, playerID):
        import Vosmar
        from VosmarConstants import VtAccountUpdateType
        from VosmarNetConstants import VtLinkingRules
        if updateType != VtAccountUpdateType.kActivePlayer:
            return
        if result != 0 or playerID == 0:
            print('xStartUp: the player was not made active (result %d)' % result)
            return
        info = Vosmar.vtAgeInfoStruct()
        info.setAgeFilename(kOnlineAge)
        info.setAgeInstanceName(kOnlineAge)
        info.setAgeInstanceGuid(kInstance)
        link = Vosmar.vtAgeLinkStruct()
        link.setAgeInfo(info)
        link.setLinkingRules(VtLinkingRules.kBasicLink)
        link.setSpawnPoint(Vosmar.vtSpawnPointInfo(kOnlineAge, 'LinkInPointDefault'))
        print('xStartUp: linking to %s' % kOnlineAge)
        Vosmar.vtNetLinkingMgr().linkToAge(link)
