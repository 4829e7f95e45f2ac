// Dragging an instance on the stage: ten mascots of fifteen parts each (150
// parts) on a 550 x 400 stage at 100 %, the select tool moving one of them
// by 100 mouse moves through the real stage view (offscreen). Each move must
// be redrawn within one 60 Hz frame; the time per move is printed as that
// share.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/message_records.h"
#include "platform/messages.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool.h"

namespace morva {
namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kMascots = 10;
constexpr int kMoves = 100;

// A figure whose fifteen parts are solid boxes of about the size a drawn
// mascot's parts have, each hung on the end of the one before.
std::unique_ptr<CMascotCharacter> Figure(int seed) {
  auto m = std::make_unique<CMascotCharacter>();
  m->SetName("figure");
  m->CreateParts();
  for (int slot = 0; slot < CMascotCharacter::kPartCount; ++slot) {
    const int w = slot == CMascotCharacter::kBody ? 96 : 24 + 4 * (slot % 5);
    const int h = slot == CMascotCharacter::kBody ? 48 : 16 + 3 * (slot % 4);
    Dib dib(w, h);
    dib.Fill(RGB((slot * 40 + seed * 20) & 0xFF, (slot * 90) & 0xFF, (seed * 70) & 0xFF));
    CImageCharacter& part = *m->GetPart(static_cast<CMascotCharacter::Slot>(slot));
    part.SetBitmap(std::move(dib), AlphaMask(), w / 2, h / 2, RGB(1, 2, 3), 0);
    part.SetOutline({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}});
  }
  return m;
}

void BM_DragInstance(benchmark::State& state) {
  CMovie movie;
  CTimeline& scene = *movie.GetScene(0);
  for (int i = 0; i < kMascots; ++i) {
    const int32_t id = movie.character_library().Add(Figure(i));
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    CFrameXForm a;
    a.x = 60 + 45 * i;
    a.y = 90 + 22 * i;
    a.rotation = 9.0f * static_cast<float>(i);
    layer->AddKeyFrame(&a, 0, kNoGuideParam);
    scene.InsertLayer(std::move(layer));
  }
  CMascotJorinView view;
  view.resize(800, 600);
  view.show();
  MovieSizeRecord size{550, 400};
  MessageCore::Instance().Send(view.handle(), UWM_SET_STAGE_PROPERTIES, reinterpret_cast<WPARAM>(&size), 0xFFFFFF);
  MessageCore::Instance().Send(view.handle(), UWM_SET_VIEW_TIMELINE, reinterpret_cast<WPARAM>(&scene), 0);
  QApplication::processEvents();

  double total_ms = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    // Pick the front figure by its registration point and drag it about.
    scene.SetCurrentLayer(0);
    const POINT start = scene.GetCurrentInstancePosition(false);
    view.OnCanvasMouse(kStageMouseDown, QPoint(start.x, start.y));
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 1; i <= kMoves; ++i) {
      view.OnCanvasMouse(kStageMouseMove, QPoint(start.x + (i % 40) * 3, start.y + (i % 25) * 2));
    }
    const auto t1 = std::chrono::steady_clock::now();
    view.OnCanvasMouse(kStageMouseUp, QPoint(start.x, start.y));
    total_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    moves += kMoves;
  }
  const double per_move = total_ms / static_cast<double>(moves);
  state.counters["ms_per_move"] = per_move;
  state.counters["share_of_60Hz_frame"] = per_move / kFrameBudgetMs;
  std::printf("stage drag: %.3f ms per move = %.3f of a 60 Hz frame (%.1f ms)\n", per_move, per_move / kFrameBudgetMs,
              kFrameBudgetMs);
}
BENCHMARK(BM_DragInstance)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace morva

// The application lives in main, so it is gone before the exit handlers take
// down Qt's own per-thread state: a function-local static application would
// be destroyed after that and crash deleting the windows it still owns.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Qt took the user's locale from the environment; the figures are printed
  // with printf, which must keep "." as the decimal point for whoever reads them.
  std::setlocale(LC_NUMERIC, "C");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
