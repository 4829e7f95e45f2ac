/*
 * Takes a picture from the browse dialog, a drop or a preset path, all through LoadFile, which
 * replaces picture and path only on success and then redraws the preview. RefreshPreview shrinks
 * large pictures to fit and centres small ones at their own size. Leaving with "next" requires a
 * picture, while cancelling discards it.
 */
#include "editors/wizard/source_image_dlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "model/dib_resampler.h"
#include "model/editor_services.h"
#include "platform/image_file.h"
#include "platform/muldiv.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"
#include "ui/controls/program_file_dialog.h"

namespace morva {

CSourceImageDlg::CSourceImageDlg(QWidget* parent)
    : CWizardPage(QStringLiteral("元画像の指定"), false, QStringLiteral("次へ ->"), parent) {
  SetHelpContext(this, 102, QStringLiteral("元画像の指定"));
  auto* text = new QLabel(QStringLiteral("画像ファイルをドラッグまたは、参照ボタンをクリックして元画像を指定ください。 "),
                          this);
  text->setWordWrap(true);
  instructionArea()->addWidget(text);
  auto* browse = new QPushButton(QStringLiteral("参照"), this);
  browse->setAccessibleName(browse->text());
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &CSourceImageDlg::OnBrowse);
  controlsColumn()->addWidget(browse);
  controlsColumn()->addStretch(1);
  setAcceptDrops(true);
}

void CSourceImageDlg::showEvent(QShowEvent* event) {
  CWizardPage::showEvent(event);
  if (initialised_) return;
  initialised_ = true;
  // A picture already held wins over the path, so the file is not read again when both are set.
  if (!m_picture.IsNull()) {
    RefreshPreview();
  } else if (!m_path.empty()) {
    LoadFile(m_path);
  } else {
    RefreshPreview();
  }
}

bool CSourceImageDlg::LoadFile(const std::string& path) {
  bool taken = false;
  try {
    // Plain colours: palette and alpha pictures arrive as 24-bit.
    ImageFile image = ImageFile::Load(path, ImageLoadMode::kPlain);
    // Loading and conversion both finish before the member is assigned, so an exception from
    // either leaves the old picture paired with its old path.
    m_picture = image.ToDib24();
    m_path = path;
    taken = true;
  } catch (const std::exception&) {
    // A picture that cannot be read leaves the page as it was.
  }
  // Runs after a failure too, which draws the kept picture again, or a blank canvas if there is
  // none.
  RefreshPreview();
  return taken;
}

void CSourceImageDlg::RefreshPreview() {
  CPreviewCanvas& c = *canvas();
  c.Clear();
  if (!m_picture.IsNull()) {
    const int cw = c.bitmap_width(), ch = c.bitmap_height();
    const int w = m_picture.width(), h = m_picture.height();
    RECT dst;
    if (h > ch || w > cw) {
      // True when the picture is relatively taller than the canvas, so the height decides. On a
      // 400 x 300 canvas a 600 x 900 picture becomes 200 x 300 with left = 100.
      if (static_cast<double>(ch) / cw < static_cast<double>(h) / w) {
        const int nw = MulDiv(w, ch, h);
        const int left = nw < cw ? (cw - nw) / 2 : 0;
        dst = RECT{left, 0, left + nw, ch};
      } else {
        // Here the width decides: on the same canvas an 800 x 300 picture becomes 400 x 150 with
        // top = 75.
        const int nh = MulDiv(h, cw, w);
        const int top = nh < ch ? (ch - nh) / 2 : 0;
        dst = RECT{0, top, cw, top + nh};
      }
    } else {
      // A picture that fits both ways is never enlarged.
      const int left = cw / 2 - w / 2, top = ch / 2 - h / 2;
      dst = RECT{left, top, left + w, top + h};
    }
    CDibResampler().ResampleAreaAverage(m_picture.bits(), &m_picture.header(), RECT{0, 0, w, h}, c.bits(),
                                        &c.dib().header(), dst);
  }
  c.update();
}

void CSourceImageDlg::OnBrowse() {
  ProgramFileDialog dialog(this, QStringLiteral("元画像の指定"), QString(),
                           QStringLiteral("画像(bmp, jpeg, png, gif) (*.bmp *.jpg *.gif *.png *.jpeg)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadFile(dialog.selectedFiles().front().toStdString());
}

void CSourceImageDlg::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers the drop only if the drag was accepted here. Whether the URL is a local file is
  // checked later, in dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CSourceImageDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first file of a drop counts.
  if (!urls.isEmpty() && urls.front().isLocalFile()) {
    // LoadFile catches read errors itself, so a failed load still reaches the matching restore;
    // overrides stack and must be paired.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    LoadFile(urls.front().toLocalFile().toStdString());
    QGuiApplication::restoreOverrideCursor();
  }
  event->acceptProposedAction();
}

void CSourceImageDlg::accept() {
  if (m_picture.IsNull()) {
    EditorServices().ShowMessage("元画像が指定されていません。");
    // Returning without the base call keeps the page open.
    return;
  }
  CWizardPage::accept();
}

void CSourceImageDlg::reject() {
  // The picture is emptied so that none is left for the wizard after a cancel; m_path stays.
  // Escape and the window's close button also come through here.
  m_picture = Dib();
  CWizardPage::reject();
}

}  // namespace morva
