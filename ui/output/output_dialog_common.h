#pragma once
// What the three output dialogs (Flash movie, screen saver, projector) share:
// the upper block of controls (output path with "参照", scene choice, SWF
// protection, JPEG quality slider with its value text, SWF version), the
// browse dialog that remembers its folder, the accept-time path rule, and
// the message boxes, which tests replace so no modal loop ever runs there.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "swf/publish_options.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QSlider;

namespace morva {

inline constexpr const char* kTextSettingValue = "設定値 = %1";

struct BrowseRequest {
  QString title;
  QString filter;         // "Flashムービー(*.swf)"
  QString defaultSuffix;  // "swf"
  QString startPath;      // a file path, or a folder to start in
};

// The modal pieces of the output dialogs. The defaults are message boxes
// with the application's title and a save-mode QFileDialog.
struct OutputDialogPrompts {
  // What the user is told, with the information icon.
  std::function<void(QWidget* owner, const QString& text)> message;
  // A failure (a file not written, a program not started), with the error
  // icon.
  std::function<void(QWidget* owner, const QString& text)> error;
  // Yes/No with a warning icon; true for Yes.
  std::function<bool(QWidget* owner, const QString& text)> askYesNo;
  // The chosen path, or nullopt on Cancel.
  std::function<std::optional<QString>(QWidget* owner, const BrowseRequest& request)> browse;
};

// Help contexts of the three dialogs, opened with F1.
inline constexpr uint32_t kHelpContextFlashMovieOutput = 182;
inline constexpr uint32_t kHelpContextScreenSaverOutput = 200;
inline constexpr uint32_t kHelpContextProjectorOutput = 188;

// The process-wide prompts (tests install recording ones).
OutputDialogPrompts& CurrentOutputDialogPrompts();
// The Qt implementations.
OutputDialogPrompts DefaultOutputDialogPrompts();

// The upper block shared by the dialogs.
class COutputUpperControls : public QWidget {
  Q_OBJECT

 public:
  explicit COutputUpperControls(QWidget* parent = nullptr);

  // Scene choice, protect, JPEG quality and version index.
  void LoadOptions(const SwfPublishOptions& options);
  void StoreOptions(SwfPublishOptions& options) const;

  QString PathText() const;
  void SetPathText(const QString& text);

  QLineEdit* pathEdit() const { return path_; }
  QPushButton* browseButton() const { return browse_; }
  QRadioButton* allScenesRadio() const { return allScenes_; }
  QRadioButton* currentSceneRadio() const { return currentScene_; }
  QCheckBox* protectCheck() const { return protect_; }
  QSlider* qualitySlider() const { return quality_; }
  QLabel* qualityText() const { return qualityText_; }
  QComboBox* versionCombo() const { return version_; }

 private:
  void OnHScroll(int position);

  QLineEdit* path_;
  QPushButton* browse_;
  QRadioButton* allScenes_;
  QRadioButton* currentScene_;
  QCheckBox* protect_;
  QSlider* quality_;
  QLabel* qualityText_;
  QComboBox* version_;
};

// The browse step: starts with the edit's text, or in the folder stored as
// "SwfOutputDir" (the desktop by default) when that folder exists; on OK the
// choice goes into the edit and its folder is stored as "SwfOutputDir".
void BrowseOutputPath(QWidget* owner, QLineEdit& edit, const QString& title, const QString& filter,
                      const QString& suffix);

struct OutputPathRule {
  const char* what;           // "スクリーンセーバー": in the path messages
  const char* extension;      // ".scr"
  const char* overwriteWhat;  // in the overwrite question
  QString browseTitle;
  QString browseFilter;
  QString browseSuffix;
};

// The accept-time path check: a failed check shows its message and opens the
// browse dialog; an existing file asks before it is overwritten (No opens
// the browse dialog). The final path, or nullopt while the dialog must stay.
std::optional<std::string> AcceptOutputPath(QWidget* owner, QLineEdit& edit, const OutputPathRule& rule);

// The text of a text field as CP932 bytes; on text without a Shift-JIS form
// the user is told and nullopt comes back.
std::optional<std::string> Cp932FieldText(QWidget* owner, const QLineEdit& edit);

}  // namespace morva
