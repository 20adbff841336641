// Scenes by name, finding objects by path and tag, object templates, the services reset point.
#include <gtest/gtest.h>

#include "engine/core/StaticReset.h"
#include "engine/core/Template.h"
#include "testing/TestHarness.h"
#include "tests/engine_core/Probe.h"

using engine::Object;
using engine::Ref;
using engine::Scene;
using engine::SceneManager;
using engine::SceneObject;
using probe::IndexOf;
using probe::Journal;
using probe::Note;
using probe::Probe;

namespace {

// Static state that must survive scene changes, as the game's level choice does.
int gCarriedLevel = 0;

// Fixture whose scene builders write to the same journal as the probes, so a test can compare when
// a build ran with when objects woke, updated or died.
class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        SceneManager::RegisterScene("Menu", [](Scene& s) {
            Note("Build:Menu");
            s.CreateObject("MenuRoot")->AddComponent<Probe>();
        });
        // The builder runs at load time, not here, so it reads whatever gCarriedLevel holds then.
        // A test that sets it to 17 before loading gets "Build:Level 17" in the journal.
        SceneManager::RegisterScene("Level", [](Scene& s) {
            Note("Build:Level " + std::to_string(gCarriedLevel));
            s.CreateObject("LevelRoot")->AddComponent<Probe>();
        });
    }
    engine::TestHarness h;
};

// Asks for a scene from Update, as a menu button would.
class Loader : public engine::Behaviour {
public:
    std::string target;
    void Update() override {
        // The exchange empties target before the request goes out, so later Updates ask for
        // nothing and the scene is requested once.
        if (!target.empty()) SceneManager::LoadScene(std::exchange(target, ""));
    }
};

// The request is made in Update, yet the old scene still gets its LateUpdate. Only then do its
// objects die, the new scene is built and woken, and sceneLoaded fires.
TEST_F(Scenes, LoadSceneReplacesTheSceneAtTheEndOfTheFrameAndStaticStateSurvives) {
    ASSERT_TRUE(h.LoadScene("Menu"));
    h.Step();
    // Held as a Ref because it is tested after the object is gone. A Ref turns false then, where a
    // raw pointer would dangle.
    Ref<SceneObject> menuRoot(h.Find("MenuRoot"));
    gCarriedLevel = 17;
    menuRoot->AddComponent<Loader>()->target = "Level";
    int loaded = 0;
    SceneManager::sceneLoaded().Subscribe([&](Scene& s) {
        ++loaded;
        Note("Loaded:" + s.name());
    });
    // Drops the Menu scene's earlier entries, so the index comparisons below see only the frame
    // that switches scenes.
    Journal().clear();
    h.Step();  // the loader asks in this frame's Update; the frame itself still runs in full
    EXPECT_EQ(h.scene()->name(), "Level");
    EXPECT_FALSE(menuRoot);
    EXPECT_EQ(h.Find("MenuRoot"), nullptr);
    ASSERT_NE(h.Find("LevelRoot"), nullptr);
    EXPECT_LT(IndexOf("LateUpdate:MenuRoot"), IndexOf("OnDestroy:MenuRoot"));
    EXPECT_LT(IndexOf("OnDestroy:MenuRoot"), IndexOf("Build:Level 17")) << "old objects go before the new build";
    EXPECT_LT(IndexOf("Awake:LevelRoot"), IndexOf("Loaded:Level"));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(probe::CountOf("Start:LevelRoot"), 0) << "Start waits for the next frame";
    h.Step();
    EXPECT_EQ(probe::CountOf("Start:LevelRoot"), 1);
    EXPECT_EQ(gCarriedLevel, 17);
}

