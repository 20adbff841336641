// Component lifecycle order: Awake/Start across a new scene, parents and children, activation and
// enabling, objects made during a frame, and changes to the lists while they are walked.
#include <gtest/gtest.h>

#include <stdexcept>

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

// The journal outlives each test because it is a function static, so SetUp empties it. Members are
// built before SetUp runs, so anything written while the harness was being constructed is dropped
// too. Tests that compare the whole journal depend on this clean start.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    engine::TestHarness h;
};

// A probe whose Awake makes a new object with another probe (work done at creation).
class SpawnOnAwake : public Probe {
public:
    // Calls the base hook first, so this object's own Awake entry comes before that of the object
    // it makes. The new object gets a plain Probe; giving it this class as well would make every
    // Awake create another object without end.
    void Awake() override {
        Probe::Awake();
        sceneObject()->scene()->CreateObject("Spawned")->AddComponent<Probe>();
    }
};

// The builder mixes the hard cases: a child component added before its parent's, a grandchild, and
// an object born inside another's Awake. Loading alone must leave the journal without a Start
// entry, and the single Step then supplies Start and Update for the order checks.
TEST_F(Lifecycle, EveryAwakeOfANewSceneRunsBeforeAnyStartParentsFirst) {
    engine::SceneManager::RegisterScene("Order", [](Scene& s) {
        SceneObject* a = s.CreateObject("A");
        SceneObject* child = a->CreateChild("AChild");
        child->AddComponent<Probe>();  // added before its parent's: the parent still wakes first
        a->AddComponent<Probe>();
        child->CreateChild("AGrandchild")->AddComponent<Probe>();
        s.CreateObject("B")->AddComponent<SpawnOnAwake>();
    });
    ASSERT_TRUE(h.LoadScene("Order"));
    EXPECT_TRUE(probe::With("Start:").empty()) << "Start must wait for the first frame";
    h.Step();

    // The scan keeps the largest Awake index and the smallest Start index, so one comparison
    // covers every pair. Starting firstStart at the journal's size means a journal with no Start
    // entry would still pass that comparison; the counts further down catch that case.
    int lastAwake = -1, firstStart = int(Journal().size());
    for (int i = 0; i < int(Journal().size()); ++i) {
        // rfind with position 0 can match at the very beginning only, which makes it a prefix
        // test.
        if (Journal()[i].rfind("Awake:", 0) == 0) lastAwake = i;
        if (Journal()[i].rfind("Start:", 0) == 0) firstStart = std::min(firstStart, i);
    }
    EXPECT_LT(lastAwake, firstStart);
    EXPECT_LT(IndexOf("Awake:A"), IndexOf("Awake:AChild"));
    EXPECT_LT(IndexOf("Awake:AChild"), IndexOf("Awake:AGrandchild"));
    EXPECT_LT(IndexOf("Awake:A"), IndexOf("OnEnable:A"));
    // The counts come before the order check for a reason: IndexOf gives -1 for a missing entry,
    // and -1 would pass as "earlier". Once Start is known to be present, a missing Update fails
    // the comparison.
    for (const char* name : {"A", "AChild", "AGrandchild", "B", "Spawned"}) {
        EXPECT_EQ(probe::CountOf(std::string("Awake:") + name), 1) << name;
        EXPECT_EQ(probe::CountOf(std::string("Start:") + name), 1) << name;
        EXPECT_LT(IndexOf(std::string("Start:") + name), IndexOf(std::string("Update:") + name)) << name;
    }
}

// Destroys a three-level tree through its root. Mid and Side are siblings, and the test fixes no
// order between them, only that both go before Root.
TEST_F(Lifecycle, DestructionRunsChildrenBeforeParentsAndDisableBeforeDestroy) {
    engine::SceneManager::RegisterScene("Tree", [](Scene& s) {
        SceneObject* root = s.CreateObject("Root");
        root->AddComponent<Probe>();
        SceneObject* mid = root->CreateChild("Mid");
        mid->AddComponent<Probe>();
        mid->CreateChild("Leaf")->AddComponent<Probe>();
        root->CreateChild("Side")->AddComponent<Probe>();
    });
    ASSERT_TRUE(h.LoadScene("Tree"));
    h.Step();
    // Drops the entries from loading and the first frame, so the index checks look at the teardown
    // alone.
    Journal().clear();
    Object::Destroy(h.Find("Root"));
    h.Step();
    EXPECT_LT(IndexOf("OnDestroy:Leaf"), IndexOf("OnDestroy:Mid"));
    EXPECT_LT(IndexOf("OnDestroy:Mid"), IndexOf("OnDestroy:Root"));
    EXPECT_LT(IndexOf("OnDestroy:Side"), IndexOf("OnDestroy:Root"));
    // This loop also covers the -1 case of the comparisons above. OnDisable must be found, so its
    // index is 0 or more, and OnDestroy must lie beyond it, so OnDestroy has to be present as
    // well.
    for (const char* name : {"Root", "Mid", "Leaf", "Side"}) {
        EXPECT_NE(IndexOf(std::string("OnDisable:") + name), -1) << name;
        EXPECT_LT(IndexOf(std::string("OnDisable:") + name), IndexOf(std::string("OnDestroy:") + name)) << name;
    }
}

