#pragma once
// Shared by the character library panel's tests: scripted prompts, a main
// frame that records what it is sent, and small picture and sound files
// written by the tests themselves.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/image_file.h"
#include "platform/message_records.h"
#include "platform/messages.h"
#include "ui/panels/character_library_bar.h"

namespace morva::testing {

struct ScriptedPrompts : ICharacterPanelPrompts {
  std::vector<std::string> texts;
  std::vector<std::string> kinds;
  std::deque<PanelAnswer> answers;  // used in order; then OK / Yes
  std::deque<QString> files;        // paths the file prompt returns
  std::vector<QString> titles;
  PanelAnswer Ask(QWidget*, const std::string& text, const char* buttons) override {
    texts.push_back(text);
    kinds.push_back(buttons);
    if (!answers.empty()) {
      const PanelAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    return std::string_view(buttons).starts_with("yes") ? PanelAnswer::kYes : PanelAnswer::kOk;
  }
  QString PromptForFile(QWidget*, const QString& title, const QString&, const QString&) override {
    titles.push_back(title);
    if (files.empty()) return {};
    const QString f = files.front();
    files.pop_front();
    return f;
  }
};

// The main window's answers the panel relies on, and a record of the rest.
struct FakeFrame : IMessageTarget {
  std::vector<std::pair<uint32_t, WPARAM>> sent;
  bool used = false;
  int width = 550;
  int height = 400;
  MsgHandle handle;
  MsgHandle previous;
  FakeFrame() {
    handle = MessageCore::Instance().Register(this);
    previous = MessageCore::Instance().main_frame();
    MessageCore::Instance().SetMainFrame(handle);
  }
  ~FakeFrame() override {
    MessageCore::Instance().SetMainFrame(previous);
    MessageCore::Instance().Unregister(handle);
  }
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM) override {
    sent.emplace_back(msg, w);
    switch (msg) {
      case UWM_GET_MOVIE_SIZE: {
        auto* s = reinterpret_cast<MovieSizeRecord*>(w);
        s->width = width;
        s->height = height;
        return 1;
      }
      case UWM_GET_STAGE_COLOR: return 0xFFFFFF;
      case UWM_IS_CHARACTER_USED: return used ? 1 : 0;
      default: return 0;
    }
  }
  int Count(uint32_t msg) const {
    int n = 0;
    for (const auto& [m, w] : sent) n += m == msg ? 1 : 0;
    return n;
  }
};

// Runs `f` on the first modal window that opens (a dialog the code under
// test runs with exec()).
inline void WhenModal(std::function<void(QWidget*)> f) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      f(w);
    }
  });
  timer->start();
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture with a colour per quarter, so that a wrong row order shows.
inline Dib QuarterPicture(int w, int h) {
  Dib dib(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2;
      const bool bottom = y >= h / 2;
      dib.SetPixel(x, y, right ? (bottom ? RGB(0, 0, 255) : RGB(0, 200, 0)) : (bottom ? RGB(255, 255, 0) : RGB(220, 0, 0)));
    }
  }
  return dib;
}

// A 24-bit BMP file of a DIB.
inline std::vector<uint8_t> BmpFile(const Dib& dib) {
  std::vector<uint8_t> out = {'B', 'M'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto block = dib.block();
  u32(static_cast<uint32_t>(14 + block.size()));
  u32(0);
  u32(14 + 40);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

inline std::vector<uint8_t> JpegFile(int w, int h) { return *EncodeJpeg(QuarterPicture(w, h), 90); }

// A PNG with an alpha channel: opaque left half, transparent right half.
inline std::vector<uint8_t> AlphaPngFile(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixel(x, y, x < w / 2 ? qRgba(10, 20, 30, 255) : qRgba(0, 0, 0, 0));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline std::string Mp3Fixture(const char* name) {
  return std::string(MORVA_TEST_DATA_DIR) + "/mp3/" + name;
}

}  // namespace morva::testing
