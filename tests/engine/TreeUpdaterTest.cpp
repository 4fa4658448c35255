// The Arrange tree's updater threads: the pause/resume/stop protocol against a real thread, and
// the check of a stored window rectangle.
#include <gtest/gtest.h>
#include <atomic>
#include "PLArrange.h"
#include "TestSupport.h"
#include "TreeUpdater.h"

namespace {

// Counts updates and how many of them ran while the test had the updater paused.
struct Probe {
  std::atomic<int> updates{0};
  std::atomic<int> duringPause{0};
  std::atomic<bool> paused{false};
  std::function<void(unsigned)> Work() {
    return [this](unsigned) {
      if (paused) ++duringPause;
      ++updates;
    };
  }
};

TEST(TreeUpdater, RefusedBeforeStartAndAfterStop) {
  Probe probe;
  CPLTreeUpdater u(1, 10, probe.Work());
  EXPECT_FALSE(u.Pause()) << "no thread yet";
  EXPECT_FALSE(u.ResumeThread());
  ASSERT_TRUE(u.Create());
  EXPECT_FALSE(u.Pause()) << "created but not started";
  // Stopped before it ever ran: it ends without running an update and without being terminated.
  EXPECT_TRUE(u.Stop());
  EXPECT_EQ(u.GetState(), CPLTreeUpdater::Stopped);
  EXPECT_EQ(probe.updates, 0);
  EXPECT_FALSE(u.Pause());
  EXPECT_FALSE(u.ResumeThread());
  EXPECT_TRUE(u.Stop()) << "a second stop does nothing";
}

TEST(TreeUpdater, PausesNestAndTheLastResumeUpdatesAtOnce) {
  Probe probe;
  // A long interval: an update soon after the resume comes from the resume, not the interval.
  CPLTreeUpdater u(0, 60000, probe.Work());
  ASSERT_TRUE(u.Create());
  ASSERT_TRUE(u.Start());
  ASSERT_TRUE(plt::WaitUntil([&] { return u.GetState() == CPLTreeUpdater::Running; }, 5000));
  ASSERT_TRUE(u.Pause());
  probe.paused = true;
  EXPECT_TRUE(u.Pause());
  EXPECT_EQ(u.Referers(), 2u);
  EXPECT_TRUE(u.ResumeThread());
  EXPECT_EQ(u.GetState(), CPLTreeUpdater::Paused) << "one pause is still outstanding";
  EXPECT_EQ(u.Referers(), 1u);
  const int before = probe.updates;
  probe.paused = false;
  EXPECT_TRUE(u.ResumeThread());
  EXPECT_EQ(u.GetState(), CPLTreeUpdater::Running);
  EXPECT_TRUE(plt::WaitUntil([&] { return probe.updates > before; }, 5000));
  EXPECT_FALSE(u.ResumeThread()) << "no pause left to undo";
  EXPECT_TRUE(u.Stop());
  EXPECT_EQ(probe.duringPause, 0);
}

TEST(TreeUpdater, StopsWhilePausedAndWhileRunning) {
  for (bool pausedFirst : {true, false}) {
    Probe probe;
    CPLTreeUpdater u(1, 5, probe.Work());
    ASSERT_TRUE(u.Create());
    ASSERT_TRUE(u.Start());
    ASSERT_TRUE(plt::WaitUntil([&] { return probe.updates > 3; }, 5000));
    if (pausedFirst) {
      ASSERT_TRUE(u.Pause());
    }
    EXPECT_TRUE(u.Stop()) << pausedFirst;
    const int after = probe.updates;
    EXPECT_EQ(u.GetState(), CPLTreeUpdater::Stopped);
    EXPECT_FALSE(u.ResumeThread());
    EXPECT_FALSE(plt::WaitUntil([&] { return probe.updates != after; }, 100)) << "no update after the stop";
  }
}

// Work made of slow steps that asks Interrupted between them: a pause (and a stop) finds the
// thread parked with its work left, instead of waiting for all of it or giving up on the answer.
TEST(TreeUpdater, LongWorkYieldsToAPauseAndAStop) {
  for (bool stopInstead : {false, true}) {
    std::atomic<bool> working{false};
    std::atomic<int> stepsLeft{-1};
    CPLTreeUpdater* self = nullptr;
    CPLTreeUpdater u(0, 10, [&](unsigned) {
      working = true;
      int step = 0;
      for (; step < 40 && !self->Interrupted(); ++step) Sleep(250);  // ten seconds unless interrupted
      stepsLeft = 40 - step;
      working = false;
    });
    self = &u;
    ASSERT_TRUE(u.Create());
    ASSERT_TRUE(u.Start());
    ASSERT_TRUE(plt::WaitUntil([&] { return working.load(); }, 5000));
    if (stopInstead) {
      EXPECT_TRUE(u.Stop());
      EXPECT_EQ(u.GetState(), CPLTreeUpdater::Stopped);
    } else {
      ASSERT_TRUE(u.Pause());
      EXPECT_FALSE(working) << "the pause came back before the thread parked";
      EXPECT_TRUE(u.ResumeThread());
      EXPECT_TRUE(u.Stop());
    }
    EXPECT_GT(stepsLeft, 0) << stopInstead;
  }
}

TEST(ArrangeGeometry, StoredRectangleMustBeUsable) {
  const RECT screen{0, 0, 1280, 1024};
  struct Case {
    RECT r;
    bool usable;
  } cases[] = {
      {{100, 100, 600, 500}, true},
      {{1200, 950, 1700, 1400}, true},       // mostly off-screen, a corner still shows
      {{1270, 100, 1770, 500}, false},       // 10 pixels on screen
      {{-9000, -9000, -8500, -8600}, false},
      {{100, 100, 150, 150}, false},         // below the minimum size
      {{0, 0, 200000, 150000}, false},
      {{100, 100, -200, -100}, false},       // negative size
  };
  for (const Case& c : cases)
    EXPECT_EQ(ArrangeGeometryUsable(c.r, screen), c.usable) << c.r.left << "," << c.r.top << " " << c.r.right << "," << c.r.bottom;
}

}  // namespace