// An unregistered name is refused when it is asked for, both by the deferred LoadScene and by
// LoadSceneNow, and neither touches the running scene.
TEST_F(Scenes, AnUnknownSceneLogsAnErrorAndTheCurrentSceneStays) {
    ASSERT_TRUE(h.LoadScene("Menu"));
    SceneManager::LoadScene("Nowhere");
    EXPECT_EQ(h.errors(), std::vector<std::string>{
                              "Scene 'Nowhere' couldn't be loaded because it has not been registered"});
    // Nothing was queued, so the two steps below have no load to carry out at the end of a frame.
    EXPECT_TRUE(SceneManager::pendingScene().empty());
    h.Step(2);
    EXPECT_EQ(h.scene()->name(), "Menu");
    EXPECT_NE(h.Find("MenuRoot"), nullptr);
    EXPECT_EQ(probe::CountOf("OnDestroy:MenuRoot"), 0);

    // The immediate form reports failure by its return value and logs as well, which brings the
    // error count from 1 to 2.
    EXPECT_FALSE(SceneManager::LoadSceneNow("Nowhere"));
    EXPECT_EQ(h.errors().size(), 2u);
    EXPECT_EQ(h.scene()->name(), "Menu");
    EXPECT_FALSE(SceneManager::HasScene("Nowhere"));
    EXPECT_TRUE(SceneManager::HasScene("Menu"));
}

TEST_F(Scenes, ObjectsAreFoundByPathInactiveOnesTooAndByTagActiveOnesOnly) {
    SceneManager::RegisterScene("Ui", [](Scene& s) {
        SceneObject* canvas = s.CreateObject("Canvas");
        SceneObject* pause = canvas->CreateChild("PausePanel");
        // Active itself but under an inactive parent, so finding it shows that a path search
        // passes through inactive objects.
        pause->CreateChild("ResumeButton");
        pause->SetActive(false);
        // Shares its first letters with PausePanel, so a search that matched prefixes could pick
        // the wrong child.
        canvas->CreateChild("PausePanelShadow");
        SceneObject* player = s.CreateObject("Player");
        player->tag = "Player";
        SceneObject* ghost = s.CreateObject("Ghost");
        ghost->tag = "Player";
        ghost->SetActive(false);
        s.CreateObject("Canvas");  // a second root of the same name
    });
    ASSERT_TRUE(h.LoadScene("Ui"));
    SceneObject* button = h.Find("Canvas/PausePanel/ResumeButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->path(), "Canvas/PausePanel/ResumeButton");
    EXPECT_EQ(h.Find("/Canvas/PausePanel/ResumeButton"), button);
    // The first Canvas is the one with children. Getting the same button from here shows that a
    // duplicated root name resolves to the root created first.
    EXPECT_EQ(h.Find("Canvas")->Find("PausePanel/ResumeButton"), button);
    EXPECT_EQ(&h.Find("Canvas")->transform().Find("PausePanel/ResumeButton")->sceneObject()->transform(),
              &button->transform());
    EXPECT_EQ(h.Find("Canvas/PausePanel/Missing"), nullptr);
    EXPECT_EQ(h.Find("Canvas/Pause"), nullptr) << "names match whole";
    EXPECT_EQ(h.Find(""), nullptr);

    SceneObject* player = h.scene()->FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name, "Player");
    // Ghost carries the tag too but is inactive, so the count is 1 and not 2.
    EXPECT_EQ(h.scene()->FindAllWithTag("Player").size(), 1u);
    EXPECT_EQ(h.scene()->FindWithTag("Enemy"), nullptr);
    EXPECT_EQ(h.Find("Ghost")->tag, "Player");
    // The roots are two Canvas objects, Player and Ghost. Adding PausePanel, ResumeButton and
    // PausePanelShadow gives the 7 below, so inactive objects count as well.
    EXPECT_EQ(h.scene()->rootObjects().size(), 4u);
    EXPECT_EQ(h.scene()->objectCount(), 7u);

    // There is no Step before the next check. A destroyed object must drop out of the tag search
    // at once, even though its teardown waits for the frame.
    Object::Destroy(player);
    EXPECT_EQ(h.scene()->FindWithTag("Player"), nullptr);
}

// An alert as a template build makes it: fields wired after AddComponent, read in Awake.
class Alert : public engine::Behaviour {
public:
    Ref<SceneObject> okButton;
    bool hadButtonInAwake = false;
    // Sees the button only if Awake is held back until the builder has returned. Awake run inside
    // AddComponent would find okButton still empty.
    void Awake() override { hadButtonInAwake = bool(okButton); }
};

