// Deferred destruction: gone for references at once, removed at the end of the frame.
#include <gtest/gtest.h>

#include "testing/TestHarness.h"
#include "tests/engine_core/Probe.h"

using engine::Object;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;
using probe::IndexOf;
using probe::Journal;
using probe::Probe;

namespace {

// The scene has five objects: Canvas with the children Panel and Other, Label below Panel, and a
// second root named Last. All but Canvas carry a Probe, so Canvas leaves no journal entries.
class Destroy : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        engine::SceneManager::RegisterScene("Hud", [](Scene& s) {
            SceneObject* canvas = s.CreateObject("Canvas");
            SceneObject* panel = canvas->CreateChild("Panel");
            panel->AddComponent<Probe>();
            panel->CreateChild("Label")->AddComponent<Probe>();
            canvas->CreateChild("Other")->AddComponent<Probe>();
            s.CreateObject("Last")->AddComponent<Probe>();
        });
        ASSERT_TRUE(h.LoadScene("Hud"));
        h.Step();
        // Cleared again after the first frame, so that the tests see only the callbacks they cause
        // and none from loading.
        Journal().clear();
    }
    engine::TestHarness h;
};

TEST_F(Destroy, AnObjectReadsAsGoneAtOnceAndIsRemovedAtTheEndOfTheFrame) {
    SceneObject* panel = h.Find("Canvas/Panel");
    // The references are taken before the Destroy, since Find no longer returns the object
    // afterwards.
    Ref<SceneObject> panelRef(panel);
    Ref<SceneObject> labelRef(h.Find("Canvas/Panel/Label"));
    Ref<Probe> labelProbe(labelRef->GetComponent<Probe>());
    Ref<SceneObject> canvasRef(h.Find("Canvas"));

    Object::Destroy(panel);
    EXPECT_FALSE(panelRef);
    EXPECT_FALSE(labelRef) << "children go with it";
    EXPECT_FALSE(labelProbe) << "and their components";
    EXPECT_TRUE(panelRef == nullptr);
    EXPECT_EQ(labelProbe.get(), nullptr);
    EXPECT_TRUE(canvasRef);
    EXPECT_EQ(h.Find("Canvas/Panel"), nullptr);
    // Five objects less Panel and Label. This count drops at once, while childCount below changes
    // only when the frame ends.
    EXPECT_EQ(h.scene()->objectCount(), 3u);
    EXPECT_EQ(canvasRef->childCount(), 2) << "still in the hierarchy until the end of the frame";
    EXPECT_TRUE(Journal().empty()) << "no callbacks before the end of the frame";

    Object::Destroy(panel);  // a second Destroy in the same frame is harmless
    h.Step();
    EXPECT_EQ(canvasRef->childCount(), 1);
    EXPECT_EQ(canvasRef->GetChild(0)->name, "Other");
    // The objects miss Update in the very frame in which they were destroyed, although they are
    // removed only at its end.
    EXPECT_EQ(probe::CountOf("Update:Panel"), 0);
    EXPECT_EQ(probe::CountOf("Update:Label"), 0);
    EXPECT_EQ(probe::CountOf("Update:Other"), 1);
    EXPECT_LT(IndexOf("LateUpdate:Last"), IndexOf("OnDestroy:Label")) << "destruction is the end of the frame";
    EXPECT_EQ(probe::CountOf("OnDestroy:Panel"), 1);
    EXPECT_EQ(probe::CountOf("OnDestroy:Label"), 1);
    // The control block outlives the object, so it can still be asked once the object itself has
    // been freed.
    EXPECT_TRUE(panelRef.control()->deleted);
}

TEST_F(Destroy, AComponentAloneGoesWhileItsObjectStays) {
    SceneObject* last = h.Find("Last");
    Ref<Probe> p(last->GetComponent<Probe>());
    Object::Destroy(p.get());
    EXPECT_FALSE(p);
    EXPECT_EQ(last->GetComponent<Probe>(), nullptr);
    // GetComponent already skips the component, but it is counted until the end of the frame.
    EXPECT_EQ(last->componentCount(), 1);
    h.Step();
    EXPECT_EQ(last->componentCount(), 0);
    EXPECT_EQ(probe::CountOf("Update:Last"), 0);
    EXPECT_EQ(Journal().back(), "OnDestroy:Last");
    // IndexOf gives -1 for a missing entry. OnDestroy is the last entry, so OnDisable came before
    // it.
    EXPECT_NE(IndexOf("OnDisable:Last"), -1);
    EXPECT_TRUE(Ref<SceneObject>(last));
}

TEST_F(Destroy, DestroyImmediateRunsCallbacksAndFreesNow) {
    Ref<SceneObject> other(h.Find("Canvas/Other"));
    Object::DestroyImmediate(other.get());
    // Both callbacks have run without a Step, and the whole journal is compared, so a stray extra
    // call would fail as well.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnDisable:Other", "OnDestroy:Other"}));
    EXPECT_TRUE(other.control()->deleted);
    EXPECT_EQ(h.Find("Canvas")->childCount(), 1);
    h.Step();
    // The next frame does not run the callback a second time.
    EXPECT_EQ(probe::CountOf("OnDestroy:Other"), 1);
}

// Destroys another object from OnDestroy: that one goes in the same end-of-frame pass.
class ChainDestroyer : public engine::Behaviour {
public:
    // Set by the test. As a Ref it reads as null if the target is already gone.
    Ref<SceneObject> next;
    void OnDestroy() override {
        probe::Note("OnDestroy:Chain");
        Object::Destroy(next.get());
    }
};

TEST_F(Destroy, DestroyCalledFromOnDestroyIsHandledInTheSamePass) {
    SceneObject* chain = h.scene()->CreateObject("Chain");
    chain->AddComponent<ChainDestroyer>()->next = h.Find("Last");
    Object::Destroy(chain);
    // One step has to be enough: if the second destruction waited for the next frame, the count
    // below would still be 0.
    h.Step();
    EXPECT_EQ(probe::CountOf("OnDestroy:Last"), 1);
    EXPECT_EQ(h.Find("Last"), nullptr);
    // Chain and Last are both gone, which leaves Canvas as the only root.
    EXPECT_EQ(h.scene()->rootCount(), 1);
}

TEST_F(Destroy, UnloadingTheSceneDestroysEverythingChildrenFirst) {
    // Takes effect at once, so the journal is read without a Step.
    engine::SceneManager::UnloadActiveScene();
    EXPECT_LT(IndexOf("OnDestroy:Label"), IndexOf("OnDestroy:Panel"));
    for (const char* n : {"Panel", "Label", "Other", "Last"})
        EXPECT_EQ(probe::CountOf(std::string("OnDestroy:") + n), 1) << n;
    EXPECT_EQ(engine::SceneManager::activeScene(), nullptr);
    h.Step();  // a frame with no scene does nothing
}

}  // namespace
