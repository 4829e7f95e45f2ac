#include "ui/stage/mascot_jorin_view.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPicture>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

#include "model/character_library.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/shape_character.h"
#include "model/timeline.h"
#include "platform/byte_io.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/font_service.h"
#include "platform/message_records.h"
#include "platform/muldiv.h"
#include "ui/controls/window_caption.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/stage/playback_progress_dlg.h"

namespace morva {

namespace {

constexpr int kZoomWheelStep = 50;
constexpr int kWheelNotch = 120;
// Pane of the main frame's status bar that shows the zoom.
constexpr int kZoomPane = 1;
constexpr float kDefaultFrameRate = 12.0f;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Win32 scroll bars stop at max - page + 1; the position runs over the range
// that leaves a whole page inside it.
void SetScrollPage(QScrollBar* bar, int page) {
  page = std::max(page, 0);
  const int top = std::max(-CMascotJorinView::kScrollExtent, CMascotJorinView::kScrollExtent - std::max(page - 1, 0));
  bar->setRange(-CMascotJorinView::kScrollExtent, top);
  bar->setPageStep(page);
  bar->setSingleStep(page <= 10 ? 1 : page / 10);
}

}  // namespace

CMascotJorinView::CMascotJorinView(QWidget* parent)
    : QWidget(parent), target_(this), m_wndStage(this, target_.handle()) {
  MessageCore::Instance().SetActiveView(target_.handle());
  setMinimumSize(200, 150);
  // A click on the stage or around it takes the keyboard from the panels,
  // so keys (and F1's help) then go to the stage.
  setFocusPolicy(Qt::ClickFocus);
  // The surround is painted around the stage; the stage paints itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_wndStage.setObjectName(QStringLiteral("stage"));
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  playback_timer_.setTimerType(Qt::PreciseTimer);
  connect(&playback_timer_, &QTimer::timeout, this, &CMascotJorinView::OnPlaybackTimer);
  confirm_ = [this](const std::string& text) {
    return QMessageBox::question(this, MessageBoxTitle(), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  CreateTools();
  for (QScrollBar* bar : {hbar_, vbar_}) {
    SetScrollPage(bar, 0);
    // Scrolling moves the stage window only; the DIB stays as it is.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      PlaceStage();
      Redraw();
    });
    // Once the user has moved the stage, it stays where it was put.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { centre_pending_ = false; });
  }
}

CMascotJorinView::~CMascotJorinView() {
  playback_timer_.stop();
  playback_dialog_.reset();
  if (MessageCore::Instance().active_view() == target_.handle()) MessageCore::Instance().SetActiveView(0);
}

QSize CMascotJorinView::ClientSize() const {
  return QSize(std::max(0, width() - vbar_->sizeHint().width()), std::max(0, height() - hbar_->sizeHint().height()));
}

void CMascotJorinView::SetScrollPages() {
  const QSize client = ClientSize();
  SetScrollPage(hbar_, client.width());
  SetScrollPage(vbar_, client.height());
}

void CMascotJorinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize client = ClientSize();
  hbar_->setGeometry(0, client.height(), client.width(), height() - client.height());
  vbar_->setGeometry(client.width(), 0, width() - client.width(), client.height());
  SetScrollPages();
  // The view gets its real size only once the frame is laid out and shown,
  // which may be after the initial update; until the user scrolls, the
  // stage stays centred in whatever size the view takes.
  if (centre_pending_) CentreStage();
  PlaceStage();
}

void CMascotJorinView::CentreStage() {
  const QSize client = ClientSize();
  // Minus half the client size puts the stage's centre in the middle.
  const QSignalBlocker hblock(hbar_);
  const QSignalBlocker vblock(vbar_);
  hbar_->setValue(client.width() / -2);
  vbar_->setValue(client.height() / -2);
}

void CMascotJorinView::PlaceStage() {
  const int w = MulDiv(stage_width_, m_nZoom, 1000);
  const int h = MulDiv(stage_height_, m_nZoom, 1000);
  m_wndStage.setGeometry(-(w / 2) - hbar_->value(), -(h / 2) - vbar_->value(), w, h);
}

