// The control's frame clock: the movie is ticked at its rate whenever a tick
// may change something (a timeline playing on any level, enterFrame events,
// a load of any kind, a script's timer), whatever the root's timeline does,
// and the clock rests once a tick provably changes nothing.
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_media_fixtures.h"
#include "tests/swfplay/swf_movie_folder.h"
#include "tests/swfplay/swf_text_fixtures.h"

namespace morva {

namespace {

using namespace swftest;

// 20 frames a second: the waits below see a few ticks of the control's own
// timer.
constexpr uint16_t kTwentyFramesPerSecond = 0x1400;

std::vector<uint8_t> FastMovie(uint16_t frames, const std::vector<std::vector<uint8_t>>& tags) {
  return Movie(100, 100, frames, tags, false, 5, kTwentyFramesPerSecond);
}

std::vector<uint8_t> Script(const std::string& text) { return DoAction(ScriptAssembler::Assemble(text)); }

std::vector<uint8_t> PlaceChar(uint16_t depth, uint16_t id, std::optional<std::string> name = std::nullopt) {
  return PlaceObject2(Place{depth, false, id, Matrix{}, std::nullopt, std::move(name)});
}

// Six frames of a box walking right.
std::vector<uint8_t> WalkingBoxMovie() {
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0), PlaceChar(1, 1), ShowFrame()};
  for (int i = 1; i < 6; ++i) {
    tags.push_back(
        PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(200 * i, 0), std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
  }
  return FastMovie(6, tags);
}

// A stopped root of one frame that counts "n" up in a sprite's enterFrame.
std::vector<uint8_t> EnterFrameCounterMovie() {
  return FastMovie(
      1, {Script("push \"n\", 0; setvariable; stop"), DefineSprite(2, 1, {ShowFrame()}),
          PlaceWithEvents(
              1, 2, Matrix{}, "counter",
              {{swfplay::kClipEventEnterFrame,
                WithEnd(ScriptAssembler::Assemble("push \"/:n\", \"/:n\"; getvariable; push 1; add; setvariable"))}}),
          ShowFrame()});
}

const swfplay::SwfClip* LevelClip(CShockwaveFlash& flash, int level) { return flash.engine().Level(level); }

double Number(CShockwaveFlash& flash, const std::string& path) { return flash.engine().GetVariable(path).ToNumber(); }

std::string Text(CShockwaveFlash& flash, const std::string& path) {
  return flash.engine().GetVariable(path).ToString();
}

}  // namespace

class FlashClockTest : public QObject {
  Q_OBJECT

 private:
  static bool Open(CShockwaveFlash& flash, const std::string& path) {
    flash.SetAudioOutput(nullptr);
    flash.resize(100, 100);
    flash.show();
    if (!QTest::qWaitForWindowExposed(&flash)) return false;
    flash.SetMovie(QString::fromStdString(path));
    return flash.GetTotalFrames() > 0;
  }

 private slots:
  void whatMayChangeIsTickedUnderAStoppedRoot() {
    // Each movie's root stops on its first frame; what plays elsewhere plays
    // on by the control's own timer.
    struct Case {
      const char* name;
      std::vector<uint8_t> movie;
      std::function<bool(CShockwaveFlash&)> moved;  // what the timer's ticks bring about
    };
    const Case cases[] = {
        {"a movie loaded into level 1 plays its frames",
         FastMovie(1, {BoxShape(1, 0, 0, 255), PlaceChar(1, 1), Script("geturl \"walk.swf\" \"_level1\"; stop"),
                       ShowFrame()}),
         [](CShockwaveFlash& flash) {
           const swfplay::SwfClip* level = LevelClip(flash, 1);
           return level != nullptr && level->frame >= 3;
         }},
        {"a sprite's enterFrame on level 1 runs",
         FastMovie(1, {Script("geturl \"count.swf\" \"_level1\"; stop"), ShowFrame()}),
         [](CShockwaveFlash& flash) { return Number(flash, "_level1:n") >= 3; }},
        {"a sprite playing inside a stopped sprite",
         FastMovie(
             1, {BoxShape(1, 0, 0, 255), DefineSprite(2, 3, {PlaceChar(1, 1), ShowFrame(), ShowFrame(), ShowFrame()}),
                 DefineSprite(3, 1, {Script("stop"), PlaceChar(1, 2, "inner"), ShowFrame()}), PlaceChar(1, 3, "outer"),
                 Script("stop"), ShowFrame()}),
         [](CShockwaveFlash& flash) {
           const swfplay::SwfClip* outer = swfplay::FindAtDepth(flash.engine().root()->display, 1)->second->clip.get();
           const auto inner = swfplay::FindAtDepth(outer->display, 1);
           return inner != outer->display.end() && inner->second->clip && inner->second->clip->frame >= 2;
         }},
        {"a script's interval fires",
         FastMovie(1, {Script("push \"n\", 0; setvariable\n"
                              "function bump\n"
                              "  push \"n\", \"n\"; getvariable; push 1; add; setvariable\n"
                              "end\n"
                              "push \"i\", 10, \"bump\"; getvariable; push 2, \"setInterval\"; callfunction; "
                              "setvariable\n"
                              "stop"),
                       ShowFrame()}),
         [](CShockwaveFlash& flash) { return Number(flash, "n") >= 3; }},
    };
    for (const Case& c : cases) {
      MovieFolder folder;
      folder.Write("walk.swf", WalkingBoxMovie());
      folder.Write("count.swf", EnterFrameCounterMovie());
      CShockwaveFlash flash;
      QVERIFY2(Open(flash, folder.Write("movie.swf", c.movie)), c.name);
      QVERIFY2(QTest::qWaitFor([&] { return c.moved(flash); }, 5000), c.name);
      QVERIFY2(!flash.IsPlaying(), c.name);
      QVERIFY2(flash.frame_timer_active(), c.name);
    }
  }

