#include "editors/builders/builder_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/movie.h"
#include "platform/cp932.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/preview_canvas.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/stage/playback_progress_dlg.h"

namespace morva {

namespace {

float g_test_frame_rate = 0.0f;

// Light grey of the checkerboard and the rulers.
constexpr QRgb kCheckerGrey = qRgb(192, 192, 192);
constexpr QRgb kCurrentMark = qRgb(240, 160, 240);

const QBrush& CheckerBrush() {
  static const QBrush brush = [] {
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) tile.setPixel(x, y, ((x / 4) + (y / 4)) % 2 == 0 ? qRgb(255, 255, 255) : kCheckerGrey);
    }
    return QBrush(tile);
  }();
  return brush;
}

}  // namespace

QString FromCp932(const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

std::string ToCp932(const QString& text) { return Utf8ToCp932(text.toStdString()).value_or(std::string()); }

QRegion ToQRegion(const Region& region) {
  std::vector<QRect> rects;
  rects.reserve(region.RunCount());
  for (const Region::Run& run : region.runs()) rects.emplace_back(run.left, run.y, run.right - run.left, 1);
  QRegion out;
  if (!rects.empty()) out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

void FillCheckerboard(QPainter& painter, const QRect& client, const QRegion& figure) {
  painter.save();
  painter.setClipRegion(QRegion(client).subtracted(figure));
  painter.fillRect(client, CheckerBrush());
  painter.restore();
}

void PaintFigureClip(QPainter& painter, const QWidget& canvas, const Region& drawn, bool before_copy) {
  const auto* preview = qobject_cast<const CPreviewCanvas*>(&canvas);
  const POINT origin = preview != nullptr ? preview->GetOrigin() : POINT{0, 0};
  const QRegion figure = ToQRegion(drawn).translated(-origin.x, -origin.y);
  if (before_copy) {
    painter.setClipRegion(figure);
    return;
  }
  painter.setClipping(false);
  FillCheckerboard(painter, canvas.rect(), figure);
}

void PaintFrameTicks(QPainter& painter, int left, int right, int top, int height, int first, bool numbers) {
  constexpr int kColumn = 7;
  constexpr int kTextIndent = 2;  // from the tick to its number
  constexpr int kTextGap = 3;     // kept clear before the next number's tick
  // Every fifth frame is numbered while the numbers fit in its five
  // columns; longer numbers (frame 10000 on, in a 9-point font) go on every
  // tenth frame, or every twentieth, so that none runs into the next.
  int label_step = 5;
  if (numbers && right > left) {
    const int last = first + (right - left - 1) / kColumn;
    const int widest = kTextIndent + painter.fontMetrics().horizontalAdvance(QString::number(last)) + kTextGap;
    while (label_step * kColumn < widest && label_step < (1 << 20)) label_step *= 2;
  }
  for (int x = left, f = first; x < right; x += kColumn, ++f) {
    if (f % 5 == 0) {
      painter.drawLine(x, top, x, top + height);
      if (numbers && f % label_step == 0) {
        painter.drawText(QRect(x + kTextIndent, top, right - x - kTextIndent, height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(f));
      }
    } else {
      painter.drawLine(x, top + height - 4, x, top + height);
    }
  }
}

void PaintCurrentFrameMark(QPainter& painter, const QRect& band, int x) {
  painter.fillRect(QRect(x, band.top() + 1, 8, band.height() - 1).intersected(band), QColor(kCurrentMark));
}

void PaintFrameRuler(QPainter& painter, const QRect& band, int first, int current_x) {
  painter.setBrush(QColor(kCheckerGrey));
  painter.drawRect(band.left(), band.top(), band.width() - 1, band.height() - 1);
  PaintCurrentFrameMark(painter, band, current_x);
  PaintFrameTicks(painter, band.left(), band.left() + band.width(), band.top(), band.height(), first, true);
}

bool ScrollFrameIntoView(QScrollBar& bar, int frame, int columns) {
  const int s = bar.value();
  if (s < frame && frame < s + columns) return false;
  const QSignalBlocker block(&bar);
  bar.setValue(frame);
  return true;
}

void ShowHoverText(QWidget& widget, const QHelpEvent& event, const QString& text) {
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event.globalPos(), text, &widget);
  }
}

QAction* AddCommandAction(QWidget& owner, uint32_t id, const QString& text, std::function<void(uint32_t)> run) {
  auto* action = new QAction(text, &owner);
  action->setData(static_cast<uint>(id));
  owner.addAction(action);
  QObject::connect(action, &QAction::triggered, &owner, [run = std::move(run), id] { run(id); });
  return action;
}

QAction* FindCommandAction(const QWidget& owner, uint32_t id) {
  for (QAction* a : owner.actions()) {
    if (a->data().toUInt() == id) return a;
  }
  return nullptr;
}

void UpdateCommandActions(const QWidget& owner, const std::function<bool(uint32_t)>& enabled) {
  for (QAction* a : owner.actions()) a->setEnabled(enabled(a->data().toUInt()));
}

void RenderMascotPose(CPreviewCanvas& canvas, CMascotCharacter* mascot, const CMascotPose& pose, Region& drawn) {
  canvas.Clear();
  drawn.Clear();
  if (mascot == nullptr || !canvas.HasBitmap()) return;
  const int r = canvas.bitmap_width() / 2;
  mascot->DrawPose(canvas.dib(), r, r, pose, drawn, 256);
}

int PrepareMascotCanvas(CPreviewCanvas& canvas, CMascotCharacter* mascot, MsgHandle target) {
  const int r = mascot != nullptr ? std::max(mascot->GetExtent(), 1) : 1;
  canvas.SetParentTarget(target);
  canvas.m_bNotifyMouse = true;
  canvas.m_bNotifyPaint = true;
  canvas.m_bNotifySetCursor = true;
  canvas.SetBackgroundColor(RGB(255, 255, 255), true);
  canvas.CreateBitmap(2 * r, 2 * r);
  canvas.setFixedSize(2 * r, 2 * r);
  return r;
}

float BuilderFrameRate() {
  if (g_test_frame_rate > 0.0f) return g_test_frame_rate;
  if (CMascotJorinApp* app = CMascotJorinApp::Instance(); app != nullptr && app->m_pMainFrame != nullptr) {
    return app->m_pMainFrame->movie().settings().frame_rate;
  }
  return MovieSettings{}.frame_rate;
}

void SetBuilderFrameRateForTest(float rate) { g_test_frame_rate = rate; }

int FramePeriodMs(float rate) {
  if (!(rate > 0.0f)) return 1000;
  return static_cast<int>(1000.0f / rate);
}

LRESULT SendToOwner(MsgHandle owner, uint32_t msg, WPARAM w, LPARAM l) {
  if (owner == 0) return 0;
  return MessageCore::Instance().Send(owner, msg, w, l);
}

QScrollArea* MakeCanvasArea(QWidget* parent, CPreviewCanvas* canvas) {
  auto* area = new QScrollArea(parent);
  area->setAlignment(Qt::AlignCenter);
  area->setWidget(canvas);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

QLineEdit* MakeBuilderNameEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setAccessibleName(QStringLiteral("名前"));
  edit->setMinimumWidth(250);
  Cp932InputGuard::Install(edit);
  return edit;
}

QPushButton* MakeBuilderButton(QWidget* parent, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setAccessibleName(text);
  return button;
}

bool SwallowEnter(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  event->accept();
  return true;
}

bool AcceptBuilderName(const std::string& name, const char* empty_message, bool skip_check, MsgHandle owner,
                       int mode) {
  if (name.empty()) {
    EditorServices().ShowMessage(empty_message);
    return false;
  }
  if (skip_check || SendToOwner(owner, UWM_CHECK_ACTION_NAME, reinterpret_cast<WPARAM>(&name), mode) != 0) return true;
  EditorServices().ShowMessage(QString::fromUtf8(kMsgNameTaken).arg(FromCp932(name)).toStdString());
  return false;
}

void PlayBuilderFrames(QWidget* owner, int start, const std::function<int()>& length,
                       const std::function<void(int)>& show,
                       const std::function<void(CPlaybackProgressDlg&, int)>& hook, const QWidget* playing) {
  const int period = FramePeriodMs(BuilderFrameRate());
  CPlaybackProgressDlg progress;
  progress.CreateModeless(owner, playing);
  int i = start;
  bool stopped = false;
  while (!stopped) {
    for (; i < length() && !stopped; ++i) {
      const int64_t t0 = SteadyMs();
      show(i);
      const int n = length();
      progress.SetPos(n > 1 ? i * 100 / (n - 1) : 100);
      if (hook) hook(progress, i);
      QCoreApplication::processEvents();
      if (progress.CheckCancel()) {
        stopped = true;
        break;
      }
      while (progress.IsPaused()) {
        WaitKeepingEventsFlowing(SteadyMs() + 10);
        if (hook) hook(progress, i);
        if (progress.CheckCancel()) {
          stopped = true;
          break;
        }
      }
      if (!stopped) WaitKeepingEventsFlowing(t0 + period);
    }
    i = 0;
  }
  progress.DestroyWindow();
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void WaitKeepingEventsFlowing(int64_t deadline_ms) {
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const int64_t left = deadline_ms - SteadyMs();
    if (left <= 0) return;
    QThread::msleep(static_cast<unsigned long>(std::min<int64_t>(left, 5)));
  }
}

}  // namespace morva