// One way of keeping a component quiet. The text in what becomes the suffix of the generated test
// name, so it must be unique among the cases and hold only characters that GoogleTest accepts in
// names.
struct QuietCase {
    const char* what;
    bool disableComponent, deactivateSelf, deactivateParent;
};

class NoUpdateWhenOff : public Lifecycle, public ::testing::WithParamInterface<QuietCase> {};

// The component is switched off while the scene is being built, before it has had a frame. That
// way the test covers a Start that is held back, not just updates that stop.
TEST_P(NoUpdateWhenOff, GetsNoFrameCallsUntilSwitchedBackOn) {
    const QuietCase& c = GetParam();
    SceneObject* parent = nullptr;
    SceneObject* obj = nullptr;
    Probe* p = nullptr;
    // The builder captures this test's locals by reference and fills them in when LoadScene runs
    // it, so this registration is usable only while the test body is running.
    engine::SceneManager::RegisterScene("Quiet", [&](Scene& s) {
        parent = s.CreateObject("Parent");
        obj = parent->CreateChild("Obj");
        p = obj->AddComponent<Probe>();
        if (c.disableComponent) p->SetEnabled(false);
        if (c.deactivateSelf) obj->SetActive(false);
        if (c.deactivateParent) parent->SetActive(false);
    });
    ASSERT_TRUE(h.LoadScene("Quiet"));
    h.Step(3);
    EXPECT_EQ(p->updates, 0);
    EXPECT_EQ(p->lateUpdates, 0);
    EXPECT_EQ(p->fixedUpdates, 0);
    EXPECT_EQ(probe::CountOf("Start:Obj"), 0) << "Start waits until it is active and enabled";
    EXPECT_FALSE(p->isActiveAndEnabled());

    // All three switches are turned on whichever one the case turned off; the two that were on
    // already must have no effect. The counts after two steps show this: 2 updates, with no
    // catching up for the 3 quiet frames, one Start and one Awake.
    p->SetEnabled(true);
    obj->SetActive(true);
    parent->SetActive(true);
    EXPECT_TRUE(p->isActiveAndEnabled());
    h.Step(2);
    EXPECT_EQ(p->updates, 2);
    EXPECT_EQ(probe::CountOf("Start:Obj"), 1);
    EXPECT_EQ(probe::CountOf("Awake:Obj"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoUpdateWhenOff,
                         ::testing::Values(QuietCase{"DisabledComponent", true, false, false},
                                           QuietCase{"InactiveObject", false, true, false},
                                           QuietCase{"InactiveParent", false, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Compares the whole journal after each change, so an extra, missing or misplaced call fails. No
// frame is stepped after the first, which shows that the hooks run inside SetActive and SetEnabled
// themselves.
TEST_F(Lifecycle, SetActiveAndSetEnabledSendOnDisableAndOnEnableOncePerChange) {
    engine::SceneManager::RegisterScene("Toggle", [](Scene& s) {
        SceneObject* panel = s.CreateObject("Panel");
        panel->AddComponent<Probe>();
        panel->CreateChild("Button")->AddComponent<Probe>();
    });
    ASSERT_TRUE(h.LoadScene("Toggle"));
    h.Step();
    SceneObject* panel = h.Find("Panel");
    Journal().clear();

    // The second call changes nothing and must add no entries. Switching off reports the child
    // before the parent, while switching on, checked below, reports the parent first.
    panel->SetActive(false);
    panel->SetActive(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnDisable:Button", "OnDisable:Panel"}));
    // Switching off a parent changes the child's effective state but leaves its own flag alone,
    // which is how the child comes back when the panel does.
    EXPECT_FALSE(h.Find("Panel/Button")->activeInHierarchy());
    EXPECT_TRUE(h.Find("Panel/Button")->activeSelf());

    Journal().clear();
    panel->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnEnable:Panel", "OnEnable:Button"}));

    Journal().clear();
    Probe* button = h.Find("Panel/Button")->GetComponent<Probe>();
    button->SetEnabled(false);
    button->SetEnabled(false);
    button->SetEnabled(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnDisable:Button", "OnEnable:Button"}));

    // A disabled component under an object switched off and on stays quiet.
    Journal().clear();
    // OnDisable:Button comes from this line. When the panel then goes off, the button is already
    // disabled and is not told again, and when the panel returns, the button's own flag still
    // holds it back, so three entries remain.
    button->SetEnabled(false);
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnDisable:Button", "OnDisable:Panel", "OnEnable:Panel"}));
}

TEST_F(Lifecycle, AnObjectCreatedInactiveWakesOnceWhenFirstActivated) {
    // Registers the scene only if no earlier test has done so. The comma expression discards the
    // result of RegisterScene and yields true, so the assertion holds on either path.
    ASSERT_TRUE(engine::SceneManager::HasScene("Empty") ||
                (engine::SceneManager::RegisterScene("Empty", [](Scene&) {}), true));
    ASSERT_TRUE(h.LoadScene("Empty"));
    SceneObject* holder = h.scene()->CreateObject("Holder");
    holder->SetActive(false);
    SceneObject* late = holder->CreateChild("Late");
    // Adding a component normally runs Awake at once, but here an ancestor is inactive, so Awake
    // is put off until the first activation.
    Probe* p = late->AddComponent<Probe>();
    h.Step();
    EXPECT_FALSE(p->awoken());
    EXPECT_EQ(probe::CountOf("Awake:Late"), 0);

    // Awake and OnEnable happen during this call, with no Step in between. The journal was not
    // cleared beforehand, so the exact comparison also proves that nothing was written while the
    // holder was inactive.
    holder->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake:Late", "OnEnable:Late"}));
    // Another round off and on before any active frame: OnEnable reaches 2, Awake stays at 1, and
    // the one Start that is still owed arrives in the next Step.
    holder->SetActive(false);
    holder->SetActive(true);
    h.Step();
    EXPECT_EQ(probe::CountOf("Awake:Late"), 1);
    EXPECT_EQ(probe::CountOf("OnEnable:Late"), 2);
    EXPECT_EQ(probe::CountOf("Start:Late"), 1);

    // Never activated: no Awake, and so no OnDestroy either.
    SceneObject* never = h.scene()->CreateObject("Never");
    // Must come before AddComponent, since adding a component to an active object would run its
    // Awake immediately.
    never->SetActive(false);
    never->AddComponent<Probe>();
    Object::Destroy(never);
    h.Step();
    EXPECT_EQ(probe::CountOf("Awake:Never"), 0);
    EXPECT_EQ(probe::CountOf("OnDestroy:Never"), 0);
}

// Makes an object with a probe on the first frame it runs.
class Spawner : public engine::Behaviour {
public:
    Ref<Probe> made;
    // The reference doubles as the "already done" flag. It tests false while empty and would do so
    // again once its target is destroyed, so destroying the made probe would cause another spawn.
    void Update() override {
        if (made) return;
        probe::Note("Spawned");
        SceneObject* o = sceneObject()->scene()->CreateObject("Made");
        made = o->AddComponent<Probe>();
    }
};

TEST_F(Lifecycle, ObjectsMadeDuringUpdateStartBeforeTheirFirstUpdateNextFrame) {
    // Spawner is not a Probe and writes just the one "Spawned" note, so the exact journals below
    // hold nothing but that note and the calls of the object it made.
    engine::SceneManager::RegisterScene("Spawn", [](Scene& s) { s.CreateObject("Spawner")->AddComponent<Spawner>(); });
    ASSERT_TRUE(h.LoadScene("Spawn"));
    h.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Spawned", "Awake:Made", "OnEnable:Made"}))
        << "Awake at once in AddComponent; no Start, Update or LateUpdate in the frame it was made";
    Journal().clear();
    h.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Start:Made", "Update:Made", "LateUpdate:Made"}));
}

// On its first Update: destroys two later probes (one at once, one deferred) and adds a new one.
class Meddler : public engine::Behaviour {
public:
    std::vector<Ref<Probe>> victims;
    int updates = 0;
    // The two removals differ in scope as well as in timing. The first destroys the victim's whole
    // object at once; the second marks only the component, and its object stays. The list must
    // therefore hold at least two live references when the first Update runs.
    void Update() override {
        if (updates++ > 0) return;
        Object::DestroyImmediate(victims[0]->sceneObject());
        Object::Destroy(victims[1].get());
        sceneObject()->AddComponent<Probe>();
        sceneObject()->scene()->CreateObject("Newcomer")->AddComponent<Probe>();
    }
};

// Creation order matters here: P0 stands before the meddler, and P1 to P4 after it. The victims
// are P1 and P2, whose turns have not come when the meddler acts, while P3 and P4 show that the
// walk goes on past the gaps.
TEST_F(Lifecycle, ChangesDuringUpdateNeitherCrashNorSkipOthers) {
    std::vector<Probe*> probes;
    Meddler* meddler = nullptr;
    engine::SceneManager::RegisterScene("Meddle", [&](Scene& s) {
        probes.push_back(s.CreateObject("P0")->AddComponent<Probe>());
        meddler = s.CreateObject("Meddler")->AddComponent<Meddler>();
        for (const char* n : {"P1", "P2", "P3", "P4"}) probes.push_back(s.CreateObject(n)->AddComponent<Probe>());
        meddler->victims = {probes[1], probes[2]};
    });
    ASSERT_TRUE(h.LoadScene("Meddle"));
    // Watches P2 through a reference, which turns false when the component is gone. The raw
    // pointers to P1 and P2 in the vector must not be followed after the Step.
    Ref<Probe> p2(probes[2]);
    h.Step();
    EXPECT_EQ(probe::CountOf("Update:P0"), 1);
    EXPECT_EQ(probe::CountOf("Update:P1"), 0) << "destroyed at once before its turn";
    EXPECT_EQ(probe::CountOf("Update:P2"), 0) << "destroyed (deferred) before its turn";
    EXPECT_EQ(probe::CountOf("Update:P3"), 1);
    EXPECT_EQ(probe::CountOf("Update:P4"), 1);
    EXPECT_EQ(probe::CountOf("OnDestroy:P2"), 1) << "at the end of the frame";
    EXPECT_FALSE(p2);
    h.Step();
    // The meddler writes no journal entries itself. This name comes from the probe added to its
    // object, so a count of 1 after two frames means that the probe sat out the frame in which it
    // was added.
    EXPECT_EQ(probe::CountOf("Update:Meddler"), 1) << "the probe added to the meddler runs from the next frame";
    EXPECT_EQ(probe::CountOf("Update:Newcomer"), 1);
    EXPECT_EQ(probes[4]->updates, 2);
}

// Start of one component destroys the next one and adds another: the rest still start.
class StartMeddler : public engine::Behaviour {
public:
    Ref<Probe> victim;
    // Removes the victim's component at once, while the engine is still going through components
    // waiting for Start, and adds a new one in the same pass.
    void Start() override {
        Object::DestroyImmediate(victim.get());
        sceneObject()->scene()->CreateObject("FromStart")->AddComponent<Probe>();
    }
};

// The victim is next in line after the meddler and must be dropped without a Start. After still
// gets both Start and Update in that first frame, while FromStart, made during the pass, gets both
// one frame later.
TEST_F(Lifecycle, ChangesDuringStartNeitherCrashNorSkipOthers) {
    engine::SceneManager::RegisterScene("StartMeddle", [](Scene& s) {
        auto* m = s.CreateObject("M")->AddComponent<StartMeddler>();
        m->victim = s.CreateObject("Victim")->AddComponent<Probe>();
        s.CreateObject("After")->AddComponent<Probe>();
    });
    ASSERT_TRUE(h.LoadScene("StartMeddle"));
    h.Step();
    EXPECT_EQ(probe::CountOf("Start:Victim"), 0);
    EXPECT_EQ(probe::CountOf("Start:After"), 1);
    EXPECT_EQ(probe::CountOf("Update:After"), 1);
    EXPECT_EQ(probe::CountOf("Start:FromStart"), 0);
    h.Step();
    EXPECT_EQ(probe::CountOf("Start:FromStart"), 1);
    EXPECT_EQ(probe::CountOf("Update:FromStart"), 1);
}

class Thrower : public engine::Behaviour {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

// Good is created after the throwing object, so its two updates show that the frame carries on
// past the exception. Two errors from two frames show that the thrower is called again after its
// first failure.
TEST_F(Lifecycle, AnExceptionInUpdateIsLoggedWithThePathAndOthersGoOn) {
    engine::SceneManager::RegisterScene("Throw", [](Scene& s) {
        s.CreateObject("Level")->CreateChild("Bad")->AddComponent<Thrower>();
        s.CreateObject("Good")->AddComponent<Probe>();
    });
    ASSERT_TRUE(h.LoadScene("Throw"));
    h.Step(2);
    EXPECT_EQ(probe::CountOf("Update:Good"), 2);
    ASSERT_EQ(h.errors().size(), 2u);
    EXPECT_NE(h.errors()[0].find("boom"), std::string::npos);
    EXPECT_NE(h.errors()[0].find("Level/Bad"), std::string::npos);
}

// Has no hooks, so it serves both as a plain target for lookups and as the case with no update
// flags. OtherMarker is never added to an object, which gives a lookup that must find nothing.
class Marker : public engine::Component {};
class OtherMarker : public engine::Component {};

TEST_F(Lifecycle, ComponentLookupsSkipInactiveUnlessAskedAndDestroyedAlways) {
    ASSERT_TRUE(engine::SceneManager::HasScene("Empty") ||
                (engine::SceneManager::RegisterScene("Empty", [](Scene&) {}), true));
    ASSERT_TRUE(h.LoadScene("Empty"));
    SceneObject* root = h.scene()->CreateObject("Root");
    // The inactive branch is created before the active one. A search that includes inactive
    // objects therefore meets hidden first, and the default search has to pass over it to reach
    // shown.
    SceneObject* off = root->CreateChild("Off");
    off->SetActive(false);
    Marker* hidden = off->AddComponent<Marker>();
    SceneObject* on = root->CreateChild("On");
    Marker* shown = on->CreateChild("Deep")->AddComponent<Marker>();

    EXPECT_EQ(root->GetComponentInChildren<Marker>(), shown);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), hidden) << "depth first, in child order";
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(true), nullptr);
    EXPECT_EQ(h.scene()->FindObjectOfType<Marker>(), shown);
    EXPECT_EQ(h.scene()->FindObjectOfType<Marker>(true), hidden);
    // The search upwards begins with the component's own object, so shown finds itself.
    EXPECT_EQ(shown->GetComponentInParent<Marker>(), shown);

    Probe* probeA = on->AddComponent<Probe>();
    Probe* probeB = on->AddComponent<Probe>();
    EXPECT_EQ(on->GetComponent<Probe>(), probeA);
    EXPECT_EQ(on->GetComponents<Probe>().size(), 2u);
    EXPECT_EQ(on->GetComponent<engine::Behaviour>(), probeA) << "a base class finds its subclasses";
    // No Step follows in this test, so the deferred removal has not been given a frame to finish
    // in. Lookups must skip a component from the moment it is marked, and probeB then becomes the
    // first match.
    Object::Destroy(probeA);
    EXPECT_EQ(on->GetComponent<Probe>(), probeB) << "a destroyed component is gone for lookups at once";
    // Destroying the object hides its components from lookups as well. Only hidden is left, so a
    // search that includes inactive objects still succeeds and the default one returns null.
    Object::Destroy(shown->sceneObject());
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), hidden);
    EXPECT_EQ(h.scene()->FindObjectOfType<Marker>(), nullptr);
}

// The flags come from the type alone, so no harness or object is needed. Probe also overrides
// Awake, Start and other hooks, yet exact equality demands just the three frame flags.
TEST(UpdateFlags, OnlyOverriddenFrameHooksAreCalled) {
    EXPECT_EQ(engine::detail::UpdateFlagsOf<Marker>(), engine::UpdateFlags::None);
    EXPECT_EQ(engine::detail::UpdateFlagsOf<Spawner>(), engine::UpdateFlags::Update);
    EXPECT_EQ(engine::detail::UpdateFlagsOf<Probe>(), engine::UpdateFlags::Update | engine::UpdateFlags::LateUpdate |
                                                          engine::UpdateFlags::FixedUpdate);
}

}  // namespace
