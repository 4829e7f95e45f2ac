#include "player/player_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#include "platform/muldiv.h"
#include "player/player_messages.h"

namespace morva::player {
namespace {

constexpr long kScaleShowAll = 0;
constexpr long kScaleNoScale = 3;

// The scrolled content: paints the notice while no movie is open; around the
// control it shows the window background (the outside of the stage).
class ViewContent : public QWidget {
 public:
  ViewContent(const CMorvaSAPlayerDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (doc_->IsLoaded()) return;
    QPainter painter(this);
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPointSize(15);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    const QFontMetrics metrics(font);
    painter.drawText(20, 20 + metrics.ascent(), QString::fromUtf8(CMorvaSAPlayerView::kNoMovieText));
  }

 private:
  const CMorvaSAPlayerDoc* doc_;
};

}  // namespace

ViewLayout ComputeViewLayout(int mode, bool compressed, QRect movie, QSize client) {
  const int cw = std::max(0, client.width()), ch = std::max(0, client.height());
  const int mw = movie.width(), mh = movie.height();
  ViewLayout layout;
  layout.content = QSize(cw, ch);
  layout.control = QRect(0, 0, cw, ch);
  // A compressed movie gives no frame rectangle; a movie with an empty one
  // has no proportions to keep. Both fill the client.
  const bool has_frame = !compressed && mw > 0 && mh > 0;
  switch (mode) {
    case 0:
      layout.scale_mode = kScaleNoScale;
      if (has_frame) {
        layout.content = QSize(std::max(mw, cw), std::max(mh, ch));
        layout.control = QRect(QPoint(0, 0), layout.content);
      }
      break;
    case 2:
      layout.scale_mode = kScaleShowAll;
      if (has_frame) {
        if (static_cast<int64_t>(cw) * mh >= static_cast<int64_t>(mw) * ch) {
          const int w = MulDiv(mw, ch, mh);
          layout.control = QRect((cw - w) / 2, 0, w, ch);
        } else {
          const int h = MulDiv(mh, cw, mw);
          layout.control = QRect(0, (ch - h) / 2, cw, h);
        }
      }
      break;
    case 3:
      layout.scale_mode = kScaleNoScale;
      if (has_frame) {
        layout.content = QSize(std::max(mw, cw), std::max(mh, ch));
        // Centred where the client is larger, each centre the halved sum of
        // the two edges.
        const int l = movie.left(), t = movie.top();
        const int x = mw < cw ? l + cw / 2 - (l + (l + mw)) / 2 : 0;
        const int y = mh < ch ? t + ch / 2 - (t + (t + mh)) / 2 : 0;
        layout.control = QRect(x, y, mw, mh);
      }
      break;
    default:
      layout.scale_mode = kScaleShowAll;
      break;
  }
  return layout;
}

FSCommandAction DecodeFSCommand(const QString& command_in, const QString& args_in) {
  const QString command = command_in.trimmed();
  const QString args = args_in.trimmed();
  auto is = [](const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
  FSCommandAction action;
  if (is(command, "fullscreen") || is(command, "afFullscreen")) {
    if (is(args, "true")) {
      action = {FSCommandAction::Kind::kSend, ID_VIEW_FULLSCREEN, false};
    } else if (is(args, "false")) {
      action = {FSCommandAction::Kind::kPost, ID_VIEW_LEAVE_FULLSCREEN, false};
    } else if (is(args, "toggle") && is(command, "afFullscreen")) {
      action = {FSCommandAction::Kind::kSend, ID_VIEW_TOGGLE_FULLSCREEN, false};
    }
  } else if (is(command, "quit") || is(command, "afQuit") || is(command, "afEndModal")) {
    action = {FSCommandAction::Kind::kPost, ID_APP_EXIT, false};
  } else if (is(command, "afAbout")) {
    action = {FSCommandAction::Kind::kSend, ID_APP_ABOUT, true};
  } else if (is(command, "afPrint")) {
    action = {FSCommandAction::Kind::kSend, ID_FLASH_PRINT, true};
  }
  return action;
}

QString FrameCounterText(bool loaded, int frame, int total_frames) {
  if (!loaded) return QStringLiteral("0 / 0");
  return QStringLiteral("%1 / %2").arg(frame).arg(total_frames - 1);
}

CMorvaSAPlayerView::CMorvaSAPlayerView(CMorvaSAPlayerDoc* doc, int initial_mode, QWidget* parent)
    : QScrollArea(parent), doc_(doc), mode_(std::clamp(initial_mode, 0, 3)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  content_ = new ViewContent(doc_, this);
  setWidget(content_);
  control_ = new CShockwaveFlash(content_);
  control_->setGeometry(0, 0, 0, 0);
  setAcceptDrops(true);
  connect(control_, &CShockwaveFlash::FSCommand, this, &CMorvaSAPlayerView::HandleFSCommand);
  connect(control_, &CShockwaveFlash::FrameChanged, this, [this](int) { UpdateFrameIndicators(); });
}

void CMorvaSAPlayerView::OnInitialUpdate() {
  QSlider* slider = link_.get_slider ? link_.get_slider() : nullptr;
  if (doc_->IsLoaded()) {
    if (control_->GetReadyState() > 0) control_->SetBackgroundColor(static_cast<long>(doc_->header().background));
    // The path goes to the control as it is: Linux has no short form.
    control_->SetMovie(doc_->GetPathName());
    control_->SetBase(doc_->GetPathName());
    if (slider != nullptr) {
      slider->setRange(0, std::max(0L, control_->GetTotalFrames() - 1));
      slider->setValue(control_->GetFrameNum());
    }
    if (doc_->IsCompressed()) {
      if (mode_ == 3) mode_ = 0;
      if (mode_ == 2) mode_ = 1;
    }
    SetMode(mode_);
  } else {
    if (slider != nullptr) {
      slider->setRange(0, 0);
      slider->setValue(0);
    }
    control_->SetMovie(QString());
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    if (control_->GetReadyState() > 0) control_->Stop();
    ApplyLayout();
  }
  UpdateFrameIndicators();
  content_->update();
}

void CMorvaSAPlayerView::SetMode(int mode) {
  if (!doc_->IsLoaded()) return;
  if ((mode == 2 || mode == 3) && doc_->IsCompressed()) return;
  mode_ = mode;
  ApplyLayout();
}

void CMorvaSAPlayerView::ApplyLayout() {
  const QSize client = viewport()->size();
  if (!doc_->IsLoaded()) {
    content_->resize(client);
    control_->setGeometry(0, 0, 0, 0);
    return;
  }
  const ViewLayout layout = ComputeViewLayout(mode_, doc_->IsCompressed(), doc_->FramePixels(), client);
  control_->SetScaleMode(layout.scale_mode);
  content_->resize(layout.content);
  control_->setGeometry(layout.control);
}

void CMorvaSAPlayerView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  ApplyLayout();
}

bool CMorvaSAPlayerView::OnCommand(int id) {
  const std::optional<bool> enabled = IsCommandEnabled(id);
  if (!enabled) return false;
  if (!*enabled) return true;
  switch (id) {
    case ID_MOVIE_PAUSE: control_->StopPlay(); break;
    case ID_MOVIE_PLAY: control_->Play(); break;
    case ID_MOVIE_REWIND: control_->Rewind(); break;
    case ID_MOVIE_FORWARD:
    case ID_MOVIE_FORWARD_HOLD: control_->Forward(); break;
    case ID_MOVIE_BACK:
    case ID_MOVIE_BACK_HOLD: control_->Back(); break;
    case ID_MOVIE_GOTO_END: control_->GotoFrame(control_->GetTotalFrames() - 1); break;
    case ID_MOVIE_FIT:
      SetMode(mode_ == 0 ? 1 : mode_ == 1 ? 0 : mode_ == 2 ? 3 : 2);
      break;
    case ID_MOVIE_HIDE_OUTSIDE:
      SetMode(mode_ == 0 ? 3 : mode_ == 3 ? 0 : mode_ == 1 ? 2 : 1);
      break;
    case ID_FILE_PRINT: control_->Print(); break;
    default: return false;  // properties: the frame's dialog
  }
  UpdateFrameIndicators();
  return true;
}

std::optional<bool> CMorvaSAPlayerView::IsCommandEnabled(int id) const {
  const bool loaded = doc_->IsLoaded();
  const long frame = control_->GetFrameNum();
  const long total = control_->GetTotalFrames();
  const bool not_last = total > 0 && frame != total - 1;
  switch (id) {
    case ID_MOVIE_PAUSE: return loaded && control_->IsPlaying();
    case ID_MOVIE_PLAY: return loaded && !control_->IsPlaying();
    case ID_MOVIE_REWIND:
    case ID_MOVIE_BACK:
    case ID_MOVIE_BACK_HOLD: return loaded && frame != 0;
    case ID_MOVIE_FORWARD:
    case ID_MOVIE_FORWARD_HOLD:
    case ID_MOVIE_GOTO_END: return loaded && not_last;
    case ID_MOVIE_FIT:
    case ID_FILE_PRINT: return loaded;
    case ID_MOVIE_HIDE_OUTSIDE: return loaded && !doc_->IsCompressed();
    default: return std::nullopt;
  }
}

QString CMorvaSAPlayerView::CommandText(int id) const {
  if (id == ID_MOVIE_FIT) {
    return (mode_ == 0 || mode_ == 3) ? QStringLiteral("ウィンドウサイズにあわす") : QStringLiteral("原寸で表示");
  }
  if (id == ID_MOVIE_HIDE_OUTSIDE) {
    return (mode_ == 0 || mode_ == 1) ? QStringLiteral("ステージ外を隠す") : QStringLiteral("ステージ外も表示する");
  }
  return {};
}

void CMorvaSAPlayerView::UpdateFrameIndicators() {
  QSlider* slider = link_.get_slider ? link_.get_slider() : nullptr;
  QLabel* counter = link_.get_counter ? link_.get_counter() : nullptr;
  const bool loaded = doc_->IsLoaded();
  const int frame = control_->GetFrameNum();
  if (slider != nullptr && loaded && !slider->isSliderDown()) {
    if (slider->maximum() != std::max(0L, control_->GetTotalFrames() - 1)) {
      slider->setRange(0, std::max(0L, control_->GetTotalFrames() - 1));
    }
    const QSignalBlocker block(slider);
    slider->setValue(frame);
  }
  if (counter != nullptr) {
    const QString text = FrameCounterText(loaded, frame, control_->GetTotalFrames());
    if (counter->text() != text) counter->setText(text);
  }
}

long CMorvaSAPlayerView::OnSetFrame(long frame) {
  control_->SetFrameNum(frame);
  UpdateFrameIndicators();
  return 1;
}

void CMorvaSAPlayerView::HandleFSCommand(const QString& command, const QString& args) {
  const FSCommandAction action = DecodeFSCommand(command, args);
  if (action.kind == FSCommandAction::Kind::kNone) return;
  if (action.release_capture) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
  if (action.command == ID_FLASH_PRINT) {
    control_->Print();
    return;
  }
  if (action.kind == FSCommandAction::Kind::kSend) {
    if (link_.send_command) link_.send_command(action.command);
  } else {
    if (link_.post_command) link_.post_command(action.command);
  }
}

void CMorvaSAPlayerView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMorvaSAPlayerView::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first dropped file opens.
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    event->acceptProposedAction();
    if (link_.open_file) link_.open_file(url.toLocalFile());
    return;
  }
}

}  // namespace morva::player
