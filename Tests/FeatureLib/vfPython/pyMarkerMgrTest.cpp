// Python code driving the marker manager through vtMarkerMgr; the test
// reads the manager's markers back. No marker page is loaded, so markers
// stay without clones and are still counted, selected and captured.
#include "support/PageResMgr.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "vfCharacter/vfMarkerMgr.h"

#include <gtest/gtest.h>

namespace {

// Drives the marker manager from Python and compares the Python answers with the type, position
// and visibility that the C++ manager holds for each marker. The selection is a bare id kept apart
// from the markers, so it can name an id that no marker has and it outlives the marker's removal.
// SetUp starts the script engine before running any script, then puts the manager into a known
// state: no markers, no selection, respawn off and local markers hidden. TearDown shuts the
// manager down so that nothing carries over into the next test.
class MarkerMgrScriptTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        test::PageResMgrFixture::SetUp();
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\n"
                                    "import VosmarConstants\n"
                                    "mm = vtMarkerMgr(1, 'ignored', x=2)\n"
                                    "mm.removeAllMarkers()\n"
                                    "mm.clearSelectedMarker()\n"
                                    "mm.setMarkersRespawn(0)\n"
                                    "mm.hideMarkersLocal()\n"));
    }
    void TearDown() override {
        // The manager goes before the base fixture is torn down.
        vfMarkerMgr::Shutdown();
        test::PageResMgrFixture::TearDown();
    }

    // Null means either that there is no manager or that no marker has this id.
    static const vfMarkerInfo* Marker(uint32_t id) {
        vfMarkerMgr* mgr = vfMarkerMgr::Peek();
        return mgr ? mgr->GetMarker(id) : nullptr;
    }
};

TEST_F(MarkerMgrScriptTest, SelectionFollowsIdsWhetherOrNotAMarkerHasThem) {
    // A tuple is evaluated from left to right, so each case makes its call and then reads the
    // resulting state. -1 is both the answer for no selection and a value that clears it.
    test::CheckScript({
        {"mm.getSelectedMarker()", "-1"},
        {"(mm.setSelectedMarker(9), mm.getSelectedMarker())", "(None, 9)"},
        // A marker added later under the selected id is not highlighted.
        {"(mm.addMarker(vtPoint3(1, 2, 3), 9, 1), mm.getSelectedMarker())", "(None, 9)"},
        {"(mm.setSelectedMarker(-1), mm.getSelectedMarker())", "(None, -1)"},
        {"(mm.setSelectedMarker(9), mm.clearSelectedMarker(), mm.getSelectedMarker())",
         "(None, None, -1)"},
    });
    ASSERT_NE(Marker(9), nullptr);
    // By now id 9 has been selected once more and then cleared, and the marker reads as open
    // again.
    EXPECT_EQ(Marker(9)->GetType(), vfMarkerInfo::kMarkerOpen);

    test::CheckScript({
        {"mm.setSelectedMarker(9)", "None"},
        // Removing the selected marker keeps the selection.
        {"(mm.removeMarker(9), mm.getSelectedMarker())", "(None, 9)"},
        {"mm.removeMarker(12345)", "None"},
    });
    EXPECT_EQ(Marker(9), nullptr);
}

// The second addMarker for id 4 takes the place of the first: the count stays 1 and x is 5, not 1.
TEST_F(MarkerMgrScriptTest, AddingAnIdTwiceKeepsOneMarker) {
    // A Python subclass shows that the argument check also accepts types derived from vtPoint3.
    ASSERT_EQ(test::ExecScript("class SubPoint(vtPoint3): pass"), "");
    test::CheckScript({
        {"mm.addMarker(vtPoint3(1, 2, 3), 4, 0)", "None"},
        {"mm.addMarker(SubPoint(5, 6, 7), 4, 1)", "None"},
        {"mm.setSelectedMarker(4)", "None"},
    });
    vfMarkerMgr* mgr = vfMarkerMgr::Peek();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->GetNumMarkers(), 1u);
    ASSERT_NE(Marker(4), nullptr);
    EXPECT_EQ(Marker(4)->GetPosition().fX, 5.0f);
    // The marker existed when setSelectedMarker(4) was called, so unlike one added under an id
    // already selected, it is highlighted.
    EXPECT_EQ(Marker(4)->GetType(), vfMarkerInfo::kMarkerLocalSelected);
    EXPECT_EQ(test::EvalScript("(mm.removeAllMarkers(), mm.getSelectedMarker())"), "(None, 4)");
    // Removing all markers empties the manager but does not replace it, so the same pointer can
    // still be read.
    EXPECT_EQ(mgr->GetNumMarkers(), 0u);
}

