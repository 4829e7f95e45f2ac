#include "player/status_texts.h"

#include <utility>

#include "player/player_messages.h"

namespace morva::player {

namespace {

constexpr std::pair<int, const char*> kStatusTexts[] = {
    {ID_MOVIE_PROPERTIES, "Flashムービーのプロパティー"},
    {ID_MOVIE_PAUSE, "再生を中断します。"},
    {ID_MOVIE_PLAY, "再生を開始します。"},
    {ID_MOVIE_REWIND, "巻き戻します。"},
    {ID_MOVIE_FORWARD, "次のフレームに移動します。"},
    {ID_MOVIE_FORWARD_HOLD, "次のフレームに移動します。"},
    {ID_MOVIE_BACK, "前のフレームに移動します。"},
    {ID_MOVIE_BACK_HOLD, "前のフレームに移動します。"},
    {ID_MOVIE_GOTO_END, "最後に進みます。"},
    {ID_MOVIE_FIT, "ウィンドウサイズにあわす / 原寸で表示を切り替えます。"},
    {ID_MOVIE_HIDE_OUTSIDE, "ステージ外の表示 / 非表示を切り替えます"},
    {ID_VIEW_FULLSCREEN, "フルスクリーンで表示　(Escキーで通常の表示に戻ります）"},
    {ID_VIEW_LEAVE_FULLSCREEN, "フルスクリーン表示を解除します。"},
    {ID_VIEW_TOGGLE_FULLSCREEN, "フルスクリーンのトグル動作"},
    {ID_FRAME_SLIDER, "再生位置を示すスライダー"},
    {ID_FRAME_COUNTER, "再生しているフレーム位置"},
    {ID_FILE_OPEN, "SWFファイルを開きます。"},
    {ID_FILE_PRINT, "ムービーを印刷します。"},
    {ID_FILE_MRU_FIRST, "このファイルを開きます。"},
    {ID_APP_EXIT, "アプリケーションを終了します。"},
    {ID_APP_ABOUT, "バージョン情報を表示します。"},
    {ID_HELP_FINDER, "ヘルプのトピックを表示します。"},
    {ID_VIEW_TOOLBAR, "ツール バーの表示 / 非表示を切り替えます。"},
    {ID_VIEW_STATUS_BAR, "ステータス バーの表示 / 非表示を切り替えます。"},
};

}  // namespace

QString PlayerStatusText(int id) {
  for (const auto& [key, text] : kStatusTexts) {
    if (key == id) return QString::fromUtf8(text);
  }
  return {};
}

}  // namespace morva::player