LRESULT CMascotJorinView::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_NEW_DOCUMENT:
      StopPlayback();
      // The movie's timelines are about to go; nothing may draw them until
      // the initial update names the new edit target.
      m_pTimeline = nullptr;
      m_nTool = 0;
      m_nZoom = kDefaultZoom;
      return 1;
    case UWM_GET_ZOOM: return m_nZoom;
    case UWM_TIMELINE_CHANGED:
      Render();
      RedrawChanged();
      return 1;
    case UWM_SET_VIEW_TIMELINE:
      StopPlayback();
      m_pTimeline = reinterpret_cast<CTimeline*>(w);
      Render();
      Redraw();
      return 1;
    case UWM_SET_STAGE_PROPERTIES: {
      const auto* size = reinterpret_cast<const MovieSizeRecord*>(w);
      if (size == nullptr) return 0;
      stage_width_ = size->width;
      stage_height_ = size->height;
      PlaceStage();
      m_wndStage.SetBackgroundColor(static_cast<COLORREF>(l), true);
      m_wndStage.CreateBitmap(m_wndStage.width(), m_wndStage.height());
      if (doc_ != nullptr) doc_->SetModifiedFlag();
      Render();
      Redraw();
      return 1;
    }
    case UWM_DRAGOVER_CHARACTER: return kDropEffectLink;
    case UWM_DRAGOVER_SHAPE: return kDropEffectCopy;
    case UWM_DROP_CHARACTER: return OnDropCharacter(static_cast<int32_t>(w), QPoint(PointParamX(l), PointParamY(l)));
    case UWM_DROP_SHAPE:
      if (w == 0) return 0;
      return OnDropShape(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(w), kShapeDragDataSize),
                         QPoint(PointParamX(l), PointParamY(l)));
    case UWM_CANVAS_MOUSE:
      OnCanvasMouse(static_cast<int>(w), m_wndStage.mapFromGlobal(QPoint(PointParamX(l), PointParamY(l))));
      return 0;
    case UWM_CANVAS_SETCURSOR: UpdateToolCursor(m_wndStage.mapFromGlobal(QCursor::pos())); return 1;
    case UWM_CANVAS_PAINT:
      // Phase 0 comes after the DIB reached the screen.
      if (l == 0 && w != 0) DrawOverlay(*reinterpret_cast<QPainter*>(w));
      return 1;
    default: return 0;
  }
}

void CMascotJorinView::OnInitialUpdate() {
  MessageCore& core = MessageCore::Instance();
  m_nTool = 0;
  m_nZoom = kDefaultZoom;
  SetScrollPages();
  CentreStage();
  centre_pending_ = true;

  MovieSizeRecord size;
  if (core.SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size), 0) != 0) {
    stage_width_ = size.width;
    stage_height_ = size.height;
  }
  PlaceStage();
  m_wndStage.m_bNotifyMouse = true;
  m_wndStage.m_bNotifyPaint = true;
  m_wndStage.SetBackgroundColor(static_cast<COLORREF>(core.SendToMainFrame(UWM_GET_STAGE_COLOR, 0, 0)), true);
  m_wndStage.CreateBitmap(m_wndStage.width(), m_wndStage.height());
  m_pTimeline = reinterpret_cast<CTimeline*>(core.SendToMainFrame(UWM_GET_CURRENT_TIMELINE, 1, 0));

  // Records copied from the previous document are not pasted into this one.
  // The formats are renamed before the frame hears of the document, so that
  // the panels' paste buttons it updates then follow the new names.
  InitClipboardFormatSuffix();
  core.SendToMainFrame(UWM_DOCUMENT_LOADED, 0, 0);
  // Loading resized the stage, which marks the document; it is unchanged.
  if (doc_ != nullptr) doc_->SetModifiedFlag(false);
  Render();
  Redraw();
}

