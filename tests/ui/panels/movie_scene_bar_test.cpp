// The scene panel on a three-scene movie, through the real application and
// main frame: every scene command, the drops, and the order and names the
// document keeps after saving and reading it back; names are refused what
// Shift-JIS cannot hold as they are typed.
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "model/button_character.h"
#include "model/document_file.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/lockable_list_ctrl.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/movie_scene_bar.h"

using namespace morva;

namespace {

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8).value_or(""); }
QString Names(const CMovie& movie) {
  QStringList names;
  for (int i = 0; i < movie.GetSceneCount(); ++i) names << QString::fromStdString(Cp932ToUtf8(movie.GetScene(i)->GetName()));
  return names.join(',');
}
CLayer* AddLayer(CTimeline& timeline, int32_t id) {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  CLayer* raw = layer.get();
  timeline.InsertLayer(std::move(layer));
  return raw;
}

}  // namespace

class MovieSceneBarTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  std::unique_ptr<CMovieSceneBar> bar_;
  std::vector<std::string> shown_;
  std::vector<std::string> asked_;
  bool answer_ok_ = true;
  std::vector<uint32_t> commands_;

  CTimeline* current() {
    return reinterpret_cast<CTimeline*>(MessageCore::Instance().SendToMainFrame(UWM_GET_CURRENT_TIMELINE, 1));
  }
  QString Rows() {
    QStringList rows;
    for (int i = 0; i < bar_->list()->topLevelItemCount(); ++i) rows << bar_->list()->topLevelItem(i)->text(0);
    return rows.join(',');
  }
  // The list mirrors the scenes, the selected row is the current scene, and
  // the scene is the only edit target.
  void CheckInStep(int row) {
    QCOMPARE(Rows(), Names(movie()));
    QCOMPARE(bar_->SelectedRow(), row);
    QCOMPARE(movie().GetCurrentScene(), row);
    QCOMPARE(current(), movie().GetScene(row));
    QCOMPARE(frame().edit_targets().size(), size_t{1});
  }
  // The document read back from its bytes has these scenes.
  void CheckSaved(const QString& names) {
    auto back = ReadDocumentBytes(WriteDocumentBytes(movie()));
    QCOMPARE(Names(*back), names);
  }
  QPoint RowCentre(int row) {
    const QRect r = bar_->list()->visualItemRect(bar_->list()->topLevelItem(row));
    return bar_->list()->viewport()->mapTo(bar_.get(), r.center());
  }
  QPoint BelowLastRow(int extra) {
    const int last = bar_->list()->topLevelItemCount() - 1;
    const QRect r = bar_->list()->visualItemRect(bar_->list()->topLevelItem(last));
    return bar_->list()->viewport()->mapTo(bar_.get(), QPoint(5, r.bottom() + 1 + extra));
  }
  LRESULT SendBar(uint32_t msg, QPoint p, LPARAM l) {
    return MessageCore::Instance().Send(bar_->handle(), msg, MakePointParam(p.x(), p.y()), l);
  }

 private slots:
  void init() {
    SetUpProfile("MovieSceneBarTest", "unused.mrv");
    QVERIFY(StartApp());
    movie().GetScene(0)->SetName(Sjis("シーン1"));
    movie().InsertScene()->SetName(Sjis("シーン3"));
    movie().InsertScene()->SetName("Intro");
    shown_.clear();
    asked_.clear();
    commands_.clear();
    answer_ok_ = true;
    bar_ = std::make_unique<CMovieSceneBar>();
    bar_->SetMovie(&movie());
    bar_->SetModifiedCallback([this] { app_->document()->SetModifiedFlag(); });
    bar_->SetPrompts(
        [this](const std::string& text) {
          asked_.push_back(text);
          return answer_ok_;
        },
        [this](const std::string& text) { shown_.push_back(text); });
    bar_->SetCommandRunner([this](uint32_t id) { commands_.push_back(id); });
    bar_->resize(200, 300);
    bar_->show();
    bar_->InitBar();
    QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
    app_->document()->SetModifiedFlag(false);
  }

  void cleanup() {
    bar_.reset();
    TearDown();
  }

  void startsOnTheFirstScene() {
    CheckInStep(0);
    QCOMPARE(Rows(), QStringLiteral("シーン1,シーン3,Intro"));
    QCOMPARE(bar_->button(ID_SCENE_ADD)->accessibleName(), QStringLiteral("シーンの追加"));
    QCOMPARE(bar_->button(ID_SCENE_PREVIEW)->toolTip(), QStringLiteral("選択シーンをプレビュー"));
  }

  void defaultNames() {
    struct Case {
      const char* name;
      std::vector<const char*> scenes;
      const char* expected;
    };
    const std::vector<Case> cases = {
        {"numbers after the prefix", {"シーン1", "シーン3", "Intro"}, "シーン4"},
        {"a negative number", {"シーン-2"}, "シーン1"},
        {"text after the digits", {"シーン3x"}, "シーン4"},
        {"no number", {"シーン", "シーンA"}, "シーン1"},
        {"blanks before the number", {"シーン 7"}, "シーン8"},
    };
    for (const Case& c : cases) {
      CMovie m;
      m.GetScene(0)->SetName(Sjis(c.scenes[0]));
      for (size_t i = 1; i < c.scenes.size(); ++i) m.InsertScene()->SetName(Sjis(c.scenes[i]));
      QVERIFY2(CMovieSceneBar::MakeDefaultSceneName(m) == Sjis(c.expected), c.name);
    }
  }

  void addAndDuplicate() {
    bar_->button(ID_SCENE_ADD)->click();
    CheckInStep(3);
    QCOMPARE(Rows(), QStringLiteral("シーン1,シーン3,Intro,シーン4"));
    QVERIFY(app_->document()->IsModified());
    // A fresh scene's undo starts at its empty state.
    QVERIFY(!movie().GetScene(3)->QueryCanUndo());

    bar_->SelectRow(1);
    CheckInStep(1);
    movie().GetScene(1)->AddLabel("go", 0);
    AddLayer(*movie().GetScene(1), movie().character_library().Add(sample::Image("picture", 8, 8, 1, false)));
    bar_->button(ID_SCENE_DUPLICATE)->click();
    CheckInStep(2);
    QCOMPARE(Rows(), QStringLiteral("シーン1,シーン3,シーン5,Intro,シーン4"));
    QCOMPARE(movie().GetScene(2)->GetLayerCount(), 1);
    // The copy's labels are those of its source: the clash is reported, the copy stays.
    QCOMPARE(shown_, std::vector<std::string>{kMsgDuplicatedLabels});
    CheckSaved(QStringLiteral("シーン1,シーン3,シーン5,Intro,シーン4"));

    shown_.clear();
    bar_->SelectRow(0);
    bar_->RunCommand(ID_SCENE_DUPLICATE);
    QVERIFY(shown_.empty());
  }

  void deleteScenes() {
    struct Step {
      const char* name;
      int select;
      bool ok;
      const char* rows;
      int row_after;
    };
    const std::vector<Step> steps = {
        {"cancelled", 1, false, "シーン1,シーン3,Intro", 1},
        {"the middle one: the next row follows", 1, true, "シーン1,Intro", 1},
        {"the last one: the row before follows", 1, true, "シーン1", 0},
    };
    for (const Step& s : steps) {
      bar_->SelectRow(s.select);
      answer_ok_ = s.ok;
      bar_->list()->setFocus();
      QTest::keyClick(bar_->list(), Qt::Key_Delete);
      QVERIFY2(Rows() == QString::fromUtf8(s.rows), s.name);
      CheckInStep(s.row_after);
    }
    QCOMPARE(asked_.size(), size_t{3});
    QCOMPARE(asked_[0], std::string(kMsgDeleteScene));
    // The only scene stays: neither the key nor the button asks.
    QVERIFY(!bar_->button(ID_SCENE_DELETE)->isEnabled());
    QTest::keyClick(bar_->list(), Qt::Key_Delete);
    QCOMPARE(asked_.size(), size_t{3});
    CheckSaved(QStringLiteral("シーン1"));
  }

  void frameAnswersAboutScenes() {
    // The frame refuses to delete the scene being edited.
    CTimeline* first = movie().GetScene(0);
    QCOMPARE(MessageCore::Instance().SendToMainFrame(UWM_DELETE_SCENE, reinterpret_cast<WPARAM>(first)), LRESULT{0});
    QCOMPARE(MessageCore::Instance().SendToMainFrame(UWM_MOVE_SCENE, 5, 0), LRESULT{0});
    QCOMPARE(movie().GetSceneCount(), 3);
    QVERIFY(!app_->document()->IsModified());
  }

  void renameInPlace() {
    struct Case {
      const char* name;
      int row;
      const char* typed;
      const char* rows;
      bool refused;
      // Whether the document is marked modified: only a new name marks it.
      bool changes;
    };
    const std::vector<Case> cases = {
        {"cleaned", 2, " a/b.c ", "シーン1,シーン3,a_b_c", false, true},
        {"taken by another scene", 2, "シーン1", "シーン1,シーン3,a_b_c", true, false},
        {"its own name", 1, "シーン3", "シーン1,シーン3,a_b_c", false, false},
        // The emptiness test is on the text as typed: blanks give an empty name.
        {"blanks only", 0, "   ", ",シーン3,a_b_c", false, true},
        {"blanks again, on another scene", 1, " ", ",シーン3,a_b_c", true, false},
    };
    for (const Case& c : cases) {
      shown_.clear();
      app_->document()->SetModifiedFlag(false);
      bar_->SelectRow(c.row);
      bar_->RunCommand(ID_SCENE_RENAME);
      QVERIFY(bar_->IsLabelEditing());
      auto* edit = bar_->list()->findChild<QLineEdit*>();
      QVERIFY2(edit != nullptr, c.name);
      // Typed through an input method: the text arrives whole.
      edit->setText(QString::fromUtf8(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
      // The view commits a finished edit from the event loop.
      QTRY_VERIFY2(!bar_->IsLabelEditing(), c.name);
      QVERIFY2(Rows() == QString::fromUtf8(c.rows), c.name);
      QVERIFY2(Rows() == Names(movie()), c.name);
      QVERIFY2(shown_.size() == (c.refused ? 1u : 0u), c.name);
      QVERIFY2(app_->document()->IsModified() == c.changes, c.name);
    }
    bar_->SelectRow(0);
    QCOMPARE(frame().edit_target_list()->itemText(0), QString());
    CheckSaved(QStringLiteral(",シーン3,a_b_c"));
  }

  // Characters Shift-JIS cannot hold are refused as they are typed, each
  // with the message beside the edit; the rest of the name is kept and
  // stored on Enter, not dropped with the refused characters.
  void renameRefusesWhatShiftJisCannotHold() {
    bar_->SelectRow(2);
    bar_->RunCommand(ID_SCENE_RENAME);
    auto* edit = bar_->list()->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    edit->selectAll();
    // Key by key, the emoji as one key press; the text after each.
    QStringList texts;
    for (const QString& key : {QStringLiteral("x"), QStringLiteral("€"), QStringLiteral("😀"), QStringLiteral("y")}) {
      QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, key, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, key, Qt::NoModifier);
      texts << edit->text();
    }
    QCOMPARE(texts, (QStringList{"x", "x", "x", "xy"}));
    auto* guard = edit->findChild<Cp932InputGuard*>();
    QVERIFY(guard != nullptr);
    QCOMPARE(guard->last_message(), QString::fromUtf8(kMsgNotCp932));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!bar_->IsLabelEditing());
    QCOMPARE(Names(movie()), QStringLiteral("シーン1,シーン3,xy"));
    QCOMPARE(Rows(), Names(movie()));
    QVERIFY(shown_.empty());
  }

  // The desktop reports no drag moves while the pointer stands still: the
  // panel itself notices the rest, moves the focus to the row under the
  // pointer and, in the bands over and under the list, scrolls it.
  void restingDragFocusesAndScrolls() {
    for (int i = 0; i < 30; ++i) bar_->button(ID_SCENE_ADD)->click();
    bar_->SelectRow(0);
    CLockableListCtrl* list = bar_->list();
    QScrollBar* scroll = list->verticalScrollBar();
    QCOMPARE(scroll->value(), 0);
    const std::unique_ptr<QMimeData> mime = bar_->CreateDragMimeData(0);
    QWidget* viewport = list->viewport();
    // The drag comes in over a row and stays there.
    const QPoint on_row = viewport->mapFrom(bar_.get(), RowCentre(2));
    QDragEnterEvent enter(on_row, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QTRY_COMPARE(list->currentIndex().row(), 2);
    QCOMPARE(bar_->SelectedRow(), 0);  // the focus moves, the choice stays

    struct Band {
      const char* name;
      QPoint at;  // in panel coordinates
      int direction;
    };
    const Band bands[] = {
        {"under the list", QPoint(bar_->width() - 10, list->geometry().bottom() + 6), +1},
        {"over the rows, on the header", QPoint(bar_->width() / 2, list->geometry().top() + 3), -1},
    };
    QWidget* target = viewport;
    for (const Band& band : bands) {
      const int before = scroll->value();
      // As the desktop does when the pointer moves to another widget: the
      // old one is left, and the one under the pointer that takes drops
      // (the panel where no child does) is entered.
      QDragLeaveEvent leave_old;
      QApplication::sendEvent(target, &leave_old);
      target = bar_->childAt(band.at);
      while (target != nullptr && !target->acceptDrops()) target = target->parentWidget();
      if (target == nullptr) target = bar_.get();
      QDragEnterEvent move(target->mapFrom(bar_.get(), band.at), Qt::CopyAction | Qt::MoveAction, mime.get(),
                           Qt::LeftButton, {});
      QApplication::sendEvent(target, &move);
      QVERIFY2(move.isAccepted(), band.name);
      // Resting: the list moves step by step.
      QTRY_VERIFY2((scroll->value() - before) * band.direction >= 3, band.name);
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    const int stopped = scroll->value();
    QTest::qWait(200);
    QCOMPARE(scroll->value(), stopped);
  }

  void reorderByDrop() {
    struct Step {
      const char* name;
      int source;
      bool below;  // below the last row instead of on row `target`
      int extra;   // pixels under the last row's bottom edge
      int target;
      LRESULT result;
      const char* rows;
    };
    const std::vector<Step> steps = {
        {"first below the last row", 0, true, 3, 0, 1, "シーン3,Intro,シーン1"},
        {"onto the last row's bottom edge", 0, true, 0, 0, 0, "シーン3,Intro,シーン1"},
        {"last onto the first row", 2, false, 0, 0, 1, "シーン1,シーン3,Intro"},
        {"onto itself", 1, false, 0, 1, 0, "シーン1,シーン3,Intro"},
        {"a source not in the list", 7, false, 0, 1, 0, "シーン1,シーン3,Intro"},
    };
    for (const Step& s : steps) {
      const QPoint p = s.below ? BelowLastRow(s.extra) : RowCentre(s.target);
      QVERIFY2(SendBar(UWM_DROP_SCENE, p, s.source) == s.result, s.name);
      QVERIFY2(Rows() == QString::fromUtf8(s.rows), s.name);
    }
    CheckInStep(0);
    CheckSaved(QStringLiteral("シーン1,シーン3,Intro"));
    QVERIFY(SendBar(UWM_SCENE_LIST_DRAGOVER, RowCentre(1), 0) != 0);
    QVERIFY(SendBar(UWM_SCENE_LIST_DRAGOVER, QPoint(5, bar_->height() - 2), 0) == 0);
    // A drag carries the row under the scene list format; bad records are refused.
    auto mime = bar_->CreateDragMimeData(2);
    QCOMPARE(CMovieSceneBar::ReadDragIndex(mime.get()), 2);
    QMimeData junk;
    junk.setData(mime->formats().first(), QByteArray("abc"));
    QCOMPARE(CMovieSceneBar::ReadDragIndex(&junk), -1);
  }

  void sceneFromDroppedSprite() {
    CCharacterLibrary& lib = movie().character_library();
    const int32_t picture = lib.Add(sample::Image("picture", 8, 8, 1, false));
    auto sprite = std::make_unique<CSpriteCharacter>(lib);
    sprite->SetName("sprite");
    AddLayer(*sprite->GetTimeline(), picture);
    sprite->GetTimeline()->AddLabel("go", 0);
    const int32_t sprite_id = lib.Add(std::move(sprite));
    QCOMPARE(MessageCore::Instance().Send(bar_->handle(), UWM_IS_SPRITE_CHARACTER, sprite_id), LRESULT{1});
    QCOMPARE(MessageCore::Instance().Send(bar_->handle(), UWM_IS_SPRITE_CHARACTER, picture), LRESULT{0});
    QCOMPARE(SendBar(UWM_DROP_CHARACTER_COPY, RowCentre(0), picture), LRESULT{0});
    // Above the first row: the new scene goes first.
    QCOMPARE(SendBar(UWM_DROP_CHARACTER_COPY, RowCentre(0) - QPoint(0, 200), sprite_id), LRESULT{1});
    CheckInStep(0);
    QCOMPARE(Rows(), QStringLiteral("シーン4,シーン1,シーン3,Intro"));
    CTimeline* scene = movie().GetScene(0);
    QCOMPARE(scene->GetOwnerKind(), CTimeline::kOwnerScene);
    QCOMPARE(scene->GetLayerCount(), 1);
    QVERIFY(shown_.empty());  // no scene had the label yet
    // Below the last row: appended, and now the label clashes.
    QCOMPARE(SendBar(UWM_DROP_CHARACTER_COPY, BelowLastRow(3), sprite_id), LRESULT{1});
    CheckInStep(4);
    QCOMPARE(shown_, std::vector<std::string>{kMsgSpriteSceneLabels});
    CheckSaved(QStringLiteral("シーン4,シーン1,シーン3,Intro,シーン5"));
  }

  void emptyClickKeepsTheCurrentScene() {
    bar_->SelectRow(2);
    CheckInStep(2);
    bar_->list()->clearSelection();
    QCOMPARE(bar_->SelectedRow(), -1);
    QTest::mouseClick(bar_->list()->viewport(), Qt::LeftButton, {}, QPoint(5, bar_->list()->viewport()->height() - 3));
    QTest::qWait(10);
    CheckInStep(2);
  }

  // A button or sprite opened from the scene is being edited and the
  // scene's row is still the chosen one: a click on that row takes editing
  // back to the scene; a right click only opens the menu.
  void clickOnTheChosenSceneLeavesTheOpenedCharacter() {
    CCharacterLibrary& lib = movie().character_library();
    auto* button = static_cast<CButtonCharacter*>(lib.FindById(lib.Add(std::make_unique<CButtonCharacter>(lib))));
    auto* sprite = static_cast<CSpriteCharacter*>(lib.FindById(lib.Add(std::make_unique<CSpriteCharacter>(lib))));
    struct Case {
      const char* name;
      CTimeline* opened;
    } cases[] = {{"button", button->GetEmbeddedTimeline()}, {"sprite", sprite->GetEmbeddedTimeline()}};
    for (const Case& c : cases) {
      bar_->SelectRow(1);
      CheckInStep(1);
      QCOMPARE(frame().PushEditTarget(c.opened, false), 1);
      QVERIFY2(current() == c.opened, c.name);
      QCOMPARE(bar_->SelectedRow(), 1);
      const QPoint row = bar_->list()->viewport()->mapFrom(bar_.get(), RowCentre(1));
      QTest::mouseClick(bar_->list()->viewport(), Qt::RightButton, {}, row);
      if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
      QCoreApplication::processEvents();
      QVERIFY2(current() == c.opened, c.name);
      QTest::mouseClick(bar_->list()->viewport(), Qt::LeftButton, {}, row);
      QTRY_VERIFY2(current() == movie().GetScene(1), c.name);
      CheckInStep(1);
    }
  }

  void commandsOfTheFrame() {
    bar_->RunCommand(ID_SCENE_PREVIEW);
    bar_->RunCommand(ID_IMPORT_SCENES);
    QCOMPARE(commands_, (std::vector<uint32_t>{ID_SCENE_PREVIEW, ID_IMPORT_SCENES}));
    // Greyed out while the frame cannot run them.
    bar_->SetCommandRunner([this](uint32_t id) { commands_.push_back(id); }, [](uint32_t) { return false; });
    QVERIFY(!bar_->button(ID_SCENE_PREVIEW)->isEnabled());
    QVERIFY(!bar_->button(ID_IMPORT_SCENES)->isEnabled());
    QVERIFY(bar_->button(ID_SCENE_ADD)->isEnabled());
  }
};

MORVA_UI_TEST_MAIN(MovieSceneBarTest)
#include "movie_scene_bar_test.moc"
