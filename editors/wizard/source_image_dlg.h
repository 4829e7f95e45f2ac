#pragma once
// First page of the mascot image wizard: the picture the mascot is made
// from, chosen by dropping an image file on the page or through "参照", and
// shown fitted into the preview.

#include <string>

#include "editors/wizard/wizard_page.h"
#include "platform/dib.h"

namespace morva {

class CSourceImageDlg : public CWizardPage {
  Q_OBJECT

 public:
  explicit CSourceImageDlg(QWidget* parent = nullptr);

  // In: the path to show again (loaded when the page opens without a
  // picture). Out: the path of the last successful load.
  std::string m_path;  // UTF-8 file path
  // The picture (24-bit); handed to the wizard after "next".
  Dib m_picture;

  // Loads a file: a picture that cannot be read changes nothing and shows
  // no message. True when it was taken.
  bool LoadFile(const std::string& path);
  void RefreshPreview();

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnBrowse();
  bool initialised_ = false;
};

}  // namespace morva