bool CMascotJorinView::OnCommand(uint32_t id) {
  if (id >= ID_ZOOM_25 && id <= ID_ZOOM_FIT) {
    SetZoom(static_cast<int>(id));
    return true;
  }
  switch (id) {
    case ID_PLAY_IN_STAGE: PlayInStage(); return true;
    case ID_INSERT_KEYFRAME: OnInsertKeyFrame(); return true;
    case ID_DELETE_KEYFRAME: OnDeleteKeyFrame(); return true;
    case ID_DELETE_LAYER: OnDeleteLayer(); return true;
    case ID_LAYER_TO_FRONT:
    case ID_LAYER_FORWARD:
    case ID_LAYER_BACKWARD:
    case ID_LAYER_TO_BACK: OnMoveLayer(id); return true;
    case ID_DELETE_GUIDE_ANCHOR:
    case ID_DELETE_MOTION_GUIDE: OnGuideCommand(id); return true;
    case ID_ADD_GUIDE_ANCHOR: OnAddGuideAnchor(); return true;
    case ID_TOOL_SELECT: SetTool(kToolSelect); return true;
    case ID_TOOL_MOTION_GUIDE:
      if (m_pTimeline != nullptr && m_pTimeline->GetCurrentLayer() != nullptr) SetTool(kToolGuide);
      return true;
    case ID_TOOL_TEXT:
      if (ToolCanEditText()) SetTool(kToolText);
      return true;
    case ID_KEYFRAME_PROPERTIES: OnKeyframeProperties(); return true;
    default: return false;
  }
}

std::optional<bool> CMascotJorinView::IsCommandEnabled(uint32_t id) const {
  const CTimeline* t = m_pTimeline;
  const int c = t != nullptr ? t->GetCurrentLayerIndex() : -1;
  const bool hasLayer = t != nullptr && t->GetCurrentLayer() != nullptr;
  switch (id) {
    case ID_PLAY_IN_STAGE: return t != nullptr && t->GetFrameCount() >= 1 && !IsPlaying();
    case ID_LAYER_TO_FRONT:
    case ID_LAYER_FORWARD: return hasLayer && c != 0;
    case ID_LAYER_BACKWARD:
    case ID_LAYER_TO_BACK: return hasLayer && t->GetLayerCount() != c + 1;
    case ID_INSERT_KEYFRAME: return hasLayer && !t->IsCurrentKeyFrame();
    case ID_DELETE_KEYFRAME: return hasLayer && t->IsCurrentKeyFrame() && t->GetCurrentKeyCount() > 1;
    case ID_DELETE_LAYER: return hasLayer;
    case ID_TOOL_SELECT:
    case ID_TOOL_MOTION_GUIDE: return true;
    // The text tool needs the text editor.
    case ID_TOOL_TEXT: return ToolCanEditText();
    default: return std::nullopt;
  }
}

void CMascotJorinView::SendToTimelineBar(uint32_t msg, WPARAM w, LPARAM l) const {
  MessageCore& core = MessageCore::Instance();
  const auto bar = static_cast<MsgHandle>(core.SendToMainFrame(UWM_GET_TIMELINE_BAR, 0, 0));
  if (bar != 0 && core.IsAlive(bar)) core.Send(bar, msg, w, l);
}

void CMascotJorinView::Commit() {
  if (m_pTimeline != nullptr) m_pTimeline->PushUndoSnapshot();
  if (doc_ != nullptr) doc_->SetModifiedFlag();
}

void CMascotJorinView::OnInsertKeyFrame() {
  if (m_pTimeline == nullptr || m_pTimeline->GetCurrentLayer() == nullptr) return;
  if (m_pTimeline->IsCurrentKeyFrame()) return;
  m_pTimeline->InsertKeyFrame(false);
  SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
  Commit();
}

void CMascotJorinView::OnDeleteKeyFrame() {
  CTimeline* t = m_pTimeline;
  if (t == nullptr || t->GetCurrentLayer() == nullptr) return;
  if (!t->IsCurrentKeyFrame() || t->GetCurrentKeyCount() <= 1) return;
  t->DeleteKeyFrame();
  const int32_t last = t->GetLastFrame(false);
  if (last < t->GetCurrentFrame()) t->SetCurrentFrame(last);
  SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
  Render();
  Redraw();
  Commit();
}

