#include "ui/controls/command_status_texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace morva {

namespace {

constexpr std::pair<uint32_t, const char*> kStatusTexts[] = {
    // The character library panel.
    {1355, "キャラクターの追加"},
    {32877, "他のMorva Flash Builder ドキュメントからキャラクターをインポートし、ライブラリーに追加します"},
    {32849, "キャラクターのプロパティー"},
    {32871, "選択しているキャラクターの編集"},
    {1107, "コピー"},
    {1108, "貼り付け"},
    {1109, "選択項目の削除"},
    {32815, "マスコットキャラクターを新規作成します。"},
    // The scene panel.
    {1212, "シーンの追加"},
    {32879, "他のMorva Flash Builder ドキュメントからムービーシーンをインポートします"},
    {32912, "シーンの複製"},
    {32880, "選択シーンをプレビュー"},
    {1213, "シーンの削除"},
    // The motion library panel.
    {32790, "マスコットモーションの追加"},
    {32878, "他のMorva Flash Builder ドキュメントからマスコットモーションをインポートし、ライブラリーに追加します"},
    {32794, "選択項目を編集します。"},
    {32805, "選択項目をコピーします。"},
    {32806, "貼り付け"},
    {32793, "選択項目をライブラリーから削除します。"},
    {32787, "ポーズの作成し、ライブラリーに追加します。"},
    {32788, "モーションの作成、ライブラリーに追加します。"},
    {32789, "レイヤードモーションの作成、ライブラリーに追加します。"},
    {32795, "名前を変更します。"},
    // The shape library panel's controls.
    {1201, "シェープライブラリー"},
    {1202, "キーワード一覧"},
    {1203, "シェープの検索"},
    {1204, "シェープの線の色を変更します。"},
    {1205, "シェープの塗りつぶしの色を変更します。"},
    {1206, "塗りつぶしなし"},
    {1207, "線なし"},
    {1208, "線の太さ"},
    // Output and previews.
    {32846, "Flashムービーを出力します。"},
    {32920, "編集中のシーンまたはスプライト・ボタンをFlash Playerでプレビューします。"},
    {32921, "全てのシーンを結合して、Flash Playerでプレビューします。"},
    {32819, "編集中のタイムラインをステージ内で再生します。"},
    {32916, "選択しているボタンキャラクターをFlash Playerでプレビューします。"},
    {32917, "選択しているスプライトキャラクターをFlash Playerでプレビューします。"},
    {32936, "ムービーをスクリーンセーバーとして出力します。"},
    {32937, "ムービーを単独で再生できるプロジェクターとして出力します。"},
    // The file menu.
    {0xE100, "新しいドキュメントを作成します。"},
    {0xE101, "既存のドキュメントを開きます。"},
    {0xE103, "編集中のドキュメントを上書き保存します。"},
    {0xE104, "編集中のドキュメントに名前を付けて保存します。"},
    {0xE110, "このドキュメントを開きます。"},
    {0xE111, "このドキュメントを開きます。"},
    {0xE112, "このドキュメントを開きます。"},
    {0xE113, "このドキュメントを開きます。"},
    {0xE141, "アプリケーションを終了します。"},
    {1111, "イメージファイルを読み込み、ライブラリーに追加します。"},
    {32854, "サウンドファイルを読み込み、ライブラリーに追加します。"},
    {32885, "QASファイルを読み込み、ライブラリーに追加します。"},
    // The edit menu.
    {0xE12B, "直前の操作を元に戻します。"},
    {0xE12C, "元に戻した操作をやり直します。"},
    {32869, "選択しているボタンキャラクターを編集します。"},
    {32870, "選択しているスプライトキャラクターを編集します。"},
    // The view menu and the zoom.
    {32812, "ムービープロパティーの表示"},
    {32834, "ステージを25%で表示します。"},
    {32835, "ステージを50%で表示します。"},
    {32836, "ステージを100%で表示します。"},
    {32837, "ステージを200%で表示します。"},
    {32838, "ステージをウィンドウの大きさに合わせて表示します。"},
    {0xE800, "ツールバーの表示と非表示を切り替えます。"},
    {0xE801, "ステータスバーの表示と非表示を切り替えます。"},
    // The window menu.
    {32813, "キャラクターライブラリーの表示と非表示を切り替えます。"},
    {32867, "ムービーシーンの表示と非表示を切り替えます。"},
    {32811, "モーションライブラリーの表示と非表示を切り替えます。"},
    {32816, "ムービータイムラインの表示と非表示を切り替えます。"},
    {32864, "シェープライブラリーの表示と非表示を切り替えます。"},
    {32881, "パネルの配置を初期状態に戻します。"},
    // The help menu.
    {0xE143, "ヘルプのトピックを表示します。"},
    {0xE140, "バージョン情報を表示します。"},
    // The stage's tools.
    {32826, "レイヤーを選択して、移動・拡大縮小・回転します。"},
    {32827, "モーションガイドを描いて、編集します。"},
    {32852, "ステージにテキストを書き込みます。"},
    // Layers and keyframes, on the stage and in the timeline.
    {32823, "選択しているレイヤーを最前面に移動します。"},
    {32821, "選択しているレイヤーを一つ前面に移動します。"},
    {32822, "選択しているレイヤーを一つ背面に移動します。"},
    {32824, "選択しているレイヤーを最背面に移動します。"},
    {32781, "キーフレームを挿入します。"},
    {32775, "選択しているキーフレームを削除します。"},
    {32818, "選択しているレイヤーを削除します。"},
    {32841, "キーフレームのプロパティーを表示します。"},
    {32843, "選択しているアンカーを削除します。"},
    {32844, "モーションガイドにアンカーを追加します。"},
    {32845, "モーションガイドを削除します。"},
    {32820, "モーションガイドを挿入します。"},
    {32802, "ポーズを挿入します。"},
    {32803, "モーションを挿入します。"},
    {32832, "レイヤードモーションを挿入します。"},
    {32801, "選択しているレイヤーのプロパティーを表示します。"},
    {32857, "アクションレイヤーを挿入します。"},
    {32876, "レイヤーのキャラクターを切り替えます。"},
    {32890, "レイヤーの表示と非表示を切り替えます。"},
    {32889, "レイヤーの編集ロックを切り替えます。"},
    {32891, "選択しているフレームをコピーします。"},
    {32892, "コピーしたフレームを貼り付けます。"},
    {57634, "選択項目をコピーします。"},
    {57637, "コピーした項目を貼り付けます。"},
    {32799, "選択しているモーションを編集します。"},
    {32915, "レイヤーの名前を変更します。"},
    {32873, "フレームラベルを追加します。"},
    {32874, "フレームラベルを削除します。"},
    // The character library's other commands.
    {32814, "キャラクターの名前を変更します。"},
    {32853, "テキストキャラクターを作成し、ライブラリーに追加します。"},
    {32865, "ボタンキャラクターを作成し、ライブラリーに追加します。"},
    {32868, "スプライトキャラクターを作成し、ライブラリーに追加します。"},
    {32888, "シェープキャラクターを作成し、ライブラリーに追加します。"},
    {32848, "マスコットの初期ポーズを調整します。"},
    {32918, "ボタンキャラクターをプレビューします。"},
    {32919, "スプライトキャラクターをプレビューします。"},
    // The scene panel's rename.
    {32866, "シーンの名前を変更します。"},
};

// Hands a popup menu's status texts on to the menu's parent widget.
class MenuStatusForwarder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::StatusTip) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr || menu->parentWidget() == nullptr) return false;
    QCoreApplication::sendEvent(menu->parentWidget(), event);
    return true;
  }
};

QObject* Forwarder() {
  static QPointer<MenuStatusForwarder> forwarder;
  if (forwarder == nullptr) forwarder = new MenuStatusForwarder(QCoreApplication::instance());
  return forwarder;
}

}  // namespace

QString CommandStatusText(uint32_t id) {
  for (const auto& [key, text] : kStatusTexts) {
    if (key == id) return QString::fromUtf8(text);
  }
  return {};
}

void SetMenuStatusTexts(QMenu* menu) {
  if (menu == nullptr) return;
  menu->removeEventFilter(Forwarder());
  menu->installEventFilter(Forwarder());
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) {
      SetMenuStatusTexts(action->menu());
    } else if (!action->data().isNull()) {
      action->setStatusTip(CommandStatusText(action->data().toUInt()));
    }
  }
}

}  // namespace morva