  void theClockRestsWhenNoTickCanChangeAnything() {
    struct Case {
      const char* name;
      std::vector<uint8_t> movie;
      const char* done = nullptr;  // a variable the ticks before the rest set to 1
    };
    const Case cases[] = {
        {"a stopped root", FastMovie(2, {Script("stop"), ShowFrame(), ShowFrame()})},
        {"a stopped root over a still sprite of one frame",
         FastMovie(1, {BoxShape(1, 0, 0, 255), DefineSprite(2, 1, {PlaceChar(1, 1), ShowFrame()}), PlaceChar(1, 2),
                       Script("stop"), ShowFrame()})},
        {"a stopped root over a stopped sprite",
         FastMovie(1, {BoxShape(1, 0, 0, 255),
                       DefineSprite(2, 2, {Script("stop"), PlaceChar(1, 1), ShowFrame(), ShowFrame()}), PlaceChar(1, 2),
                       Script("stop"), ShowFrame()})},
        {"a timeout that has fired",
         FastMovie(1, {Script("function done\n push \"d\", 1; setvariable\nend\n"
                              "push 10, \"done\"; getvariable; push 2, \"setTimeout\"; callfunction; pop; stop"),
                       ShowFrame()}),
         "d"},
    };
    for (const Case& c : cases) {
      MovieFolder folder;
      CShockwaveFlash flash;
      QVERIFY2(Open(flash, folder.Write("movie.swf", c.movie)), c.name);
      QVERIFY2(QTest::qWaitFor([&] { return !flash.frame_timer_active(); }, 3000), c.name);
      if (c.done != nullptr) QVERIFY2(Number(flash, c.done) == 1, c.name);
      // The movie is as the last tick left it; a change from outside starts
      // the clock again, unless playing is all it changes and the movie has
      // one frame to play (a playing frame of its own rests).
      flash.Play();
      QVERIFY2(flash.frame_timer_active() == (flash.GetTotalFrames() > 1), c.name);
    }
  }

  void loadedVariablesArriveUnderAStoppedRoot() {
    // The field shows "msg", "waiting" until the file's variables arrive.
    EditText e;
    e.id = 2;
    e.flags = 0x0800;  // read-only
    e.xmax = 1800;
    e.ymax = 600;
    e.variable = "msg";
    e.text = "waiting";
    MovieFolder folder;
    folder.Write("vars.txt", {'m', 's', 'g', '=', 'a', 'r', 'r', 'i', 'v', 'e', 'd'});
    struct Case {
      const char* name;
      const char* script;
    };
    const Case cases[] = {
        {"loadVariables into _root", "push \"vars.txt\", \"_root\"; geturl2 192; stop"},
        {"loadVariablesNum into level 0", "stop; push \"vars.txt\", \"_level0\"; geturl2 128"},
    };
    for (const Case& c : cases) {
      CShockwaveFlash flash;
      QVERIFY2(Open(flash, folder.Write("movie.swf", FastMovie(1, {DefineEditText(e), PlaceChar(1, 2, "field"),
                                                                   Script(c.script), ShowFrame()}))),
               c.name);
      QVERIFY2(QTest::qWaitFor([&] { return Text(flash, "msg") == "arrived"; }, 5000), c.name);
      // The field shows it too, and then nothing is left to tick for.
      const swfplay::SwfInstance* field = swfplay::FindAtDepth(flash.engine().root()->display, 1)->second.get();
      flash.grab();
      QVERIFY2(field->edit && field->edit->text == "arrived", c.name);
      QVERIFY2(QTest::qWaitFor([&] { return !flash.frame_timer_active(); }, 3000), c.name);
    }
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashClockTest)
#include "flash_clock_test.moc"
