// The texts scripts see on the vault node classes and the state record
// classes: every method's docstring, the TypeError of each method given
// arguments it does not take, and the classes' own names, modules and
// docstrings, asked through the vault cases script of a page the engine
// wrote. Nothing here reaches the vault.
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

#include <string>

// Builds a page holding one scripted scene object, loads it through the engine, and then has that
// object's script evaluate Python expressions whose results come back as text. The fixture
// prepares the page and binds the script instance to the Python name V. The test sends expressions
// through V.check and compares the returned strings. A constant table supplies the expected
// docstring and error message for each listed method, and a shorter batch at the end covers facts
// about whole classes. V ties the pieces together: it must be bound before an expression is
// evaluated, and it is released before the base fixture tears down.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// Owns the setup that the expressions depend on: a written page, the object loaded from it, and V
// bound to the script instance. The helpers are static because their state lives on the Python
// side, in V, not in the fixture object. They therefore give useful answers only between a
// successful SetUp and the start of TearDown.
class VaultNodeTextsTest : public test::ScriptPageFixture {
protected:
    // Runs in a strict order: base setup, describe the page, write it, load the object, then bind
    // V. The check for a fatal failure is needed because an ASSERT in the base SetUp returns from
    // that function only, so control would otherwise carry on here with a half-prepared fixture.
    // After a fatal failure in SetUp, GoogleTest skips the test body but still calls TearDown.
    void SetUp() override {
        ScriptPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The key returned here is what attaches the script modifier below to this object, so the
        // object has to be added first. The same name is used again to load the object once the
        // pages are written.
        const voKey object = AddSceneObject("Vault_01");
        // The module key looked up in sys.modules further down reads like the object name and this
        // modifier name joined with their underscores dropped: Vault_01 and cPyVault_01 against
        // Vault01cPyVault01. Keep the three strings in step when renaming one of them. The second
        // argument names the script whose check method does the evaluating, and the last list
        // holds the object the modifier belongs to.
        AddScriptMod("cPyVault_01", "xVaultCases", {}, {object});
        // Comes after both Add calls, so that the object and its modifier are part of what is
        // written, and before the load, which needs the written page.
        WritePages();
        // A fatal assertion, since the next step looks for the script module of this object. With
        // no object loaded, going on would only add a second, less telling failure about a missing
        // module.
        ASSERT_NE(LoadObject("Vault_01"), nullptr);
        // Two Python statements in one string: the import makes sys available to the lookup, and
        // the assignment binds V to the module's glue_inst. An empty result stands for success, so
        // a different text, such as that of a failed lookup, stops the setup. The binding has to
        // outlast this call, because later and separate evaluations refer to V by name.
        ASSERT_EQ(test::ExecScript("import sys\nV = sys.modules['Vault01cPyVault01'].glue_inst\n"),
                  "");
    }
    // Undoes SetUp in reverse: the script name first, the base fixture last. It also runs when
    // SetUp failed part of the way, which is why it assigns to V instead of deleting it. Assigning
    // None works whether or not V was ever bound, while a del of an unbound name would raise
    // NameError.
    void TearDown() override {
        // While V is bound, it holds a reference to the script instance and keeps that Python
        // object alive. Dropping it here means the base teardown does not run with this extra
        // reference outstanding. The check is EXPECT and not ASSERT, because an ASSERT would
        // return at once and skip the base teardown below.
        EXPECT_EQ(test::ExecScript("V = None\n"), "");
        // Has to stay last, since the statement above still needs a working script environment to
        // run in.
        ScriptPageFixture::TearDown();
    }

    // Returns the result as text, whatever its Python type, so callers compare with strings: a
    // Python True is expected as the four letters True, and a list as its printed form.
    static std::string Eval(const std::string& expression) { return test::EvalScript(expression); }
    // Turns text into a single-quoted Python literal, so that a whole expression can travel as one
    // argument of V.check. The expression is thus read twice: once as a literal in the outer call,
    // and once as code inside check. Table rows contain quotes and backslashes of their own, for
    // example 'Params: id\nSets ID of this vtVaultNode.' with its quotes. PyQuoted has to carry
    // these through the first reading, or the literal would end early or the \n would be used up
    // one level too soon.
    static std::string Quote(const std::string& text) { return "'" + test::PyQuoted(text) + "'"; }
    // An expression evaluated by the packed script, with the engine
    // modules' names.
    static void Check(std::initializer_list<std::pair<std::string, std::string>> cases) {
        // Each pair is an expression and the exact text it should give. EXPECT lets the remaining
        // pairs run after a mismatch, and streaming the expression tells which pair failed, as the
        // line number is the same for all of them. An empty list passes without checking anything.
        for (const auto& [expression, result] : cases)
            EXPECT_EQ(Eval("V.check(" + Quote(expression) + ")"), result) << expression;
    }
};

