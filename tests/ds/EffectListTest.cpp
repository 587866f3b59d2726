// The effect list: add and init, switching by exact music positions read from the heard row,
// the snapshot of active effects, and release without delete.
#include "ds/CEffectList.h"
#include "tests/ds/ClockFixture.h"

namespace {

// Log of every RecordingEffect's init, release and destroy calls in the order they happen. The
// fixture's SetUp clears it, and tests clear it again just before the step they check.
std::vector<std::string> gCalls;

// Logs each lifecycle call under its tag. When it watches a list, it also checks at init whether
// the list's snapshot of active effects already holds it.
class RecordingEffect : public ds::CEffect {
public:
    explicit RecordingEffect(std::string tag) : mTag(std::move(tag)) {}
    void watch(ds::CEffectList* list) { mList = list; }
    // Logging destruction shows whether the list deleted an effect. The stack-held effects only
    // log this when their scope ends, after the test's checks.
    ~RecordingEffect() override { gCalls.push_back(mTag + ".destroy"); }
    void init() override {
        gCalls.push_back(mTag + ".init");
        if (mList != nullptr) {
            for (ds::CEffect* e : mList->getActiveEffects()) {
                // The snapshot holds only active effects, so a test that wants this flag set must
                // mark the effect active before adding it. The |= keeps a match found earlier in
                // the loop.
                seenInListAtInit |= e == this;
            }
        }
    }
    void release() override { gCalls.push_back(mTag + ".release"); }

    bool seenInListAtInit = false;

private:
    std::string mTag;
    ds::CEffectList* mList = nullptr;
};

// Starts the song and pulls the output up to order 5, row 3, the song's last row. A fatal failure
// of startSong in SetUp stops the test before its body runs.
class EffectList : public ClockFixture {
protected:
    void SetUp() override {
        ClockFixture::SetUp();
        gCalls.clear();
        ASSERT_TRUE(startSong());
        hear(frameOf(5, 3));
    }

    // One sync at a heard position.
    void syncAt(ds::CEffectList& list, int order, int row) {
        // One scripted frame, so the single position read that sync makes returns exactly this
        // order and row.
        mOutput->heardScript = {frameOf(order, row)};
        list.sync();
    }
};

// add(nullptr) leaves no trace. a and b each log init once, in the order they were added. The flag
// proves a was already in the list while its init ran.
TEST_F(EffectList, AddingInitialisesOnceInOrderAndIgnoresNull) {
    // Effects outlive the list, as in the demo: it releases them when it goes.
    RecordingEffect a("a");
    RecordingEffect b("b");
    ds::CEffectList list;
    a.watch(&list);
    a.setActive(true);
    list.add(nullptr);
    list.add(&a);
    list.add(&b);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.init", "b.init"}));
    EXPECT_TRUE(a.seenInListAtInit) << "init ran before the effect was in the list";
}

// span holds start order, start row, end order and end row, as the cases read it. positionsSeen
// lists the (order, row) pairs synced in turn.
struct SwitchCase {
    const char* name;
    ds::Span span;
    bool activeAtStart;
    std::vector<std::pair<int, int>> positionsSeen;
    bool activeAtEnd;
};

// A sync switches an effect only when the position it reads equals the start or the end exactly,
// so rows passed over unseen change nothing. When start and end are one position, the effect ends
// inactive. A start seen again after the end turns the effect back on.
TEST_F(EffectList, SwitchesOnlyOnExactPositionsSeen) {
    const SwitchCase cases[] = {
        {"start seen", {1, 2, 4, 15}, false, {{1, 1}, {1, 2}, {1, 3}}, true},
        {"end seen", {1, 2, 4, 15}, true, {{4, 14}, {4, 15}}, false},
        {"start and end are one position", {2, 0, 2, 0}, false, {{2, 0}}, false},
        {"start row passes unseen", {1, 2, 4, 15}, false, {{1, 1}, {1, 3}, {2, 0}}, false},
        {"end row passes unseen", {0, 0, 4, 15}, true, {{4, 14}, {5, 0}}, true},
        {"switched on by hand, end never seen", {1, 0, 4, 15}, true, {{0, 0}, {0, 3}}, true},
        {"start seen again after the end", {0, 0, 4, 15}, false, {{4, 15}, {0, 0}}, true},
        {"a start outside 0..65535 never matches", {-1, 0, 70000, 0}, false, {{0, 0}, {5, 3}}, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffect effect("e");
        ds::CEffectList list;
        effect.setSpan(c.span);
        effect.setActive(c.activeAtStart);
        list.add(&effect);
        for (const auto& [order, row] : c.positionsSeen) {
            syncAt(list, order, row);
        }
        EXPECT_EQ(effect.isActive(), c.activeAtEnd);
    }
}

// An unpaused sync reads the heard position once. A paused sync reads it not at all, so even the
// exact start (1, 2) leaves the effect off.
TEST_F(EffectList, ReadsThePositionOnceAndNotAtAllWhilePaused) {
    RecordingEffect effect("e");
    ds::CEffectList list;
    effect.setSpan({1, 2, 4, 15});
    effect.setActive(false);
    list.add(&effect);

    mOutput->heardCalls = 0;
    syncAt(list, 3, 0);
    EXPECT_EQ(mOutput->heardCalls, 1);

    ds::musicPause(true);
    mOutput->heardCalls = 0;
    syncAt(list, 1, 2);
    EXPECT_EQ(mOutput->heardCalls, 0);
    EXPECT_FALSE(effect.isActive()) << "a paused sync switched an effect";
}

// Span {9, 9, 9, 9} lies outside the song's orders 0 to 5 and is never matched. Each snapshot is a
// copy in add order, so a later call or state change leaves an earlier one as it was.
TEST_F(EffectList, SnapshotsHoldTheActiveEffectsInOrderAndStayAsHandedOut) {
    RecordingEffect a("a"), b("b"), c("c");
    ds::CEffectList list;
    for (RecordingEffect* e : {&a, &b, &c}) {
        e->setSpan({9, 9, 9, 9});
        list.add(e);
    }
    a.setActive(true);
    b.setActive(false);
    c.setActive(true);
    const std::list<ds::CEffect*> first = list.getActiveEffects();
    EXPECT_EQ(first, (std::list<ds::CEffect*>{&a, &c}));
    a.setActive(false);
    b.setActive(true);
    const std::list<ds::CEffect*> second = list.getActiveEffects();
    EXPECT_EQ(second, (std::list<ds::CEffect*>{&b, &c}));
    EXPECT_EQ(first, (std::list<ds::CEffect*>{&a, &c})) << "a later call changed an earlier snapshot";
}

// gCalls is cleared after the adds so their init entries drop out. Deleting the list releases a
// then b. Neither destroy appears, because both effects still live on the stack.
TEST_F(EffectList, DestroyingTheListReleasesInOrderAndDeletesNothing) {
    RecordingEffect a("a"), b("b");
    auto* list = new ds::CEffectList();
    list->add(&a);
    list->add(&b);
    gCalls.clear();
    delete list;
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.release", "b.release"}));
}

} // namespace
