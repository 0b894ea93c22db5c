// Saves that cannot reach the disk, as the player meets them: the session plays with the progress
// stored so far, the menu says once that progress cannot be saved (a banner that takes no touch
// and goes away), and a later session on a store that can be written saves again.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UISaveNotice.h"
#include "game/ui/UISettings.h"
#include "tests/game/ui/game_fixture.h"

namespace {

class SaveNoticeTest : public axtest::GameTest {
 protected:
  bool noticeUp() const { return ui->saveNotice && ui->saveNotice->activeSelf(); }
  UserData played() const {
    UserData d;
    d.level = 2;
    d.money = 571;
    return d;
  }
  // What the banner says, as the player reads it.
  std::string said() {
    std::string out;
    for (const char* line : {"SaveNotice/Banner/Title", "SaveNotice/Banner/Body"})
      if (ax::GameObject* g = element(line)) out += g->getComponent<ax::Label>()->text + "\n";
    return out;
  }
};

TEST_F(SaveNoticeTest, AStoreThatCanOnlyBeReadIsPlayedAndTheMenuSaysOnceThatNothingIsSaved) {
  startWith(played());
  app.reset();
  {
    axtest::ReadOnlyPaths readOnly({data / "prefs.sqlite", data.str()});
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make the saves read-only here";
    start();
    boot();
    EXPECT_EQ(gm->Level(), 2);
    EXPECT_EQ(gm->Money(), 571);
    EXPECT_EQ(ui->uiMenu->money->text, "571");
    ASSERT_TRUE(noticeUp()) << "the menu says so";
    EXPECT_EQ(said(),
              "PROGRESS CAN'T BE SAVED\nYou can keep playing, but what you earn now may be lost when you quit\n");
    // It takes no touch: the menu under it works.
    EXPECT_EQ(ax::ScriptRunner::tapBlocker(app->world, ui->uiMenu->settings->gameObject()), "");
    seconds(6);
    EXPECT_FALSE(noticeUp()) << "and goes away";
    // Saves go on failing (the settings' switches save the profile): it is not said again.
    tap(ui->uiMenu->settings->gameObject());
    frames(30);
    tap(ui->uiSettings->ToggleAt(0)->gameObject());
    EXPECT_FALSE(gm->Sound());
    seconds(1);
    EXPECT_FALSE(noticeUp()) << "once a session";
  }
  // A later session on saves that can be written: no notice, and what it earns is kept.
  start();
  boot();
  EXPECT_FALSE(noticeUp());
  EXPECT_EQ(gm->Money(), 571);
  gm->SetMoney(600);
  EXPECT_EQ(storedProfile().money, 600);
}

TEST_F(SaveNoticeTest, ADiskThatFillsDuringTheSessionIsSaidOnceAndTheChangesGoInWhenThereIsRoom) {
  axtest::SmallDisk disk(1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  app.reset();
  {
    ax::PrefStore store(disk.str());
    store.setString(PrefStoreExt::DATA_KEY, played().ToJson());
  }
  app = std::make_unique<axtest::AppRun>(disk.str());
  ui = app->ui;
  boot();
  EXPECT_FALSE(noticeUp());
  disk.fill();
  // Each save writes the profile; with the filler beside it, more than the full disk can take.
  for (int i = 0; i < 4 && !noticeUp(); ++i) {
    ax::PrefStore::main().setString("filler" + std::to_string(i), std::string(8000, 'f'));
    gm->SetMoney(900 + i);
    frames(1);
  }
  EXPECT_TRUE(noticeUp());
  disk.makeRoom();
  // The store tries again a quarter of a second (of real time) after a failure; bounded, so that a
  // store that never tries again fails.
  for (int i = 0; i < 500 && ax::PrefStore::main().hasPendingWrites(); ++i) {
    frames(1);
    ::usleep(10000);
  }
  ASSERT_FALSE(ax::PrefStore::main().hasPendingWrites()) << "the changes go in once there is room";
  ax::PrefStore check(disk.str());
  EXPECT_EQ(UserData::FromJson(check.getString(PrefStoreExt::DATA_KEY))->money, gm->Money());
}

}  // namespace