// Each Instantiate runs the builder again instead of copying an earlier result, and the finished
// tree is awake by the time the call returns.
TEST_F(Scenes, TemplatesBuildFreshTreesAndWakeThemAfterTheBuild) {
    ASSERT_TRUE(h.LoadScene("Menu"));
    SceneObject* canvas = h.scene()->CreateObject("Canvas");
    int builds = 0;
    engine::Template<Alert> alertTemplate([&](SceneObject* parent) {
        ++builds;
        SceneObject* root = SceneObject::Create("Alert", parent);
        Alert* alert = root->AddComponent<Alert>();
        // Wired after AddComponent has returned, which is the order that hadButtonInAwake checks.
        alert->okButton = root->CreateChild("OkButton");
        return alert;
    });
    ASSERT_TRUE(alertTemplate);
    // A template without a builder tests false, so callers can check one before using it.
    EXPECT_FALSE(engine::Template<Alert>());

    // The parent can be given as an object, as its transform, or left out. The first two end up
    // under canvas, which is why its child count is 2 further down.
    Alert* a = alertTemplate.Instantiate(canvas);
    Alert* b = alertTemplate.Instantiate(&canvas->transform());
    Alert* c = alertTemplate.Instantiate();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(builds, 3);
    EXPECT_NE(a, b);
    EXPECT_NE(a->okButton.get(), b->okButton.get());
    EXPECT_EQ(a->sceneObject()->parent(), canvas);
    EXPECT_EQ(b->sceneObject()->parent(), canvas);
    EXPECT_EQ(c->sceneObject()->parent(), nullptr) << "no parent: a root of the active scene";
    EXPECT_EQ(canvas->childCount(), 2);
    EXPECT_TRUE(a->hadButtonInAwake && b->hadButtonInAwake && c->hadButtonInAwake);
    EXPECT_TRUE(a->awoken() && a->isActiveAndEnabled());

    Object::Destroy(a->sceneObject());
    // Destroy is deferred, so the child count falls from 2 to 1 only after a frame has run.
    h.Step();
    EXPECT_TRUE(b->okButton) << "destroying one copy leaves the others";
    EXPECT_EQ(canvas->childCount(), 1);

    // With no scene the template must give up before calling the builder: the result is null, an
    // error is logged and builds stays at 3.
    SceneManager::UnloadActiveScene();
    EXPECT_EQ(alertTemplate.Instantiate(), nullptr) << "no scene to build in";
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(h.HasError("no active scene"));
}

TEST(StaticReset, ResetAllCallsEachHookOnceAndANamedHookIsReplaced) {
    // Hooks stay registered for the whole program, so they count into statics.
    static int first = 0, second = 0, unnamed = 0;
    // Both registrations use one name, so the second takes the place of the first. After the reset
    // first is still 0 and second is 1.
    engine::StaticReset::RegisterReset("TestService", [] { ++first; });
    engine::StaticReset::RegisterReset("TestService", [] { ++second; });
    engine::StaticReset::RegisterReset([] { ++unnamed; });
    int unnamedBefore = unnamed;
    engine::StaticReset::ResetAll();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(unnamed, unnamedBefore + 1);
}

// Makes engine state differ from its defaults in several ways, then checks that one ResetAll
// undoes them while scene registrations are kept.
TEST(StaticReset, ResetAllUnloadsTheSceneAndClearsEngineStatics) {
    {
        engine::TestHarness h;
        SceneManager::RegisterScene("Reset", [](Scene& s) { s.CreateObject("Thing"); });
        ASSERT_TRUE(h.LoadScene("Reset"));
        engine::Time::SetTimeScale(0.25f);
        h.Step(3);
        // Leaves a load waiting, since LoadScene acts only at the end of a frame. Without it the
        // pendingScene check below would have nothing to prove.
        SceneManager::LoadScene("Reset");
        engine::StaticReset::ResetAll();
        EXPECT_EQ(SceneManager::activeScene(), nullptr);
        EXPECT_TRUE(SceneManager::pendingScene().empty());
        EXPECT_EQ(engine::Time::frameCount(), 0);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_TRUE(SceneManager::HasScene("Reset")) << "registrations stay";
    }
}

}  // namespace