// One expected method, held as pointers to string literals, which live as long as the program and
// let the whole table be constexpr. The two expected texts are in different forms: fDoc is Python
// source, while fError is plain text. Field order matters, because the rows are initialized by
// position.
struct MethodText {
    // Class name as scripts spell it. It is used as it stands for the docstring, but the call with
    // bad arguments swaps vtVaultNode for a derived class.
    const char* fClass;
    // Bare method name, joined to the class with a dot. The same name may appear under several
    // classes, as setTitle does for text notes and images, so only the pair identifies a row.
    const char* fMethod;
    // A complete Python string literal, including its own quotes, that is pasted to the right of
    // == in an expression. Text with an apostrophe is therefore wrapped in double quotes, as in
    // "Returns the creator's node ID", and text with inner double quotes would need single ones. A
    // line break is written \\n in C++, reaches Python as the two characters \n, and becomes a
    // real newline only when check evaluates the literal. A raw newline in this place would break
    // the Python expression.
    const char* fDoc;
    // The message alone, without the "TypeError: " prefix, which the test adds. It is not a Python
    // literal, so it has no quotes around it. Null means that only the docstring is compared and
    // the method is not called.
    const char* fError;
};
// Comparison is letter for letter, so spelling, punctuation and articles in a row must change
// together with the text the engine shows, never on their own. Rows are independent of each other
// and their order affects only the order of failures. A row may have an error text only if its
// method turns down the arguments (None, 'x'), because that is the one call the test makes. Where
// a text spans several literals, C++ joins them with nothing in between, so the space at the end
// of a piece is part of the expected text.
constexpr MethodText kMethodTexts[] = {
    {"vtVaultNode", "getID", "'Returns the unique ID of this vtVaultNode.'", nullptr},
    {"vtVaultNode", "getType",
     "'Returns the type of vtVaultNode this is.\\nSee VosmarVaultTypes.py'", nullptr},
    {"vtVaultNode", "getOwnerNodeID", "'Returns the node ID of the owner of this node'", nullptr},
    {"vtVaultNode", "getOwnerNode", "'Returns a vtVaultNode of the owner of this node'", nullptr},
    {"vtVaultNode", "getModifyTime",
     "\"Returns the modified time of this node, that is useable by python's time library.\"",
     nullptr},
    {"vtVaultNode", "getCreatorNodeID", "\"Returns the creator's node ID\"", nullptr},
    {"vtVaultNode", "getCreatorNode", "\"Returns the creator's node\"", nullptr},
    {"vtVaultNode", "getCreateTime",
     "\"Returns the when this node was created, that is useable by python's time library.\"",
     nullptr},
    {"vtVaultNode", "getCreateAgeTime",
     "'Returns the time in the Age that the node was created...(?)'", nullptr},
    {"vtVaultNode", "getCreateAgeName",
     "'Returns the name of the Age where this node was created.'", nullptr},
    {"vtVaultNode", "getCreateAgeGuid",
     "'Returns the guid as a string of the Age where this node was created.'", nullptr},
    {"vtVaultNode", "getCreateAgeCoords",
     "'Returns the location in the Age where this node was created.'", nullptr},
    {"vtVaultNode", "getChildNodeRefList",
     "'Returns a list of vtVaultNodeRef that are the children of this node.'", nullptr},
    {"vtVaultNode", "getChildNodeCount", "'Returns how many children this node has.'", nullptr},
    {"vtVaultNode", "getClientID", "\"Returns the client's ID.\"", nullptr},
    {"vtVaultNode", "setID", "'Params: id\\nSets ID of this vtVaultNode.'",
     "setID expects an unsigned long"},
    {"vtVaultNode", "setType", "'Params: type\\nSet the type of vtVaultNode this is.'",
     "setType expects an int"},
    {"vtVaultNode", "setOwnerNodeID", "'Params: id\\nSet node ID of the owner of this node'",
     "setOwnerNodeID expects an unsigned long"},
    {"vtVaultNode", "setCreatorNodeID", "\"Params: id\\nSet creator's node ID\"",
     "setCreatorNodeID expects an unsigned long"},
    {"vtVaultNode", "setCreateAgeName",
     "'Params: name\\nSet name of the Age where this node was created.'",
     "setCreateAgeName expects a string"},
    {"vtVaultNode", "setCreateAgeGuid",
     "'Params: guid\\nSet guid as a string of the Age where this node was created.'",
     "setCreateAgeGuid expects a string"},
    {"vtVaultNode", "removeAllNodes", "'Removes all the child nodes on this node.'", nullptr},
    {"vtVaultNode", "hasNode", "'Params: id\\nReturns true if node if a child node'",
     "hasNode expects an unsigned long"},
    {"vtVaultNode", "getNode", "'Params: id\\nReturns vtVaultNodeRef if is a child node, or None'",
     "getNode expects an unsigned long"},
    {"vtVaultNode", "findNode",
     "'Type: (templateNode: vtVaultNode, /, maxDepth: int = 1) -> Optional[vtVaultNode]\\nReturns "
     "vtVaultNode if child node found matching template, or None'",
     "findNode expects a vtVaultNode and an optional unsigned integer"},
    {"vtVaultNode", "addNode",
     "\"Params: node,cb=None,cbContext=0\\nAdds 'node'(vtVaultNode) as a child to this node.\"",
     "addNode expects a vtVaultNode, and an optional object and unsigned long"},
    {"vtVaultNode", "linkToNode",
     "'Params: nodeID,cb=None,cbContext=0\\nAdds a link to the node designated by nodeID'",
     "linkToNode expects an int, and an optional object and unsigned long"},
    {"vtVaultNode", "removeNode",
     "\"Params: node,cb=None,cbContext=0\\nRemoves the child 'node'(vtVaultNode) from this node.\"",
     "removeNode expects a vtVaultNode, and an optional object and unsigned long"},
    {"vtVaultNode", "save", "'Params: cb=None,cbContext=0\\nSave the changes made to this node.'",
     "save expects an optional object and unsigned long"},
    {"vtVaultNode", "saveAll",
     "'Params: cb=None,cbContext=0\\nSaves this node and all its children nodes.'",
     "saveAll expects an optional object and unsigned long"},
    {"vtVaultNode", "forceSave", "'Force the current node to save immediately'", nullptr},
    {"vtVaultNode", "sendTo",
     "\"Params: destID,cb=None,cbContext=0\\nSend this node to inbox at 'destID'\"",
     "sendTo expects an unsigned long, and an optional object and unsigned long"},
    {"vtVaultNode", "upcastToFolderNode", "'Returns this vtVaultNode as vtVaultFolderNode'",
     nullptr},
    {"vtVaultNode", "upcastToPlayerInfoListNode",
     "'Returns this vtVaultNode as vtVaultPlayerInfoListNode'", nullptr},
    {"vtVaultNode", "upcastToImageNode", "'Returns this vtVaultNode as vtVaultImageNode'", nullptr},
    {"vtVaultNode", "upcastToTextNoteNode", "'Returns this vtVaultNode as vtVaultTextNoteNode'",
     nullptr},
    {"vtVaultNode", "upcastToAgeLinkNode", "'Returns this vtVaultNode as vtVaultAgeLinkNode'",
     nullptr},
    {"vtVaultNode", "upcastToChronicleNode", "'Returns this vtVaultNode as vtVaultChronicleNode'",
     nullptr},
    {"vtVaultNode", "upcastToPlayerInfoNode", "'Returns this vtVaultNode as vtVaultPlayerInfoNode'",
     nullptr},
    {"vtVaultNode", "upcastToMarkerGameNode", "'Returns this vtVaultNode as vtVaultMarkerNode'",
     nullptr},
    {"vtVaultNode", "upcastToAgeInfoNode", "'Returns this vtVaultNode as vtVaultAgeInfoNode'",
     nullptr},
    {"vtVaultNode", "upcastToAgeInfoListNode",
     "'Returns this vtVaultNode as vtVaultAgeInfoListNode'", nullptr},
    {"vtVaultNode", "upcastToSDLNode", "'Returns this vtVaultNode as a vtVaultSDLNode'", nullptr},
    {"vtVaultNode", "upcastToPlayerNode", "'Returns this vtVaultNode as a vtVaultPlayerNode'",
     nullptr},
    {"vtVaultNode", "upcastToSystemNode", "'Returns this vtVaultNode as a vtVaultSystemNode'",
     nullptr},
    {"vtVaultNodeRef", "getParent", "'Returns a vtVaultNode that is the parent of the reference'",
     nullptr},
    {"vtVaultNodeRef", "getChild", "'Returns a vtVaultNode that is the child of this reference'",
     nullptr},
    {"vtVaultNodeRef", "getParentID", "'Returns id of the parent node'", nullptr},
    {"vtVaultNodeRef", "getChildID", "'Returns id of the child node'", nullptr},
    {"vtVaultNodeRef", "getSaver",
     "'Returns a vtVaultPlayerInfoNode of player that created this relationship'", nullptr},
    {"vtVaultNodeRef", "getSaverID", "'Returns id of player that created this relationship'",
     nullptr},
    {"vtVaultNodeRef", "beenSeen", "'Returns true until we reimplement this'", nullptr},
    {"vtVaultNodeRef", "setSeen", "'Does nothing until we reimplement this'", nullptr},
    {"vtVaultFolderNode", "setFolderType", "'Params: type\\nSet the folder type'",
     "setFolderType expects an int"},
    {"vtVaultFolderNode", "getFolderType",
     "'Returns the folder type (of the standard folder types)'", nullptr},
    {"vtVaultFolderNode", "setFolderName", "'Params: name\\nSet the folder name'",
     "setFolderName expects a string"},
    {"vtVaultFolderNode", "getFolderName", "\"Returns the folder's name\"", nullptr},
    {"vtVaultAgeInfoListNode", "hasAge",
     "'Params: ageID\\nReturns whether ageID is in the list of ages'",
     "hasAge expects a unsigned long"},
    {"vtVaultAgeInfoListNode", "addAge", "'Params: ageID\\nAdds ageID to list of ages'",
     "addAge expects a unsigned long"},
    {"vtVaultAgeInfoListNode", "removeAge", "'Params: ageID\\nRemoves ageID from list of ages'",
     "removeAge expects a unsigned long"},
    {"vtVaultPlayerInfoListNode", "hasPlayer",
     "\"Params: playerID\\nReturns whether the 'playerID' is a member of this player info list "
     "node.\"",
     "hasPlayer expects an unsigned long"},
    {"vtVaultPlayerInfoListNode", "addPlayer",
     "'Params: playerID\\nAdds playerID player to this player info list node.'",
     "addPlayer expects an unsigned long"},
    {"vtVaultPlayerInfoListNode", "removePlayer",
     "'Params: playerID\\nRemoves playerID player from this player info list node.'",
     "removePlayer expects an unsigned long"},
    {"vtVaultPlayerInfoListNode", "getPlayer",
     "'Params: playerID\\nGets the player info node for the specified player.'",
     "getPlayer expects an unsigned long"},
    {"vtVaultPlayerInfoListNode", "sort", "'Sorts the player list by some means...?'", nullptr},
    {"vtVaultPlayerInfoNode", "playerSetID",
     "'Params: playerID\\nNot sure this should be used. Sets the playerID for this player info "
     "node.'",
     "playerSetID expects an unsigned long"},
    {"vtVaultPlayerInfoNode", "playerGetID", "'Returns the player ID for this player info node.'",
     nullptr},
    {"vtVaultPlayerInfoNode", "playerSetName",
     "'Params: name\\nNot sure this should be used. Sets the player name of this player info "
     "node.'",
     "playerSetName expects a string"},
    {"vtVaultPlayerInfoNode", "playerGetName",
     "'Returns the player name of this player info node.'", nullptr},
    {"vtVaultPlayerInfoNode", "playerSetAgeInstanceName",
     "'Params: name\\nNot sure this should be used. Sets the name of the age where the player is "
     "for this player info node.'",
     "playerSetAgeInstanceName expects a string"},
    {"vtVaultPlayerInfoNode", "playerGetAgeInstanceName",
     "'Returns the name of the Age where the player is for this player info node.'", nullptr},
    {"vtVaultPlayerInfoNode", "playerSetAgeGuid",
     "'Params: guidString\\nNot sure this should be used. Sets the guid for this player info "
     "node.'",
     "playerSetAgeGuid expects a string"},
    {"vtVaultPlayerInfoNode", "playerGetAgeGuid",
     "'Returns the guid as a string of where the player is for this player info node.'", nullptr},
    {"vtVaultPlayerInfoNode", "playerSetOnline",
     "'Params: state\\nNot sure this should be used. Sets the state of the player online status "
     "for this player info node.'",
     "playerSetOnline expects a boolean"},
    {"vtVaultPlayerInfoNode", "playerIsOnline",
     "'Returns the online status of the player for this player info node.'", nullptr},
    {"vtVaultPlayerInfoNode", "playerGetQSALevel",
     "'Returns the qsa level of the player for this player info node.'", nullptr},
    {"vtVaultPlayerNode", "setPlayerName", "\"Params: name\\nSets the player's name\"",
     "setPlayerName expects a string"},
    {"vtVaultPlayerNode", "getPlayerName", "\"Returns the player's name\"", nullptr},
    {"vtVaultPlayerNode", "setAvatarShapeName", "\"Params: name\\nSets the avatar's 'shape'\"",
     "setAvatarShapeName expects a string"},
    {"vtVaultPlayerNode", "getAvatarShapeName", "\"Returns the avatar's 'shape'\"", nullptr},
    {"vtVaultPlayerNode", "setDisabled", "'Params: state\\nDisables/enables the avatar'",
     "setDisabled expects a boolean"},
    {"vtVaultPlayerNode", "isDisabled", "'Is the avatar disabled?'", nullptr},
    {"vtVaultPlayerNode", "setOnlineTime", "\"Params: time\\nSets the avatar's online time\"",
     "setOnlineTime expects an unsigned long"},
    {"vtVaultPlayerNode", "getOnlineTime", "\"Returns the avatar's online time\"", nullptr},
    {"vtVaultAgeInfoNode", "getCanVisitFolder",
     "'Returns a vtVaultPlayerInfoList of the players that can visit this age'", nullptr},
    {"vtVaultAgeInfoNode", "getAgeOwnersFolder",
     "'Returns a vtVaultPlayerInfoList of the players that own this age'", nullptr},
    {"vtVaultAgeInfoNode", "getChildAgesFolder",
     "'Returns a vtVaultFolderNode of the child ages of this age'", nullptr},
    {"vtVaultAgeInfoNode", "getAgeSDL", "\"Returns a vtVaultSDLNode of the age's SDL\"", nullptr},
    {"vtVaultAgeInfoNode", "getCzar",
     "'Returns vtVaultPlayerInfoNode of the player that is the Czar'", nullptr},
    {"vtVaultAgeInfoNode", "getParentAgeLink",
     "\"Returns vtVaultAgeLinkNode of the age's parent age, or None if not a child age\"", nullptr},
    {"vtVaultAgeInfoNode", "getAgeFilename", "'Returns the age filename'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeFilename", "'Params: fileName\\nSets the filename'",
     "setAgeFilename expects a string"},
    {"vtVaultAgeInfoNode", "getAgeInstanceName", "'Returns the instance name of the age'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeInstanceName", "'Params: instanceName\\nSets the instance name'",
     "setAgeInstanceName expects a string"},
    {"vtVaultAgeInfoNode", "getAgeUserDefinedName",
     "'Returns the user define part of the age name'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeUserDefinedName",
     "'Params: udname\\nSets the user defined part of the name'",
     "setAgeUserDefinedName expects a string"},
    {"vtVaultAgeInfoNode", "getAgeInstanceGuid", "'Returns the age instance guid'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeInstanceGuid", "'Params: guid\\nSets the age instance GUID'",
     "setAgeInstanceGuid expects a string"},
    {"vtVaultAgeInfoNode", "getParentAgeInstanceGuid",
     "'Type: () -> str\\nReturns the parent age instance guid'", nullptr},
    {"vtVaultAgeInfoNode", "setParentAgeInstanceGuid",
     "'Type: (guid: str)\\nSets the parent age instance GUID'",
     "setParentAgeInstanceGuid expects a string"},
    {"vtVaultAgeInfoNode", "getAgeDescription", "'Returns the description of the age'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeDescription",
     "'Params: description\\nSets the description of the age'",
     "setAgeDescription expects a string"},
    {"vtVaultAgeInfoNode", "getAgeSequenceNumber",
     "'Returns the sequence number of this instance of the age'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeSequenceNumber", "'Params: seqNumber\\nSets the sequence number'",
     "setAgeSequenceNumber expects a long"},
    {"vtVaultAgeInfoNode", "getAgeLanguage", "\"Returns the age's language (integer)\"", nullptr},
    {"vtVaultAgeInfoNode", "setAgeLanguage", "\"Params: lang\\nSets the age's language (integer)\"",
     "setAgeLanguage expects a long"},
    {"vtVaultAgeInfoNode", "getAgeID", "'Returns the age ID'", nullptr},
    {"vtVaultAgeInfoNode", "setAgeID", "'Params: ageID\\nSets the age ID'",
     "setAgeID expects an unsigned long"},
    {"vtVaultAgeInfoNode", "getCzarID", "\"Returns the ID of the age's czar\"", nullptr},
    {"vtVaultAgeInfoNode", "isPublic", "'Returns whether the age is Public or Not'", nullptr},
    {"vtVaultAgeInfoNode", "getDisplayName", "'Returns the displayable version of the age name'",
     nullptr},
    {"vtVaultAgeInfoNode", "asAgeInfoStruct",
     "'Returns this vtVaultAgeInfoNode as a vtAgeInfoStruct'", nullptr},
    {"vtVaultAgeLinkNode", "getAgeInfo", "'Returns the ageInfo as a vtAgeInfoStruct'", nullptr},
    {"vtVaultAgeLinkNode", "setLocked", "'Params: state\\nSets whether the link is locked or not'",
     "setLocked expects a boolean"},
    {"vtVaultAgeLinkNode", "getLocked", "'Returns whether the link is locked or not'", nullptr},
    {"vtVaultAgeLinkNode", "setVolatile",
     "'Params: state\\nSets the state of the volitility of the link'",
     "setVolatile expects a boolean"},
    {"vtVaultAgeLinkNode", "getVolatile", "'Returns whether the link is volatile or not'", nullptr},
    {"vtVaultAgeLinkNode", "addSpawnPoint",
     "'Params: point\\nAdds the specified vtSpawnPointInfo or vtSpawnPointInfoRef'",
     "addSpawnPoint expects a vtSpawnPointInfo or a vtSpawnPointInfoRef"},
    {"vtVaultAgeLinkNode", "removeSpawnPoint",
     "'Params: point\\nRemoves the specified spawn point based on a vtSpawnPointInfo, "
     "vtSpawnPointInfoRef, or string'",
     "removeSpawnPoint expects a vtSpawnPointInfo, a vtSpawnPointInfoRef, or a string"},
    {"vtVaultAgeLinkNode", "hasSpawnPoint",
     "'Params: spawnPtName\\nReturns true if this link has the specified spawn point'",
     "hasSpawnPoint expects a string"},
    {"vtVaultAgeLinkNode", "getSpawnPoints", "'Returns a list of vtSpawnPointInfo objects'",
     nullptr},
    {"vtVaultAgeLinkNode", "asAgeLinkStruct",
     "'Returns this vtVaultAgeLinkNode as a vtAgeLinkStruct'", nullptr},
    {"vtVaultChronicleNode", "setName", "'Params: name\\nSets the name of the chronicle node.'",
     "setName expects a string"},
    {"vtVaultChronicleNode", "getName", "'Returns the name of the chronicle node.'", nullptr},
    {"vtVaultChronicleNode", "setValue",
     "'Params: value\\nSets the chronicle to a value that is a string'",
     "setValue expects a string"},
    {"vtVaultChronicleNode", "getValue", "'Returns the value as a string of this chronicle node.'",
     nullptr},
    {"vtVaultChronicleNode", "setEntryType",
     "'Params: type\\nSets this chronicle node to a user defined type.'",
     "setEntryType expects an unsigned long"},
    {"vtVaultChronicleNode", "getEntryType",
     "'Returns the user defined type of the chronicle node.'", nullptr},
    {"vtVaultTextNoteNode", "setTitle", "'Params: title\\nSets the title of this text note node.'",
     "setTitle expects a string"},
    {"vtVaultTextNoteNode", "getTitle", "'Returns the title of this text note node.'", nullptr},
    {"vtVaultTextNoteNode", "setText", "'Params: text\\nSets text of the this text note node.'",
     "setText expects a string"},
    {"vtVaultTextNoteNode", "getText", "'Returns the text of this text note node.'", nullptr},
    {"vtVaultTextNoteNode", "setNoteType",
     "'Params: type\\nSets the type of text note for this text note node.'",
     "setNoteType expects a long"},
    {"vtVaultTextNoteNode", "getNoteType",
     "'Returns the type of text note for this text note node.'", nullptr},
    {"vtVaultTextNoteNode", "setNoteSubType",
     "'Params: subType\\nSets the subtype of the this text note node.'",
     "setNoteSubType expects a long"},
    {"vtVaultTextNoteNode", "getNoteSubType", "'Returns the subtype of this text note node.'",
     nullptr},
    {"vtVaultTextNoteNode", "setDeviceInbox",
     "'Params: inboxName,cb=None,cbContext=0\\nSets the device inbox'",
     "setDeviceInbox expects a string, an optional object, and an optional unsigned long"},
    {"vtVaultTextNoteNode", "getDeviceInbox", "'Returns a vtVaultFolderNode'", nullptr},
    {"vtVaultMarkerGameNode", "getGameGuid", "\"Returns the marker game's guid\"", nullptr},
    {"vtVaultMarkerGameNode", "getGameName", "\"Returns the marker game's name\"", nullptr},
    {"vtVaultMarkerGameNode", "getMarkers",
     "'Returns a tuple of markers associated with this game'", nullptr},
    {"vtVaultMarkerGameNode", "getReward",
     "'Returns a string representing the reward for completing this game'", nullptr},
    {"vtVaultMarkerGameNode", "setGameGuid", "\"Params: guid\\nSets the marker game's guid\"",
     "setGameGuid expects a string"},
    {"vtVaultMarkerGameNode", "setGameName", "\"Params: name\\nSets marker game's name\"",
     "setGameName expects a string"},
    {"vtVaultMarkerGameNode", "setMarkers",
     "'Params: markers\\nSets markers associated with this game'",
     "setMarkers expects a sequence of markers (tuple of int, string, vtPoint3, string)"},
    {"vtVaultMarkerGameNode", "setReward",
     "'Params: reward\\nSets the reward for completing this marker game'",
     "setReward expects a string"},
    {"vtVaultImageNode", "setTitle",
     "'Params: title\\nSets the title (caption) of this image node'", "setTitle expects a string"},
    {"vtVaultImageNode", "getTitle", "'Returns the title (caption) of this image node'", nullptr},
    {"vtVaultImageNode", "setImage", "'Params: image\\nSets the image(vtImage) of this image node'",
     "setImage expects a vtImage"},
    {"vtVaultImageNode", "getImage", "'Returns the image(vtImage) of this image node'", nullptr},
    {"vtVaultImageNode", "setImageFromBuf", "'Params: buf\\nSets our image from a buffer'",
     "setImageFromBuf expects a buffer object"},
    {"vtVaultImageNode", "setImageFromScrShot", "'Grabs a screenshot and stuffs it into this node'",
     nullptr},
    {"vtVaultSDLNode", "getIdent", "'UNKNOWN'", nullptr},
    {"vtVaultSDLNode", "setIdent", "'Params: v\\nUNKNOWN'", "setIdent expects an integer"},
    {"vtVaultSDLNode", "initStateDataRecord",
     "'Params: filename,flags\\nRead the SDL Rec from File if needed'",
     "initStateDataRecord expects a string and an int"},
    {"vtVaultSDLNode", "getStateDataRecord",
     "'Returns the vtSDLStateDataRecord associated with this node'", nullptr},
    {"vtVaultSDLNode", "setStateDataRecord",
     "'Params: rec,writeOptions=0\\nSets the vtSDLStateDataRecord'",
     "setStateDataRecord expects a vtSDLStateDataRecord and an optional int"},
    {"vtSDLStateDataRecord", "findVar",
     "'Params: name\\nFinds and returns the specified vtSimpleStateVariable'",
     "findVar expects a string"},
    {"vtSDLStateDataRecord", "getName", "\"Returns our record's name\"", nullptr},
    {"vtSDLStateDataRecord", "getVarList",
     "'Returns the names of the vars we hold as a list of strings'", nullptr},
    {"vtSDLStateDataRecord", "setFromDefaults",
     "'Params: timeStampNow\\nSets all our vars to their defaults'",
     "setFromDefaults expects a boolean"},
    {"vtSimpleStateVariable", "setByte", "\"Params: val,idx=0\\nSets a byte variable's value\"",
     "setByte expects a uint8_t and an optional int"},
    {"vtSimpleStateVariable", "setShort", "\"Params: val,idx=0\\nSets a short variable's value\"",
     "setShort expects a short and an optional int"},
    {"vtSimpleStateVariable", "setFloat", "\"Params: val,idx=0\\nSets a float variable's value\"",
     "setFloat expects a float and an optional int"},
    {"vtSimpleStateVariable", "setDouble", "\"Params: val,idx=0\\nSets a double variable's value\"",
     "setDouble expects a double and an optional int"},
    {"vtSimpleStateVariable", "setInt", "\"Params: val,idx=0\\nSets an int variable's value\"",
     "setInt expects a int and an optional int"},
    {"vtSimpleStateVariable", "setString", "\"Params: val,idx=0\\nSets a string variable's value\"",
     "setString expects a string and an optional int"},
    {"vtSimpleStateVariable", "setBool", "\"Params: val,idx=0\\nSets a boolean variable's value\"",
     "setBool expects a boolean and an optional int"},
    {"vtSimpleStateVariable", "getByte", "\"Params: idx=0\\nReturns a byte variable's value\"",
     "getByte expects an optional int"},
    {"vtSimpleStateVariable", "getShort", "\"Params: idx=0\\nReturns a short variable's value\"",
     "getShort expects an optional int"},
    {"vtSimpleStateVariable", "getInt", "\"Params: idx=0\\nReturns an int variable's value\"",
     "getInt expects an optional int"},
    {"vtSimpleStateVariable", "getFloat", "\"Params: idx=0\\nReturns a float variable's value\"",
     "getFloat expects an optional int"},
    {"vtSimpleStateVariable", "getDouble", "\"Params: idx=0\\nReturns a double variable's value\"",
     "getDouble expects an optional int"},
    {"vtSimpleStateVariable", "getString", "\"Params: idx=0\\nReturns a string variable's value\"",
     "getString expects an optional int"},
    {"vtSimpleStateVariable", "getKey", "\"Params: idx=0\\nReturns a voKey variable's value\"",
     "getKey expects an optional int"},
    {"vtSimpleStateVariable", "getBool", "\"Params: idx=0\\nReturns a boolean variable's value\"",
     "getBool expects an optional int"},
    {"vtSimpleStateVariable", "getType", "\"Returns the variable's type\"", nullptr},
    {"vtSimpleStateVariable", "getDisplayOptions", "\"Returns the variable's display options\"",
     nullptr},
    {"vtSimpleStateVariable", "getDefault", "\"Returns the variable's default\"", nullptr},
    {"vtSimpleStateVariable", "isAlwaysNew", "'Is this variable always new?'", nullptr},
    {"vtSimpleStateVariable", "isInternal", "'Is this an internal variable?'", nullptr},
    {"vtSimpleStateVariable", "isUsed", "'Is this variable used?'", nullptr},
};

