/*
 * Checks the scene tree: how local and world placement compose, in what order children and
 * components are found, what instantiating a subtree copies, and which bad requests are refused.
 * Each test builds a small tree of named objects in a World of its own and reads the result back
 * through transforms and components. Two test components serve as search targets and as carriers
 * of references. Before any of this runs, compile-time checks make sure the world's bookkeeping
 * cannot be called from outside.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"

using namespace ax;

namespace {
class Link : public Component {
  AX_COMPONENT(Link)
  Ref<GameObject> target;
  // This refers to a component where target refers to an object, so instantiating has to remap
  // both kinds.
  Ref<Link> peer;
  int value = 0;
  int runtimeOnly = 0;  // not a designer field: not copied
};
class Marker : public Component {
  AX_COMPONENT(Marker)
};
}  // namespace
// The fields listed here are the ones instantiate copies. Leaving runtimeOnly out is what makes a
// copy start with its default of 0.
AX_REGISTER(Link, target, peer, value)
AX_REGISTER(Marker)

namespace {
// The world's bookkeeping (ids, roots, tasks) is the scene classes' own: code outside them
// reaches it neither on the world nor through WorldAccess. The open stand-ins show the checks
// would see the calls were they public.
template <class W>
concept KeepsBooksInPublic = requires(W& w, Object* o, Transform* t, Component* c) {
  // Access is checked along with the rest of the expression, so a private member makes the concept
  // false instead of breaking the build. None of these calls is ever run.
  w.registerObject(o);
  w.attachRoot(t);
  w.startTask(c, Task{});
};
template <class A>
concept ForwardsBooksInPublic = requires(World& w, Object* o, Component* c) {
  A::registerObject(w, o);
  A::startTask(w, c, Task{});
};
// Declarations are enough, because the concepts only ask whether a call would compile.
struct OpenWorld {
  void registerObject(Object*);
  void attachRoot(Transform*);
  TaskHandle startTask(Component*, Task);
};
struct OpenAccess {
  static void registerObject(World&, Object*);
  static TaskHandle startTask(World&, Component*, Task);
};
// A mistyped call would make a concept false for every type, and the two negated checks below
// would then pass without proving anything.
static_assert(KeepsBooksInPublic<OpenWorld> && ForwardsBooksInPublic<OpenAccess>);
static_assert(!KeepsBooksInPublic<World>, "the world's bookkeeping is open to every caller");
static_assert(!ForwardsBooksInPublic<WorldAccess>, "WorldAccess is open to every caller");

class HierarchyTest : public ::testing::Test {
 protected:
  // Registration happens once, ahead of the first test, while the world below is new for each
  // test.
  static void SetUpTestSuite() {
    registerComponent<Link>();
    registerComponent<Marker>();
  }
  World world;
  // The false keeps the local placement as it is instead of preserving the world one, so a new
  // child sits at its parent's origin until moved. Without a parent the object stays a root.
  GameObject* make(const std::string& n, GameObject* parent = nullptr) {
    auto* g = world.createObject(n);
    if (parent) g->transform()->setParent(parent->transform(), false);
    return g;
  }
};
}  // namespace

TEST_F(HierarchyTest, WorldAndLocalPlacementCompose) {
  auto* p = make("p");
  p->transform()->setLocalPosition({10, 0, 0});
  p->transform()->setLocalRotation(Quat::euler(0, 90, 0));
  p->transform()->setLocalScale({2, 2, 2});
  auto* c = make("c", p);
  // The child's (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then shifted by 10 along
  // x.
  c->transform()->setLocalPosition({0, 0, 1});
  EXPECT_TRUE(nearlyEqual(c->transform()->position(), {12, 0, 0})) << "local +z turned to +x and scaled";
  // The same steps run backwards: relative to the parent the point is (0, 0, -4), turned back it
  // is (4, 0, 0), and halved it is (2, 0, 0).
  c->transform()->setPosition({10, 0, -4});
  EXPECT_TRUE(nearlyEqual(c->transform()->localPosition(), {2, 0, 0}));
  auto* other = make("o");
  c->transform()->setParent(other->transform(), true);
  EXPECT_TRUE(nearlyEqual(c->transform()->position(), {10, 0, -4})) << "world placement kept";
}

TEST_F(HierarchyTest, ChildrenBySiblingIndexAndMoveToLast) {
  auto* p = make("p");
  auto* a = make("a", p);
  auto* b = make("b", p);
  EXPECT_EQ(p->transform()->childCount(), 2);
  EXPECT_EQ(p->transform()->child(0), a->transform());
  a->transform()->setAsLastSibling();
  EXPECT_EQ(p->transform()->child(1), a->transform());
  EXPECT_EQ(b->transform()->siblingIndex(), 0);
  LogCapture logs;
  // An index past the end gives null and one logged error; the capture starts just above, so
  // nothing earlier is counted.
  EXPECT_EQ(p->transform()->child(5), nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
  EXPECT_EQ(p->transform()->find("b"), b->transform());
}

TEST_F(HierarchyTest, ComponentSearchesFollowTheirOrder) {
  auto* root = make("root");
  auto* a = make("a", root);
  auto* a1 = make("a1", a);
  auto* b = make("b", root);
  // This marker is two levels down and the other only one, so a breadth-first search would return
  // the wrong one first.
  Marker* deep = a1->addComponent<Marker>();
  Marker* shallow = b->addComponent<Marker>();
  EXPECT_EQ(root->getComponentInChildren<Marker>(), deep) << "depth first, in sibling order";
  // Only a is switched off, yet a1 below it drops out of the searches too.
  a->setActive(false);
  EXPECT_EQ(root->getComponentInChildren<Marker>(), shallow) << "inactive branches are skipped";
  EXPECT_EQ(root->getComponentInChildren<Marker>(true), deep);
  // The upward search begins at the object itself and still finds its marker inside the inactive
  // branch.
  EXPECT_EQ(a1->getComponentInParent<Marker>(), deep);
  EXPECT_EQ(world.findObjectOfType<Marker>(), shallow);
  EXPECT_EQ(world.countObjectsOfType<Marker>(), 1);
  EXPECT_EQ(world.countObjectsOfType<Marker>(true), 2);
}

TEST_F(HierarchyTest, InstantiateUnderAParentKeepsLocalAtTheRootKeepsWorld) {
  auto* holder = make("holder");
  holder->transform()->setLocalPosition({100, 0, 0});
  auto* orig = make("orig", holder);
  orig->transform()->setLocalPosition({1, 2, 3});
  auto* elsewhere = make("elsewhere");
  elsewhere->transform()->setLocalPosition({0, 50, 0});

  // The local (1, 2, 3) is carried over unchanged, so under the new parent the copy stands
  // somewhere else in the world.
  auto* underParent = world.instantiate(orig, elsewhere->transform());
  EXPECT_EQ(underParent->transform()->localPosition(), (Vec3{1, 2, 3}));
  EXPECT_EQ(underParent->transform()->parent(), elsewhere->transform());
  // With no parent given, the holder's offset is folded in: 100 + 1 along x gives 101, and the
  // copy stays where the original is seen.
  auto* atRoot = world.instantiate(orig);
  EXPECT_EQ(atRoot->transform()->parent(), nullptr);
  EXPECT_TRUE(nearlyEqual(atRoot->transform()->position(), {101, 2, 3}));
}

TEST_F(HierarchyTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
  auto* outside = make("outside");
  auto* root = make("root");
  auto* kid = make("kid", root);
  auto* rootLink = root->addComponent<Link>();
  auto* kidLink = kid->addComponent<Link>();
  // The root's two references stay inside the tree and the kid's one leaves it, which covers both
  // outcomes of the remapping.
  rootLink->target = kid;
  rootLink->peer = kidLink;
  rootLink->value = 7;
  rootLink->runtimeOnly = 9;
  kidLink->target = outside;

  auto* copy = world.instantiate(root);
  auto* copyLink = copy->getComponent<Link>();
  auto* copyKid = copy->transform()->find("kid")->gameObject();
  EXPECT_NE(copy, root);
  EXPECT_EQ(copyLink->target.get(), copyKid) << "a reference inside the tree points into the copy";
  EXPECT_EQ(copyLink->peer.get(), copyKid->getComponent<Link>());
  EXPECT_EQ(copyKid->getComponent<Link>()->target.get(), outside) << "a reference out of the tree is kept";
  EXPECT_EQ(copyLink->value, 7);
  EXPECT_EQ(copyLink->runtimeOnly, 0);
  copyLink->value = 1;
  EXPECT_EQ(rootLink->value, 7) << "the copy is independent";
}

TEST_F(HierarchyTest, RefusesBadInputSafely) {
  LogCapture logs;
  auto* a = make("a");
  auto* b = make("b", a);
  // b already hangs below a, so this would close a loop; a stays a root instead.
  a->transform()->setParent(b->transform());
  EXPECT_EQ(a->transform()->parent(), nullptr) << "no cycles";
  // A layer out of range is refused, not clamped, so the old value of 0 remains.
  a->setLayer(40);
  EXPECT_EQ(a->layer(), 0);
  EXPECT_EQ(world.instantiate(nullptr), nullptr);
  world.destroy(a->transform());
  // One error for each refusal: the loop, the layer, the null original and destroying a transform
  // by itself.
  EXPECT_EQ(logs.count(LogLevel::Error), 4u);
}