void CMascotJorinView::OnDeleteLayer() {
  if (m_pTimeline == nullptr || m_pTimeline->GetCurrentLayer() == nullptr) return;
  if (!confirm_ || !confirm_(kMsgAskDeleteLayer)) return;
  m_pTimeline->DeleteSelectedRow();
  Render();
  Redraw();
  SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
  Commit();
}

void CMascotJorinView::OnMoveLayer(uint32_t id) {
  CTimeline* t = m_pTimeline;
  if (t == nullptr || t->GetCurrentLayer() == nullptr) return;
  const int c = t->GetCurrentLayerIndex();
  const int n = t->GetLayerCount();
  int position = 0;
  // At the ends of the layer list the commands do nothing.
  switch (id) {
    case ID_LAYER_TO_FRONT:
      if (c == 0) return;
      position = 0;
      break;
    case ID_LAYER_FORWARD:
      if (c - 1 < 0) return;
      position = c - 1;
      break;
    case ID_LAYER_BACKWARD:
      if (n < c + 2) return;
      position = c + 2;
      break;
    default:
      if (c + 1 >= n) return;
      position = n;
      break;
  }
  t->MoveCurrentLayer(position);
  SendToTimelineBar(UWM_SCROLL_TO_CURRENT_LAYER, 1, 0);
  Commit();
}

void CMascotJorinView::OnGuideCommand(uint32_t id) {
  CTimeline* t = m_pTimeline;
  if (t == nullptr || t->GetCurrentLayer() == nullptr || !t->IsGuideRowSelected()) return;
  CLayer* layer = t->GetCurrentLayer();
  CMotionGuide& guide = layer->GetGuide();
  if (id == ID_DELETE_GUIDE_ANCHOR) {
    // The anchor comes from the last guide menu; none was picked before it.
    if (!guide.IsValid() || guide.menuAnchor < 0 || guide.menuAnchor >= guide.GetPointCount()) return;
    layer->RemoveGuideAnchor(guide.menuAnchor);
  } else {
    // The guide row stays, so a new path can be drawn.
    for (int i = 0; i < layer->GetKeyCount(); ++i) layer->SetKeyGuideParamAt(i, kNoGuideParam);
    guide.Clear();
  }
  if (doc_ != nullptr) doc_->SetModifiedFlag();
  t->PushUndoSnapshot();
  Render();
  Redraw();
}

POINT CMascotJorinView::ViewToMovie(QPoint point) const {
  const QPoint p = point - m_wndStage.pos();
  POINT out{MulDiv(p.x(), 1000, m_nZoom), MulDiv(p.y(), 1000, m_nZoom)};
  if (m_pTimeline != nullptr) {
    const CFrameXForm* base = m_pTimeline->GetBaseXForm();
    out.x -= base->x;
    out.y -= base->y;
  }
  return out;
}

LRESULT CMascotJorinView::OnDropCharacter(int32_t id, QPoint point) {
  if (m_pTimeline == nullptr) return 1;
  const POINT p = ViewToMovie(point);
  // Refuses an unknown id and a button or sprite dropped into itself; a
  // refused drop changes nothing, the document's flag and undo included.
  if (m_pTimeline->InsertLayer(id, 0, &p) < 0) return 1;
  m_pTimeline->SetCurrentFrame(m_pTimeline->GetSelectedFrame());
  SendToTimelineBar(UWM_REFRESH_TIMELINE_FRAMES, 1, 1);
  SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
  Commit();
  Render();
  Redraw();
  return 1;
}

