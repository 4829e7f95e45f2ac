// Documents at the edges of what the SWF fields hold, published and handed to
// the engine: a movie we write is one the engine plays, and a value that no
// field can hold stops the output with the program's message instead of
// being written cut. Cases found by fuzzing the whole chain live here too.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/document_file.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_player.h"
#include "tools/mrvtool/extreme_movie.h"
#include "tools/mrvtool/sample_figure.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

std::vector<CTimeline*> AllScenes(const CMovie& movie) {
  std::vector<CTimeline*> scenes;
  for (int i = 0; i < movie.GetSceneCount(); ++i) scenes.push_back(movie.GetScene(i));
  return scenes;
}

// A 40 x 30 picture with the given registration point, shown on frame 0.
void FillPictureMovie(CMovie& movie, int32_t reg_x, int32_t reg_y) {
  auto image = std::make_unique<CImageCharacter>();
  image->SetName("picture");
  image->SetBitmap(sample::Picture(40, 30, 1), AlphaMask(), reg_x, reg_y, 0xFFFFFF, 0);
  const int32_t id = movie.character_library().Add(std::move(image));
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName("picture");
  const CFrameXForm at = sample::At(100, 100);
  layer->AddKeyFrame(&at, 0, kNoGuideParam);
  movie.GetScene(0)->InsertLayer(std::move(layer));
}

// The shape of a picture spans -reg .. size - reg pixels; in twips every
// edge must fit a signed 31-bit RECT field (|v| < 2^30 = 53,687,091.2 px).
TEST(PublishFieldRanges, PictureRegistrationAgainstTheShapeRect) {
  struct Case {
    const char* name;
    int32_t reg_x;
    int32_t reg_y;
    bool written;
  };
  const Case cases[] = {
      {"centre", 20, 15, true},
      {"right edge at the limit", 40 - 53687091, 15, true},
      {"right edge one past", 40 - 53687092, 15, false},
      {"left edge at the limit", 53687091, 15, true},
      {"left edge one past", 53687092, 15, false},
      {"reported: x -83,886,079", -83886079, 15, false},
      {"bottom edge far", 20, -83886079, false},
      {"y near -2^31", 20, INT32_MIN + 1, false},
      {"x at INT32_MAX", INT32_MAX, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMovie movie;
    FillPictureMovie(movie, c.reg_x, c.reg_y);
    SwfNullProgress progress;
    std::vector<uint8_t> out;
    if (!c.written) {
      try {
        BuildSwfMovie(movie, AllScenes(movie), SwfMovieOptions{}, progress, out);
        ADD_FAILURE() << "published a shape its rectangle cannot hold";
      } catch (const SwfOutputError& e) {
        EXPECT_STREQ(e.what(), kMsgSwfRecordTooLarge);
      }
      continue;
    }
    ASSERT_TRUE(BuildSwfMovie(movie, AllScenes(movie), SwfMovieOptions{}, progress, out));
    swfplay::SwfPlayer player;
    EXPECT_TRUE(player.LoadMovie(out)) << player.error() << " " << player.error_where();
  }
}

// A mascot part is a picture of its own in the movie: one whose edges the
// shape's rectangle cannot hold stops the output as a lone picture does,
// instead of the whole figure going missing from a movie published as fine.
TEST(PublishFieldRanges, MascotPartRegistrationAgainstTheShapeRect) {
  struct Case {
    const char* name;
    int slot;
    int32_t reg_x;
    int32_t reg_y;
    bool written;
  };
  const Case cases[] = {
      {"body in range", CMascotCharacter::kBody, 20, 15, true},
      {"tail tip at the limit", CMascotCharacter::kTailTip, 53687091, 15, true},
      {"body far left", CMascotCharacter::kBody, -83886079, 15, false},
      {"head far down", CMascotCharacter::kHead, 20, -83886079, false},
      {"tail tip one past", CMascotCharacter::kTailTip, 53687092, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMovie movie;
    auto figure = sample::DogFigure();
    figure->GetPart(c.slot)->SetBitmap(sample::Picture(40, 30, 1), AlphaMask(), c.reg_x, c.reg_y, 0xFFFFFF, 0);
    ASSERT_TRUE(figure->IsPartPresent(c.slot));
    const int32_t id = movie.character_library().Add(std::move(figure));
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    layer->SetName("dog");
    const CFrameXForm at = sample::At(100, 100);
    layer->AddKeyFrame(&at, 0, kNoGuideParam);
    movie.GetScene(0)->InsertLayer(std::move(layer));
    SwfNullProgress progress;
    std::vector<uint8_t> out;
    if (!c.written) {
      try {
        BuildSwfMovie(movie, AllScenes(movie), SwfMovieOptions{}, progress, out);
        ADD_FAILURE() << "published a movie without the figure";
      } catch (const SwfOutputError& e) {
        EXPECT_STREQ(e.what(), kMsgSwfRecordTooLarge);
      }
      continue;
    }
    ASSERT_TRUE(BuildSwfMovie(movie, AllScenes(movie), SwfMovieOptions{}, progress, out));
    swfplay::SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(out)) << player.error() << " " << player.error_where();
    // Every part of the dog is in the movie, a bitmap each.
    int bitmaps = 0;
    for (int bitmap_id = 1; bitmap_id <= 0xFFFF; ++bitmap_id) {
      bitmaps += player.movie()->FindBitmap(static_cast<uint16_t>(bitmap_id)) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(bitmaps, CMascotCharacter::kPartCount);
  }
}

// The extreme documents the chain fuzz target starts from: each is drawn
// frame by frame, survives a save and a read, and is either published as a
// movie the engine plays or refused with the program's message.
TEST(PublishFieldRanges, ExtremeDocumentsRunTheWholeChain) {
  for (int kind = 0; kind < sample::kExtremeKinds; ++kind) {
    SCOPED_TRACE(sample::ExtremeName(kind));
    CMovie built;
    sample::FillExtreme(built, kind);
    const std::vector<uint8_t> document = WriteDocumentBytes(built);
    std::unique_ptr<CMovie> movie = ReadDocumentBytes(document);
    ASSERT_TRUE(movie);
    Dib dib(96, 96);
    for (CTimeline* t : AllScenes(*movie)) {
      for (int f = 0; f < std::min(t->GetFrameCount(), 8); ++f) {
        t->SetCurrentFrame(f);
        t->DrawFrame(dib, 1000, false, false);
        CLayer::SelectionShape shape;
        t->GetSelectionShape(shape);
        t->HitTestHandles(48, 48);
      }
    }
    SwfNullProgress progress;
    std::vector<uint8_t> out;
    try {
      ASSERT_TRUE(BuildSwfMovie(*movie, AllScenes(*movie), SwfMovieOptions{}, progress, out));
    } catch (const SwfOutputError& e) {
      EXPECT_STREQ(e.what(), kMsgSwfRecordTooLarge);
      continue;
    }
    swfplay::SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(out)) << player.error() << " " << player.error_where();
    QImage image(48, 36, QImage::Format_ARGB32_Premultiplied);
    player.Play();
    for (int f = 0; f < 4; ++f) {
      player.Render(image);
      player.Tick();
    }
  }
}

}  // namespace
}  // namespace morva