TEST_F(MarkerMgrScriptTest, CapturesColourAndHideByTeamAndRespawn) {
    // Team 1 gives green, team 2 red and 0 open; a quest capture gives green for 1 and open for 0.
    // No marker has id 77, and capturing it raises nothing, as the empty result shows.
    ASSERT_EQ(test::ExecScript("for i in (1, 2, 3, 4): mm.addMarker(vtPoint3(i, 0, 0), i, 0)\n"
                               "mm.captureTeamMarker(1, 2)\n"
                               "mm.captureTeamMarker(2, 1)\n"
                               "mm.captureQuestMarker(3, 1)\n"
                               "mm.captureTeamMarker(77, 2)\n"),
              "");
    // With respawn off a captured marker is hidden as well as coloured.
    EXPECT_EQ(Marker(1)->GetType(), vfMarkerInfo::kMarkerRed);
    EXPECT_FALSE(Marker(1)->IsVisible());
    EXPECT_EQ(Marker(2)->GetType(), vfMarkerInfo::kMarkerGreen);
    EXPECT_EQ(Marker(3)->GetType(), vfMarkerInfo::kMarkerGreen);
    EXPECT_FALSE(Marker(3)->IsVisible());

    // Respawning markers keep their visibility and freeze instead.
    test::CheckScript({
        {"(mm.setMarkersRespawn(5), mm.getMarkersRespawn())", "(None, True)"},
        {"mm.captureQuestMarker(4, 0)", "None"},
        {"mm.captureTeamMarker(1, 0)", "None"},
    });
    // With respawn on a capture leaves visibility alone in both directions: marker 4 was visible
    // and stays so, while marker 1 was hidden earlier and stays hidden even though it is open
    // again.
    EXPECT_TRUE(Marker(4)->IsVisible());
    EXPECT_EQ(Marker(4)->GetType(), vfMarkerInfo::kMarkerOpen);
    EXPECT_FALSE(Marker(1)->IsVisible());
    EXPECT_EQ(Marker(1)->GetType(), vfMarkerInfo::kMarkerOpen);

    // Showing and hiding act on captured markers too: 1 and 3, hidden by their capture, come back.
    test::CheckScript({
        {"(mm.showMarkersLocal(), mm.areLocalMarkersShowing())", "(None, True)"},
    });
    EXPECT_TRUE(Marker(1)->IsVisible());
    EXPECT_TRUE(Marker(3)->IsVisible());
    test::CheckScript({
        {"(mm.hideMarkersLocal(), mm.areLocalMarkersShowing())", "(None, False)"},
    });
    EXPECT_FALSE(Marker(2)->IsVisible());
}

TEST_F(MarkerMgrScriptTest, ErrorsDocsAndConstants) {
    // A wrong type in any position gives the method's one error text, which names all its
    // parameters.
    test::CheckScript({
        {"mm.addMarker(1, 2, 3)",
         "TypeError: addMarker expects a vtPoint3, an unsigned long, and a bool"},
        {"mm.addMarker(vtPoint3(), 'x', 0)",
         "TypeError: addMarker expects a vtPoint3, an unsigned long, and a bool"},
        {"mm.removeMarker('x')", "TypeError: removeMarker expects an unsigned long"},
        {"mm.setSelectedMarker(None)", "TypeError: setSelectedMarker expects an unsigned long"},
        {"mm.setMarkersRespawn('x')", "TypeError: setMarkersRespawn expects a boolean"},
        {"mm.captureQuestMarker(1)",
         "TypeError: captureQuestMarker expects an unsigned long and a bool"},
        {"mm.captureTeamMarker(1, 'x')",
         "TypeError: captureTeamMarker expects an unsigned long and an int"},
        {"vtMarkerMgr.__doc__", "Marker manager accessor class"},
        {"type(mm).__module__ + '.' + type(mm).__name__", "Vosmar.vtMarkerMgr"},
        {"vtMarkerMgr.addMarker.__doc__",
         "Params: x, y, z, id, justCreated\nAdd a marker in the specified location with the "
         "specified id"},
        {"vtMarkerMgr.captureTeamMarker.__doc__",
         "Params: id, team\nSets a marker as captured by the specified team (0 = not captured)"},
        {"int(VosmarConstants.VtMarkerMsgType.kMarkerCaptured)", "0"},
    });
    vfMarkerMgr* mgr = vfMarkerMgr::Peek();
    ASSERT_NE(mgr, nullptr);
    // The refused addMarker calls must not leave a marker behind.
    EXPECT_EQ(mgr->GetNumMarkers(), 0u);
}

} // namespace