LRESULT CMascotJorinView::OnDropShape(std::span<const uint8_t> record, QPoint point) {
  if (m_pTimeline == nullptr || m_pTimeline->GetLibrary() == nullptr) return 0;
  // The record comes from another window's drag: read within its size.
  std::unique_ptr<CShapeCharacter> shape = ShapeFromDragRecord(record);
  if (!shape) return 0;
  std::string name = Utf8ToCp932(kDroppedShapeName).value_or(std::string());
  m_pTimeline->GetLibrary()->MakeUniqueName(name);
  shape->SetName(name);
  const int32_t id = m_pTimeline->GetLibrary()->Add(std::move(shape), -1);
  MessageCore& core = MessageCore::Instance();
  core.SendToMainFrame(UWM_REFRESH_CHARACTER_LIBRARY, 0, 0);
  core.SendToMainFrame(UWM_REFRESH_MASCOT_IMAGE_LIST, 0, 0);
  const POINT p = ViewToMovie(point);
  m_pTimeline->InsertLayer(id, -1, &p);
  m_pTimeline->SetCurrentFrame(m_pTimeline->GetSelectedFrame());
  SendToTimelineBar(UWM_REFRESH_TIMELINE_FRAMES, 1, 1);
  SendToTimelineBar(UWM_SCROLL_TO_CURRENT_LAYER, 1, 0);
  SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
  if (doc_ != nullptr) doc_->SetModifiedFlag();
  m_pTimeline->PushUndoSnapshot();
  Render();
  Redraw();
  return 1;
}

int CMascotJorinView::PlaybackPeriod(float frameRate) {
  if (!(frameRate > 0.0f)) frameRate = kDefaultFrameRate;
  const float period = 1000.0f / frameRate;
  return std::max(1, static_cast<int>(period));
}

void CMascotJorinView::PlayInStage() {
  if (m_pTimeline == nullptr || IsPlaying()) return;
  const int32_t n = m_pTimeline->GetFrameCount();
  if (n <= 0) return;
  float rate = kDefaultFrameRate;
  if (auto* frame = dynamic_cast<CMainFrame*>(window())) rate = frame->movie().settings().frame_rate;
  playback_count_ = n;
  playback_layer_ = m_pTimeline->GetCurrentLayerIndex();
  // No selection is drawn while the movie plays.
  m_pTimeline->SetCurrentLayer(-1);
  playback_frame_ = std::clamp(m_pTimeline->GetCurrentFrame(), 0, n - 1);
  playback_dialog_ = std::make_unique<CPlaybackProgressDlg>(QString::fromUtf8(kPlaybackMovieTitle));
  playback_dialog_->CreateModeless(this, &m_wndStage);
  // Each timeout shows one frame; a frame that took longer than the period
  // is followed at once by the next.
  playback_timer_.start(PlaybackPeriod(rate));
}

void CMascotJorinView::OnPlaybackTimer() {
  if (!IsPlaying()) return;
  if (m_pTimeline == nullptr || playback_dialog_->CheckCancel()) {
    StopPlayback();
    return;
  }
  if (playback_dialog_->IsPaused()) return;
  m_pTimeline->SetCurrentFrame(playback_frame_);
  Render();
  SendToTimelineBar(UWM_REFRESH_TIMELINE_FRAMES, 1, 0);
  Redraw();
  playback_dialog_->SetPos(playback_count_ > 1 ? playback_frame_ * 100 / (playback_count_ - 1) : 100);
  // After the last frame playback starts again from the first.
  playback_frame_ = playback_frame_ + 1 < playback_count_ ? playback_frame_ + 1 : 0;
}

void CMascotJorinView::StopPlayback() {
  if (!IsPlaying()) return;
  playback_timer_.stop();
  // The owner is enabled again before the layer's redraw reaches it.
  auto dialog = std::move(playback_dialog_);
  dialog->DestroyWindow();
  if (m_pTimeline != nullptr) {
    m_pTimeline->SetCurrentLayer(playback_layer_);
    SendToTimelineBar(UWM_REFRESH_TIMELINE_FRAMES, 1, 0);
  }
}

int CMascotJorinView::FitZoom(int cw, int ch, int w, int h) {
  const float aw = static_cast<float>(cw - 10);
  const float ah = static_cast<float>(ch - 10);
  // The aspect ratios compare as fractions; whole-number division would
  // pick the wrong side for most movies.
  const float zoom = aw / ah < static_cast<float>(w) / static_cast<float>(h) ? aw * 1000.0f / static_cast<float>(w)
                                                                             : ah * 1000.0f / static_cast<float>(h);
  if (!(zoom >= kMinZoom)) return kMinZoom;
  if (zoom > kMaxZoom) return kMaxZoom;
  return static_cast<int>(zoom);
}

