// How long the movie timeline window takes to repaint what it shows, and to
// scroll by one page, on a timeline of 100 layers over 2,000 frames (a key
// every 4 frames, a guide on every tenth layer, two motion rows on every
// fifth). The window must keep up with the pointer while keys and labels are
// dragged, so each must fit well within one 60 Hz frame; the figures are
// printed as that share. Painting must cost what is visible: the window is
// the size of a docked panel, far smaller than the timeline.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "model/character.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/mascot_pose.h"
#include "model/timeline.h"
#include "ui/timeline/movie_timeline_wnd.h"

namespace morva {
namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kLayers = 100;
constexpr int kFrames = 2000;

class Plain : public CCharacter {
 public:
  explicit Plain(int32_t type) : type_(type) { SetName("c"); }
  int32_t GetType() const override { return type_; }

 private:
  int32_t type_;
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "timeline_paint_ui_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  // Qt took the user's locale from the environment; the figures are printed
  // by the benchmark library with printf, which must keep "." as the decimal point for whoever reads them.
  static const bool c_numbers = std::setlocale(LC_NUMERIC, "C") != nullptr;
  (void)c_numbers;
  return app;
}

struct Fixture {
  CCharacterLibrary library;
  CTimeline timeline;
  std::unique_ptr<CMovieTimelineWnd> wnd;
  QImage image{1000, 600, QImage::Format_RGB32};

  Fixture() {
    App();
    const int32_t picture = library.Add(std::make_unique<Plain>(kCharacterImage));
    const int32_t mascot = library.Add(std::make_unique<Plain>(kCharacterMascot));
    timeline.SetLibrary(&library);
    for (int i = 0; i < kLayers; ++i) {
      auto layer = std::make_unique<CLayer>();
      layer->SetLibrary(&library);
      layer->SetCharacterId(i % 5 == 0 ? mascot : picture);
      layer->SetName("layer" + std::to_string(i));
      for (int f = 0; f < kFrames; f += 4) layer->AddKeyFrame(nullptr, f, kNoGuideParam);
      if (i % 10 == 3) layer->SetGuide(1);
      if (i % 5 == 0) {
        CMascotPose pose;
        pose.SetName("pose");
        layer->GetMotionRows().InsertLayer(pose, 10, 900, 0, 0);
        layer->GetMotionRows().InsertLayer(pose, 950, 1990, 0, 1);
      }
      timeline.InsertLayer(std::move(layer));
    }
    for (int f = 0; f < kFrames; f += 50) timeline.AddLabel("label", static_cast<uint32_t>(f));
    timeline.SetCurrentLayer(7);
    timeline.SetSelectedFrame(600);
    timeline.SetCurrentFrame(600);
    wnd = std::make_unique<CMovieTimelineWnd>();
    wnd->resize(image.size());
    wnd->SetTimeline(&timeline);
    wnd->UpdateScrollRanges(false);
    wnd->hbar()->setValue(560);
    wnd->vbar()->setValue(40);
  }
  void Paint() {
    QPainter p(&image);
    wnd->render(&p);
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

// Seconds per iteration divided by the 60 Hz frame: a rate of
// (iterations x budget) inverted.
benchmark::Counter ShareOfFrame(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudgetMs / 1000.0,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RepaintVisibleGrid(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    f.Paint();
    benchmark::ClobberMemory();
  }
  state.counters["share_of_60Hz_frame"] = ShareOfFrame(state);
}
BENCHMARK(BM_RepaintVisibleGrid)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state) {
  Fixture& f = TheFixture();
  bool down = true;
  for (auto _ : state) {
    // One page down the layers and one page along the frames, then paint.
    QScrollBar* v = f.wnd->vbar();
    QScrollBar* h = f.wnd->hbar();
    v->setValue(v->value() + (down ? v->pageStep() : -v->pageStep()));
    h->setValue(h->value() + (down ? h->pageStep() : -h->pageStep()));
    down = !down;
    f.Paint();
    benchmark::ClobberMemory();
  }
  state.counters["share_of_60Hz_frame"] = ShareOfFrame(state);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