// Makes one or two checks for each row, then a few on whole classes. All of them are non-fatal, so
// a single run reports every text that differs, and the class checks at the end run even when rows
// have failed.
TEST_F(VaultNodeTextsTest, ScriptsSeeTheExactTexts) {
    // Each row is checked on its own, with no state carried over: a call with bad arguments gets a
    // newly constructed instance, so a row can be added, moved or removed without affecting the
    // others.
    for (const MethodText& m : kMethodTexts) {
        // Gives, for example, vtVaultNode.getID, which serves both as the start of the Python
        // expression and as the label in failure messages. The first operand must be a
        // std::string, since two plain char pointers cannot be added.
        const std::string method = std::string(m.fClass) + "." + m.fMethod;
        // The comparison is done in Python and only its outcome comes back. For the first row,
        // check evaluates vtVaultNode.getID.__doc__ == 'Returns the unique ID of this
        // vtVaultNode.' and the test expects True. This way the expected text need not be matched
        // to the way Python prints a string. The price is that a mismatch says no more than False,
        // so the failure message evaluates the docstring again and shows the real one. GoogleTest
        // evaluates the streamed part only on failure, so passing rows cost a single evaluation.
        EXPECT_EQ(Eval("V.check(" + Quote(method + ".__doc__ == " + m.fDoc) + ")"), "True")
            << method << ": " << Eval("V.check(" + Quote(method + ".__doc__") + ")");
        // Besides choosing which rows get a call, this protects the concatenation below, because
        // adding a null char pointer to a std::string is undefined behaviour. It also means that
        // methods with a null error, such as removeAllNodes, forceSave or setImageFromScrShot, are
        // never executed here, only asked for their docstrings.
        if (!m.fError)
            continue;
        // An instance of the class itself; vtVaultNode's are the folder's.
        const std::string cls =
            std::string(m.fClass) == "vtVaultNode" ? "vtVaultFolderNode" : m.fClass;
        // One argument pair serves all rows. Two arguments are too many for a method that takes
        // one, such as setID. For save, which takes an optional object and an unsigned long, None
        // can pass as the object but the string 'x' is no number. The setID row evaluates
        // vtVaultFolderNode().setID(None, 'x') and expects "TypeError: setID expects an unsigned
        // long". The exception comes back from check as text and does not end the script. A method
        // that accepted the pair would return something else and fail the comparison.
        EXPECT_EQ(Eval("V.check(" + Quote(cls + "()." + m.fMethod + "(None, 'x')") + ")"),
                  std::string("TypeError: ") + m.fError)
            << method;
    }
    // The class lists are compared in printed form, so a newline in a docstring appears as \n,
    // written \\n in C++, and the tuples must follow the order of the classes in the expression.
    // One differing class fails its whole list. In the last pair, Python evaluates a tuple from
    // left to right, so an error from playerSetOnline shows two things: hasPlayer(-1) raised
    // nothing, although its message speaks of an unsigned long, and 256 is turned down as a
    // boolean. Had -1 been refused, the text would name hasPlayer instead.
    Check({
        {"[(c.__name__, c.__module__, c.__doc__) for c in (vtVaultNode, vtVaultNodeRef, "
         "vtVaultFolderNode, vtVaultAgeInfoListNode, vtVaultPlayerInfoListNode, "
         "vtVaultAgeInfoNode, "
         "vtVaultAgeLinkNode, vtVaultChronicleNode, vtVaultImageNode, vtVaultMarkerGameNode, "
         "vtVaultPlayerInfoNode, vtVaultPlayerNode, vtVaultSDLNode, vtVaultSystemNode, "
         "vtVaultTextNoteNode)]",
         "[('vtVaultNode', 'Vosmar', 'Vault node class'), ('vtVaultNodeRef', 'Vosmar', 'Vault node "
         "relationship pseudo class'), ('vtVaultFolderNode', 'Vosmar', 'Params: n=0\\nVosmar vault "
         "folder node'), ('vtVaultAgeInfoListNode', 'Vosmar', 'Params: n=0\\nVosmar vault age info "
         "list node'), ('vtVaultPlayerInfoListNode', 'Vosmar', 'Params: n=0\\nVosmar vault player "
         "info list node'), ('vtVaultAgeInfoNode', 'Vosmar', 'Params: n=0\\nVosmar vault age info "
         "node'), ('vtVaultAgeLinkNode', 'Vosmar', 'Params: n=0\\nVosmar vault age link node'), "
         "('vtVaultChronicleNode', 'Vosmar', 'Params: n=0\\nVosmar vault chronicle node'), "
         "('vtVaultImageNode', 'Vosmar', 'Params: n=0\\nVosmar vault image node'), "
         "('vtVaultMarkerGameNode', 'Vosmar', 'Params: n=0\\nVosmar vault age info node'), "
         "('vtVaultPlayerInfoNode', 'Vosmar', 'Vosmar vault folder node'), ('vtVaultPlayerNode', "
         "'Vosmar', 'Vosmar vault player node'), ('vtVaultSDLNode', 'Vosmar', 'Vosmar vault SDL "
         "node'), ('vtVaultSystemNode', 'Vosmar', 'Vosmar vault system node'), "
         "('vtVaultTextNoteNode', 'Vosmar', 'Vosmar vault text note node')]"},
        {"[(c.__name__, c.__module__, c.__doc__) for c in (vtSDLStateDataRecord, "
         "vtSimpleStateVariable)]",
         "[('vtSDLStateDataRecord', 'Vosmar', 'Basic SDL state data record class'), "
         "('vtSimpleStateVariable', 'Vosmar', 'Basic SDL state data record class')]"},
        {"(vtVaultPlayerInfoListNode().hasPlayer(-1), "
         "vtVaultPlayerInfoNode().playerSetOnline(256))",
         "TypeError: playerSetOnline expects a boolean"},
    });
}

} // namespace
