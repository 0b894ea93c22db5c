/*
 * Checks how services are found or created through Instance(), how Chronos runs delayed actions,
 * and how Vesk filters its log lines. Each test gets a World of its own, while the component types
 * and their world resets are registered once for the suite. The resets matter because some tests
 * destroy their service, after which Instance() yields none, and other tests still expect to find
 * or create one. Time moves only when a test steps frames, so a delayed action can be checked both
 * before and after it is due.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/registry_fields.h"
#include "game/core/Chronos.h"
#include "game/core/SingletonComponent.h"
#include "game/core/Vesk.h"

using namespace ax;

namespace {
class FakeService : public SingletonComponent<FakeService> {
  AX_COMPONENT(FakeService)
  int designerValue = 1;
};
// A second service type shows that the state is kept per type: with FakeService lost, this one
// must still be created on request.
class OtherService : public SingletonComponent<OtherService> {
  AX_COMPONENT(OtherService)
};

// Asks for the service every frame, as the game's components do, and never checks for none.
class Caller : public Component {
  AX_COMPONENT(Caller)
 public:
  int seen = 0;
  int updates = 0;
  void onUpdate() override {
    // Counted before the lookup, so a frame in which the service is missing still adds one.
    ++updates;
    seen = FakeService::Instance()->designerValue;
  }
};

class ServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ax::registerComponent<FakeService>();
    ax::registerComponent<OtherService>();
    FakeService::registerWorldReset();
    OtherService::registerWorldReset();
  }
  World world;
};
}  // namespace

TEST_F(ServicesTest, InstanceCreatesOneNamedObjectWhenNoneExists) {
  FakeService* a = FakeService::Instance().get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "(singleton) FakeService");
  EXPECT_TRUE(a->gameObject()->surviveSceneChange());
  EXPECT_EQ(FakeService::Instance(), a);
  EXPECT_EQ(world.countObjectsOfType<FakeService>(), 1);
}

TEST_F(ServicesTest, APlacedServiceIsFoundAndKeepsItsDesignerValues) {
  auto* placed = world.createObject("Services")->addComponent<FakeService>();
  placed->designerValue = 70;
  EXPECT_EQ(FakeService::Instance(), placed);
  EXPECT_EQ(FakeService::Instance()->designerValue, 70);
  EXPECT_FALSE(placed->gameObject()->surviveSceneChange()) << "exactly one found: used unchanged";
}

TEST_F(ServicesTest, WithTwoInTheSceneTheFirstIsUsedAndNothingIsCreated) {
  auto* first = world.createObject("a")->addComponent<FakeService>();
  world.createObject("b")->addComponent<FakeService>();
  EXPECT_EQ(FakeService::Instance(), first);
  EXPECT_EQ(FakeService::Instance(), first);
  // A lone placed service is left as it is, but the one picked out of several is marked to survive
  // a scene change.
  EXPECT_TRUE(first->gameObject()->surviveSceneChange());
  EXPECT_EQ(world.countObjectsOfType<FakeService>(), 2);
}

TEST_F(ServicesTest, AfterOneIsDestroyedInstanceYieldsNoneForThatTypeOnly) {
  auto* a = world.createObject("a")->addComponent<FakeService>();
  world.createObject("b")->addComponent<FakeService>();
  EXPECT_EQ(FakeService::Instance(), a);
  world.destroy(a->gameObject());
  world.frame(0.016f);
  EXPECT_EQ(FakeService::Instance(), nullptr) << "another one is still alive, yet none";
  EXPECT_NE(OtherService::Instance(), nullptr);
}

TEST_F(ServicesTest, AServiceGoneIsReportedAsAMissingReferenceAndTheFrameGoesOn) {
  auto* service = world.createObject("Services")->addComponent<FakeService>();
  service->designerValue = 7;
  auto* caller = world.createObject("Runner")->addComponent<Caller>();
  auto* other = world.createObject("Bystander")->addComponent<Caller>();
  world.frame(0.016f);
  EXPECT_EQ(caller->seen, 7);
  world.destroy(service->gameObject());  // the app is quitting
  world.frame(0.016f);
  // Capturing starts one frame after the destroy, so the two errors come from a single frame with
  // two callers.
  LogCapture logs;
  world.frame(0.016f);
  EXPECT_EQ(logs.count(LogLevel::Error), 2u) << "one line for each caller";
  EXPECT_TRUE(logs.contains(LogLevel::Error, "the service FakeService is gone"));
  // Three frames ran, one with the service and two after its destroy, and each added one ahead of
  // the lookup.
  EXPECT_EQ(caller->updates, 3);
  EXPECT_EQ(other->updates, 3) << "the frame went on past the first caller";
  EXPECT_EQ(FakeService::Instance().get(), nullptr);
  EXPECT_FALSE(FakeService::Instance());
}

TEST_F(ServicesTest, ChronosDefersEvenAZeroDelayAndLogsItsStartOnce) {
  LogCapture logs;
  int ran = 0;
  Chronos::WaitOnSecond([&] { ++ran; }, 0);
  EXPECT_EQ(ran, 0) << "never inside the call";
  EXPECT_EQ(logs.texts(LogLevel::Info), (std::vector<std::string>{"Chronos usage detected!!", "Chronos Init..."}));
  ASSERT_NE(Chronos::instance(), nullptr);
  EXPECT_EQ(Chronos::instance()->gameObject()->name(), "[UTILITY]Chronos");
  EXPECT_TRUE(Chronos::instance()->gameObject()->hiddenInHierarchy());
  EXPECT_FALSE(Chronos::instance()->gameObject()->surviveSceneChange());
  world.frame(1.0f / 60);
  EXPECT_EQ(ran, 1);
  // The second request reuses the existing object, so the log below gains only the line written
  // once a frame had run, not a second start.
  Chronos::WaitOnSecond([&] { ++ran; }, 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(logs.texts(LogLevel::Info),
            (std::vector<std::string>{"Chronos usage detected!!", "Chronos Init...", "Chronos Init Done!"}));
}

TEST_F(ServicesTest, ChronosScaledWaitsPauseWithTimeRealOnesDoNot) {
  int scaled = 0, real = 0;
  Chronos::WaitOnSecond([&] { ++scaled; }, 1);
  Chronos::WaitOnRealtimeSecond([&] { ++real; }, 1);
  Time::setTimeScale(0);
  // Two seconds outlast the wait of one, so only the stopped time scale can hold the scaled action
  // back.
  world.runFor(2);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(real, 1);
  Time::setTimeScale(1);
  // No scaled time passed during the pause, so the full second is still due; 1.1 covers it with a
  // small margin.
  world.runFor(1.1f);
  EXPECT_EQ(scaled, 1);
}

TEST_F(ServicesTest, ASecondChronosRemovesItself) {
  // The empty action only brings Chronos into being, and 5 s keeps it pending for the whole test.
  Chronos::WaitOnSecond([] {}, 5);
  Chronos* first = Chronos::instance();
  auto* extra = world.createObject("extra")->addComponent<Chronos>();
  // The Ref turns empty when the object is destroyed, where a raw pointer would dangle. It has to
  // be taken before the frame that removes the object.
  Ref<GameObject> extraObj(extra->gameObject());
  world.frame(0.016f);
  EXPECT_FALSE(extraObj);
  EXPECT_EQ(Chronos::instance(), first);
}

TEST_F(ServicesTest, PendingActionsDieWithTheChronosObject) {
  int ran = 0;
  Chronos::WaitOnSecond([&] { ++ran; }, 0.5f);
  Chronos::WaitOnRealtimeSecond([&] { ++ran; }, 0.5f);
  world.destroy(Chronos::instance()->gameObject());
  world.frame(1.0f / 60);
  EXPECT_EQ(Chronos::instance(), nullptr);
  // One second outlasts both waits of 0.5 s, so neither action can still be pending on the clock.
  world.runFor(1);
  EXPECT_EQ(ran, 0);

  LogCapture logs;
  Chronos::WaitOnSecond([&] { ++ran; }, 0);
  EXPECT_EQ(logs.texts(LogLevel::Info), (std::vector<std::string>{"Chronos usage detected!!", "Chronos Init..."}))
      << "a new one is made for the next request";
  world.frame(1.0f / 60);
  EXPECT_EQ(ran, 1);
}

TEST_F(ServicesTest, VeskHonoursTheDebugFlag) {
  // The flag is static and would carry over into later tests, so the destructor puts it back
  // however the test body ends.
  struct Restore {
    ~Restore() { Vesk::isDebugBuild = true; }
  } restore;
  LogCapture logs;
  Vesk::Log("a");
  Vesk::LogWarning(42);
  Vesk::isDebugBuild = false;
  Vesk::Log("b");
  Vesk::LogWarning("c");
  // Errors ignore the flag: with it off, "b" and "c" are dropped while "d" still gets through.
  Vesk::LogError("d");
  EXPECT_EQ(logs.texts(LogLevel::Info), std::vector<std::string>{"a"});
  EXPECT_EQ(logs.texts(LogLevel::Warning), std::vector<std::string>{"42"});
  EXPECT_EQ(logs.texts(LogLevel::Error), std::vector<std::string>{"d"});
}

AX_REGISTER(FakeService, designerValue)
AX_REGISTER(OtherService)