void CMascotJorinView::SetZoom(int id) {
  switch (id) {
    case static_cast<int>(ID_ZOOM_25): m_nZoom = 250; break;
    case static_cast<int>(ID_ZOOM_50): m_nZoom = 500; break;
    case static_cast<int>(ID_ZOOM_100): m_nZoom = 1000; break;
    case static_cast<int>(ID_ZOOM_200): m_nZoom = 2000; break;
    case static_cast<int>(ID_ZOOM_FIT): {
      const QSize client = ClientSize();
      m_nZoom = FitZoom(client.width(), client.height(), stage_width_, stage_height_);
      hbar_->setValue(client.width() / -2);
      vbar_->setValue(client.height() / -2);
      break;
    }
    default: break;
  }
  PlaceStage();
  m_wndStage.CreateBitmap(m_wndStage.width(), m_wndStage.height());
  Render();
  if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
    frame->SetPaneText(kZoomPane, QString::asprintf("ズーム : %0.1f%%", m_nZoom * 0.1));
  }
  Redraw();
}

void CMascotJorinView::wheelEvent(QWheelEvent* event) {
  event->accept();
  // Touchpads send small steps; they add up to whole notches.
  wheel_rest_ += event->angleDelta().y();
  if (wheel_rest_ > -kWheelNotch && wheel_rest_ < kWheelNotch) return;
  const bool up = wheel_rest_ > 0;
  wheel_rest_ = 0;
  const bool captured = QWidget::mouseGrabber() != nullptr || m_wndStage.HasCapture();
  if ((event->modifiers() & Qt::ControlModifier) != 0 && !captured) {
    const int zoom = std::clamp(m_nZoom + (up ? kZoomWheelStep : -kZoomWheelStep), kMinZoom, kMaxZoom);
    if (zoom != m_nZoom) {
      m_nZoom = zoom;
      SetZoom(-1);
    }
  } else if (!captured) {
    centre_pending_ = false;
    vbar_->triggerAction(up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
  }
}

void CMascotJorinView::Render() {
  ++renders_;
  if (!m_wndStage.HasBitmap()) return;
  m_wndStage.Clear();
  if (m_pTimeline == nullptr) return;
  // Tracked, so the region of this frame answers the tools' hit tests.
  m_pTimeline->DrawFrame(m_wndStage.dib(), m_nZoom, false, false);
  m_pTimeline->DrawSelection(m_wndStage.dib());
}

void CMascotJorinView::Redraw() {
  // Both paint themselves without erasing, so a repaint of the view skips
  // the stage inside it: the stage is repainted on its own, or the screen
  // keeps its previous picture whenever the stage's size stays the same.
  repaint();
  m_wndStage.repaint();
  KeepShown();
}

namespace {

// The smallest rectangle (top-down pixel coordinates) holding every pixel
// that differs between two pictures of the same bottom-up layout.
QRect ChangedPixels(const uint8_t* before, const uint8_t* after, int width, int height, size_t stride) {
  int top = height, bottom = -1;
  for (int row = 0; row < height; ++row) {
    if (std::memcmp(before + stride * row, after + stride * row, 3 * static_cast<size_t>(width)) != 0) {
      bottom = std::max(bottom, height - 1 - row);
      top = std::min(top, height - 1 - row);
    }
  }
  if (bottom < 0) return QRect();
  // Columns: the first and last differing byte over the changed rows.
  const size_t row_bytes = 3 * static_cast<size_t>(width);
  size_t first = row_bytes, last = 0;
  for (int y = top; y <= bottom; ++y) {
    const size_t offset = stride * static_cast<size_t>(height - 1 - y);
    const uint8_t* a = before + offset;
    const uint8_t* b = after + offset;
    size_t i = 0;
    while (i < first && a[i] == b[i]) ++i;
    first = std::min(first, i);
    size_t j = row_bytes;
    while (j > last + 1 && a[j - 1] == b[j - 1]) --j;
    if (j > 0 && a[j - 1] != b[j - 1]) last = std::max(last, j - 1);
  }
  return QRect(QPoint(static_cast<int>(first / 3), top), QPoint(static_cast<int>(last / 3), bottom));
}

}  // namespace

QRect CMascotJorinView::OverlayBounds() {
  // Recorded, not drawn: the picture's bounds are those of every stroke.
  QPicture picture;
  {
    QPainter recorder(&picture);
    DrawSelectionBeyondStage(recorder);
    DrawOverlay(recorder);
  }
  const QRect bounds = picture.boundingRect();
  // Pens of up to three pixels and antialiased edges reach past the outline.
  return bounds.isEmpty() ? QRect() : bounds.adjusted(-3, -3, 3, 3);
}

void CMascotJorinView::KeepShown() {
  shown_renders_ = renders_;
  shown_stage_ = m_wndStage.geometry();
  shown_overlay_ = OverlayBounds();
  if (!m_wndStage.HasBitmap()) {
    shown_pixels_.clear();
    return;
  }
  const Dib& dib = m_wndStage.dib();
  const uint8_t* bits = dib.bits();
  shown_pixels_.assign(bits, bits + dib.stride() * static_cast<size_t>(dib.height()));
}

void CMascotJorinView::RedrawChanged() {
  const bool same_place =
      m_wndStage.geometry() == shown_stage_ && m_wndStage.GetOrigin().x == 0 && m_wndStage.GetOrigin().y == 0;
  const Dib* dib = m_wndStage.HasBitmap() ? &m_wndStage.dib() : nullptr;
  if (!same_place || renders_ != shown_renders_ + 1 || dib == nullptr ||
      shown_pixels_.size() != dib->stride() * static_cast<size_t>(dib->height())) {
    Redraw();
    return;
  }
  const QRect overlay = OverlayBounds();
  const QRect moved = overlay.united(shown_overlay_);
  const QRect pixels = ChangedPixels(shown_pixels_.data(), dib->bits(), dib->width(), dib->height(), dib->stride());
  const QRect stage_area = pixels.united(moved).intersected(QRect(QPoint(0, 0), m_wndStage.size()));
  if (!stage_area.isEmpty()) m_wndStage.repaint(stage_area);
  // The overlay reaches past the stage only into the surround, never over
  // the scroll bars.
  const QRegion surround = QRegion(moved.translated(m_wndStage.pos()))
                               .intersected(QRect(QPoint(0, 0), ClientSize()))
                               .subtracted(QRegion(m_wndStage.geometry()));
  if (!surround.isEmpty()) repaint(surround);
  shown_renders_ = renders_;
  shown_overlay_ = overlay;
  const uint8_t* bits = dib->bits();
  std::copy(bits, bits + shown_pixels_.size(), shown_pixels_.begin());
}

void CMascotJorinView::DrawOverlay(QPainter& painter) {
  if (m_pTimeline == nullptr) return;
  DrawGuideOverlay(painter);
  const int32_t kind = m_pTimeline->GetOwnerKind();
  if (kind != CTimeline::kOwnerButton && kind != CTimeline::kOwnerSprite) return;
  // The registration point of the edited button or sprite; a scene has none.
  const CFrameXForm* base = m_pTimeline->GetBaseXForm();
  const int bx = MulDiv(base->x, m_nZoom, 1000);
  const int by = MulDiv(base->y, m_nZoom, 1000);
  const COLORREF c = stage_color();
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ToQColor(c), 3));
  painter.drawLine(bx - 3, by, bx + 4, by);
  painter.drawLine(bx, by - 3, bx, by + 4);
  painter.setPen(QPen(ToQColor(c ^ 0x00FFFFFF), 1));
  painter.drawLine(bx - 3, by, bx + 4, by);
  painter.drawLine(bx, by - 3, bx, by + 4);
  painter.drawEllipse(QRect(bx - 6, by - 6, 12, 12));
  painter.restore();
}

void CMascotJorinView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The stage paints itself; only the surround is filled, so nothing flickers.
  const QRegion surround = QRegion(rect()).subtracted(QRegion(m_wndStage.geometry()));
  painter.setClipRegion(surround);
  painter.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  // The overlay again over the surround, for what reaches past the stage.
  painter.translate(m_wndStage.pos());
  DrawSelectionBeyondStage(painter);
  DrawOverlay(painter);
}

}  // namespace morva
