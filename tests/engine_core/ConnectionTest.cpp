// Connections: a subscription that ends with its owner, whichever of owner and event goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/UiEvent.h"
#include "testing/TestHarness.h"

namespace {

using engine::Connection;
using engine::Connections;

// The same promises hold for the engine's event and a widget's listener list.
template <class E>
class EventConnections : public ::testing::Test {
protected:
    std::unique_ptr<E> event = std::make_unique<E>();
    std::vector<std::string> calls;
    Connection Add(const std::string& name) {
        return event->Connect([this, name] { calls.push_back(name); });
    }
};
using EventKinds = ::testing::Types<engine::Event<>, engine::UiEvent<>>;
TYPED_TEST_SUITE(EventConnections, EventKinds);

TYPED_TEST(EventConnections, EndingTheConnectionRemovesOnlyItsHandler) {
    Connection a = this->Add("a");
    {
        Connection b = this->Add("b");
        EXPECT_TRUE(b.connected());
        this->event->Invoke();
    }
    this->event->Invoke();
    a.Disconnect();
    a.Disconnect();  // twice is harmless
    EXPECT_FALSE(a.connected());
    this->event->Invoke();
    EXPECT_EQ(this->calls, (std::vector<std::string>{"a", "b", "a"}));
}

TYPED_TEST(EventConnections, AMovedConnectionKeepsTheHandlerAndAnOverwrittenOneEnds) {
    Connection a = this->Add("a");
    Connection moved = std::move(a);
    EXPECT_FALSE(a.connected());  // NOLINT(bugprone-use-after-move): the moved-from one is empty
    a.Disconnect();               // and ending it does not end the handler it gave away
    this->event->Invoke();

    Connection b = this->Add("b");
    moved = std::move(b);  // "a" ends here, "b" goes on
    Connection& self = moved;
    moved = std::move(self);
    this->event->Invoke();
    EXPECT_EQ(this->calls, (std::vector<std::string>{"a", "b"}));
}

TYPED_TEST(EventConnections, TheEventDestroyedFirstLeavesConnectionsEmpty) {
    Connection a = this->Add("a");
    Connections bag;
    bag += this->Add("b");
    this->event.reset();
    EXPECT_FALSE(a.connected());
    EXPECT_EQ(bag.Count(), 0u);
    // Under the sanitisers a reach into the freed list shows here.
    a.Disconnect();
    bag.Clear();
    Connection moved = std::move(a);
}

TEST(WidgetListenerConnections, RemovingAllListenersEndsTheConnectionsToo) {
    // A screen's DisposeOnClick clears its buttons; the components' connections to them then read as ended.
    engine::UiEvent<> onClick;
    Connections bag;
    bag += onClick.Connect([] {});
    Connection alone = onClick.Connect([] {});
    onClick.RemoveAllListeners();
    EXPECT_FALSE(alone.connected());
    EXPECT_EQ(bag.Count(), 0u);
    Connection after = onClick.Connect([] {});
    alone.Disconnect();  // ends nothing that came later
    EXPECT_TRUE(after.connected());
    EXPECT_EQ(onClick.listenerCount(), 1u);
}

class ConnectionsDuringARaise : public ::testing::Test {
protected:
    engine::Event<> event;
    std::vector<std::string> calls;
};

TEST_F(ConnectionsDuringARaise, AHandlerMayEndItsOwnOrALaterConnection) {
    Connection self, later;
    self = event.Connect([&] {
        calls.push_back("self");
        self.Disconnect();
        later.Disconnect();
    });
    later = event.Connect([&] { calls.push_back("later"); });
    Connection kept = event.Connect([&] { calls.push_back("kept"); });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "kept", "kept"}));
    EXPECT_EQ(event.Count(), 1u);
}

TEST_F(ConnectionsDuringARaise, ABagClearedByOneOfItsHandlersStopsTheRest) {
    Connections bag;
    bag += event.Connect([&] {
        calls.push_back("first");
        bag.Clear();
    });
    bag += event.Connect([&] { calls.push_back("second"); });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(event.Count(), 0u);
}

// A component that raises and one that listens, on objects of their own.
class Source : public engine::Behaviour {
public:
    engine::Event<> Raised;
    void OnDestroy() override { Raised.Invoke(); }
};
class Listener : public engine::Behaviour {
public:
    std::vector<std::string>* calls = nullptr;
    void Hear(Source& source) {
        Listen(source.Raised, [this] { calls->push_back(sceneObject()->name); });
    }
};

class ComponentConnections : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneManager::RegisterScene("Wired", [](engine::Scene&) {});
        ASSERT_TRUE(h.LoadScene("Wired"));
        source = h.scene()->CreateObject("Source")->AddComponent<Source>();
    }
    Listener* AddListener(const std::string& name, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = parent ? parent->CreateChild(name) : h.scene()->CreateObject(name);
        Listener* l = o->AddComponent<Listener>();
        l->calls = &calls;
        l->Hear(*source);
        return l;
    }
    std::vector<std::string> calls;  // before the harness: the scene's end still raises into it
    engine::TestHarness h;
    Source* source = nullptr;
};

TEST_F(ComponentConnections, ADestroyedListenerHearsNothingFromTheEndOfItsFrame) {
    Listener* gone = AddListener("Gone");
    AddListener("Stays");
    engine::Object::Destroy(gone->sceneObject());
    h.Step();
    source->Raised.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"Stays"}));
    EXPECT_EQ(source->Raised.Count(), 1u);
}

TEST_F(ComponentConnections, AListenerUnderTheSourceStopsBeforeTheSourcesLastRaise) {
    // Children are torn down before their parent: the child's handler is gone by the source's OnDestroy,
    // the root made later still hears it.
    AddListener("Child", source->sceneObject());
    AddListener("After");
    engine::SceneManager::UnloadActiveScene();
    EXPECT_EQ(calls, (std::vector<std::string>{"After"}));
}

TEST_F(ComponentConnections, ASourceFreedFirstLeavesTheListenersBagEmpty) {
    Listener* stays = AddListener("Stays");
    EXPECT_EQ(stays->connections().Count(), 1u);
    engine::Object::Destroy(source->sceneObject());
    h.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"Stays"}));  // the source's last raise
    EXPECT_EQ(stays->connections().Count(), 0u);
    // Its end reaches for no freed list (the sanitisers would say).
    engine::Object::Destroy(stays->sceneObject());
    h.Step();
}

TEST_F(ComponentConnections, AHandlerForAnotherThreadRunsOnTheMainThreadWhileTheComponentLives) {
    engine::Event<int> fromSdk;
    Listener* hears = AddListener("Hears");
    Listener* goes = AddListener("Goes");
    hears->ListenOnMainThread(fromSdk, [&](int v) { calls.push_back("hears" + std::to_string(v)); });
    goes->ListenOnMainThread(fromSdk, [&](int v) { calls.push_back("goes" + std::to_string(v)); });

    fromSdk.Invoke(1);  // on the main thread: at once
    std::thread([&] { fromSdk.Invoke(2); }).join();
    EXPECT_EQ(calls, (std::vector<std::string>{"hears1", "goes1"})) << "another thread's raise waits";
    engine::Object::DestroyImmediate(goes->sceneObject());
    h.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"hears1", "goes1", "hears2"}));
}

}  // namespace
