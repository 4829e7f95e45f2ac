// Test harness: makes, dumps and round-trips documents through the program's own code.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "model/button_character.h"
#include "model/document_file.h"
#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/sprite_character.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/dib.h"
#include "platform/file_util.h"
#include "platform/image_file.h"
#include "platform/number_text.h"
#include "platform/own_temp_files.h"
#include "platform/paths.h"
#include "tools/mrvtool/extreme_movie.h"
#include "tools/mrvtool/picture_hash.h"
#include "tools/mrvtool/sample_movie.h"

using namespace morva;

namespace {

// A file the system refuses to open or write (a folder, a FIFO, no right)
// is reported with the authoring program's words, the path on a line of its
// own, not with the system's text ("Is a directory").

std::unique_ptr<CMovie> LoadDocument(const std::string& path) {
  try {
    return LoadDocumentFile(path);
  } catch (const std::system_error&) {
    throw std::runtime_error(path + "\n" + kMsgOpenFailed);
  }
}

void SaveDocument(const std::string& path, CMovie& movie) {
  try {
    SaveDocumentFile(path, movie);
  } catch (const std::system_error&) {
    throw std::runtime_error(path + "\n" + kMsgSaveFailed);
  }
}

// A JSON string of a Shift-JIS name.
std::string JsonName(const std::string& cp932) {
  const std::string utf8 = Cp932ToUtf8(cp932);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonFloat(float f) {
  if (!std::isfinite(f)) return "null";
  return FormatGeneralNumber(f, 9);
}

std::string JsonPose(const CMascotPose& p) {
  std::string s = "{\"type\": " + std::to_string(p.GetType()) + ", \"name\": " + JsonName(p.GetName()) +
                  ", \"angles\": [";
  for (int i = 0; i < CMascotPose::kAngleCount; ++i) s += (i ? ", " : "") + JsonFloat(p.angle[i]);
  return s + "], \"x\": " + std::to_string(p.x) + ", \"y\": " + std::to_string(p.y) +
         ", \"scale\": " + std::to_string(p.scale) + ", \"flip\": " + std::to_string(p.flip) + "}";
}

std::string JsonAction(const CMascotAction& action) {
  if (const auto* pose = dynamic_cast<const CMascotPose*>(&action)) return JsonPose(*pose);
  if (const auto* motion = dynamic_cast<const CMascotMotion*>(&action)) {
    std::string s = "{\"type\": " + std::to_string(motion->GetType()) + ", \"name\": " +
                    JsonName(motion->GetName()) + ", \"keys\": [";
    for (int i = 0; i < motion->GetKeyCount(); ++i) {
      CMascotPose pose;
      motion->GetKeyPose(i, pose);
      s += (i ? ", " : "") + std::string("{\"frame\": ") + std::to_string(motion->GetKeyFrame(i)) +
           ", \"pose\": " + JsonPose(pose) + "}";
    }
    return s + "]}";
  }
  const auto& layered = dynamic_cast<const CLayeredMotion&>(action);
  std::string s = "{\"type\": " + std::to_string(layered.GetType()) + ", \"name\": " +
                  JsonName(layered.GetName()) + ", \"layers\": [";
  for (int i = 0; i < layered.GetLayerCount(); ++i) {
    int32_t start = 0, end = 0;
    layered.GetLayerRange(i, start, end);
    s += (i ? ", " : "") + std::string("{\"start\": ") + std::to_string(start) + ", \"end\": " +
         std::to_string(end) + ", \"offset\": " + std::to_string(layered.GetLayerOffset(i)) +
         ", \"action\": " + JsonAction(layered.GetLayerAction(i)) + "}";
  }
  return s + "]}";
}

std::string JsonXForm(const CFrameXForm& x) {
  return "{\"x\": " + std::to_string(x.x) + ", \"y\": " + std::to_string(x.y) + ", \"rotation\": " +
         JsonFloat(x.rotation) + ", \"scaleX\": " + std::to_string(x.scaleX) + ", \"scaleY\": " +
         std::to_string(x.scaleY) + ", \"skew\": " + JsonFloat(x.skew) + ", \"alpha\": " + std::to_string(x.alpha) +
         ", \"flip\": " + std::to_string(x.flip) + ", \"hidden\": " + std::to_string(x.hidden) + ", \"add\": [" +
         std::to_string(x.addRed) + ", " + std::to_string(x.addGreen) + ", " + std::to_string(x.addBlue) +
         "], \"mul\": [" + JsonFloat(x.mulRed) + ", " + JsonFloat(x.mulGreen) + ", " + JsonFloat(x.mulBlue) + "]}";
}

std::string JsonLayer(const CLayer& layer) {
  std::string s = "{\"name\": " + JsonName(layer.GetName()) + ", \"characterId\": " +
                  std::to_string(layer.GetCharacterId()) + ", \"kind\": " + std::to_string(layer.GetKind()) +
                  ", \"visible\": " + std::to_string(layer.IsVisible()) + ", \"locked\": " +
                  std::to_string(layer.IsLocked()) + ", \"buttonCondition\": " +
                  std::to_string(layer.GetButtonCondition()) + ", \"keyCode\": " + std::to_string(layer.GetKeyCode());
  const CMotionGuide& g = layer.GetGuide();
  s += ", \"hasGuide\": " + std::to_string(layer.HasGuide()) + ", \"guide\": {\"orient\": " +
       std::to_string(g.orientToPath) + ", \"start\": " + std::to_string(g.startFrame) + ", \"end\": " +
       std::to_string(g.endFrame) + ", \"points\": [";
  for (int i = 0; i < g.GetPointCount(); ++i) {
    s += (i ? ", [" : "[") + std::to_string(g.GetPoints()[i].x) + ", " + std::to_string(g.GetPoints()[i].y) + "]";
  }
  s += "]}, \"motionRows\": " + JsonAction(layer.GetMotionRows()) + ", \"keys\": [";
  for (int i = 0; i < layer.GetKeyCount(); ++i) {
    s += std::string(i ? "," : "") + "\n    {\"frame\": " + std::to_string(layer.GetKeyFrameAt(i)) +
         ", \"guideParam\": " + std::to_string(layer.GetKeyGuideParamAt(i)) + ", \"xform\": " +
         JsonXForm(layer.GetKeyXFormAt(i)) + "}";
  }
  return s + "]}";
}

std::string JsonTimeline(const CTimeline& t) {
  std::string s = "{\"name\": " + JsonName(t.GetName()) + ", \"frameCount\": " +
                  std::to_string(t.GetFrameCount()) + ", \"labels\": [";
  for (int i = 0; i < t.GetLabelCount(); ++i) {
    s += std::string(i ? ", " : "") + "{\"name\": " + JsonName(t.GetLabelName(i)) + ", \"frame\": " +
         std::to_string(t.GetLabelFrame(i)) + "}";
  }
  s += "], \"layers\": [";
  for (int i = 0; i < t.GetLayerCount(); ++i) s += std::string(i ? "," : "") + "\n   " + JsonLayer(*t.GetLayer(i));
  return s + "]}";
}

// What a button, sprite or package holds, as more members of its entry.
std::string JsonCharacterDetails(const CCharacter& c) {
  if (const auto* t = dynamic_cast<const CTimelineCharacter*>(&c)) {
    const RECT r = t->GetBounds();
    return ", \"bounds\": [" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + "], \"timeline\": " + JsonTimeline(*t->GetTimeline());
  }
  if (const auto* q = dynamic_cast<const CQasCharacter*>(&c)) {
    std::string s = ", \"idsUsed\": " + std::to_string(q->GetIdsUsed()) + ", \"tagBytes\": " +
                    std::to_string(q->GetTagBytes().size()) + ", \"writeStart\": " +
                    std::to_string(q->GetWriteStart()) + ", \"writeLength\": " +
                    std::to_string(q->GetWriteLength()) + ", \"ids\": [";
    for (size_t i = 0; i < q->GetIdOffsets().size(); ++i) {
      s += (i ? ", [" : "[") + std::to_string(q->GetIdOffsets()[i]) + ", " + std::to_string(q->GetIdValues()[i]) + "]";
    }
    const SIZE size = q->GetSize();
    return s + "], \"preview\": [" + std::to_string(size.cx) + ", " + std::to_string(size.cy) +
           "], \"description\": " + JsonName(q->GetDescription());
  }
  return "";
}

void Dump(const CMovie& movie) {
  const auto& s = movie.settings();
  std::printf("{\"settings\": {\"width\": %d, \"height\": %d, \"background\": %u, \"frameRate\": %s},\n",
              s.width, s.height, s.background, JsonFloat(s.frame_rate).c_str());
  std::printf(" \"motionLibrary\": [");
  const auto& motions = movie.motion_library();
  for (int i = 0; i < motions.GetCount(); ++i) {
    std::printf("%s\n  %s", i ? "," : "", JsonAction(*motions.GetAt(i)).c_str());
  }
  const auto& chars = movie.character_library();
  std::printf("],\n \"characterLibrary\": {\"nextId\": %d, \"characters\": [", chars.GetNextId());
  for (int i = 0; i < chars.GetCount(); ++i) {
    std::printf("%s\n  {\"id\": %d, \"type\": %d, \"typeName\": \"%s\", \"name\": %s%s}", i ? "," : "",
                chars.GetIdAt(i), chars.GetTypeAt(i), GetCharacterTypeName(chars.GetTypeAt(i)),
                JsonName(chars.GetNameAt(i)).c_str(), JsonCharacterDetails(*chars.GetAt(i)).c_str());
  }
  std::printf("]},\n \"scenes\": [");
  for (int i = 0; i < movie.GetSceneCount(); ++i) {
    std::printf("%s\n  %s", i ? "," : "", JsonTimeline(*movie.GetScene(i)).c_str());
  }
  std::printf("]}\n");
}

// A document with one item of each motion-library kind, for harness checks.
void FillSample(CMovie& movie) {
  auto pose = std::make_unique<CMascotPose>();
  pose->angle[1] = 15.0f;
  pose->scale = 800;
  auto motion = std::make_unique<CMascotMotion>();
  motion->SetName("walk \"1\"");
  motion->InsertKey(*pose, 8);
  auto layered = std::make_unique<CLayeredMotion>();
  layered->SetName("\x96\xB3\x91\xE8");
  layered->InsertLayer(*motion, 0, 15, 0, 0);
  layered->InsertLayer(*pose, 4, 9, 0, 1);
  movie.motion_library().Add(std::move(pose));
  movie.motion_library().Add(std::move(motion));
  movie.motion_library().Add(std::move(layered));
}

// Reads a whole decimal number within [min, max] from an option's argument;
// anything else is a usage error rather than a silent 0.
bool ParseNumberOption(const char* command, const std::string& opt, const char* text, long min, long max,
                       int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < min || v > max) {
    std::fprintf(stderr, "mrvtool %s: bad %s %s\n", command, opt.c_str() + 2, text);
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

// Draws one frame of one scene the way the stage does at zoom 1000, without
// the selection overlay, into a PNG of the movie's size.
int Render(int argc, char** argv) {
  int scene = 0;
  int frame = 0;
  int character = 0;
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    if ((opt == "--scene" || opt == "--frame") && i + 1 < argc) {
      if (!ParseNumberOption("render", opt, argv[++i], 0, 0x7FFFFFFF, opt == "--scene" ? &scene : &frame)) return 2;
    } else if (opt == "--character" && i + 1 < argc) {
      if (!ParseNumberOption("render", opt, argv[++i], INT32_MIN, INT32_MAX, &character)) return 2;
    } else {
      std::fprintf(stderr, "mrvtool render: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  auto movie = LoadDocument(argv[2]);
  if (scene < 0 || scene >= movie->GetSceneCount() || frame < 0) {
    std::fprintf(stderr, "mrvtool render: no scene %d or frame %d\n", scene, frame);
    return 2;
  }
  Dib dib(movie->settings().width, movie->settings().height);
  dib.Fill(movie->settings().background);
  if (character != 0) {
    // A button (its UP state) or a sprite (its frame 0) alone, its origin
    // on the centre of the stage.
    auto* c = dynamic_cast<CTimelineCharacter*>(movie->character_library().FindById(character));
    if (!c) {
      std::fprintf(stderr, "mrvtool render: no button or sprite %d\n", character);
      return 2;
    }
    CFrameXForm centre;
    centre.x = movie->settings().width / 2;
    centre.y = movie->settings().height / 2;
    c->Draw(dib, centre, 1000, true);
  } else {
    CTimeline& t = *movie->GetScene(scene);
    t.SetCurrentFrame(frame);
    t.DrawFrame(dib, 1000, false, false);
  }
  const auto png = EncodePng(dib);
  if (!png) {
    std::fprintf(stderr, "mrvtool render: the picture could not be encoded\n");
    return 1;
  }
  WriteFileAtomically(argv[3], *png);
  std::printf("pixels: 0x%016llx\n", static_cast<unsigned long long>(sample::PictureHash(dib)));
  return 0;
}

// Writes the SWF movie of every scene, or of one (--scene N, counted from 0),
// through the movie writer the program's publish command uses.
int Publish(int argc, char** argv) {
  int scene = -1;
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--scene" && i + 1 < argc) {
      if (!ParseNumberOption("publish", opt, argv[++i], 0, 0x7FFFFFFF, &scene)) return 2;
    } else {
      std::fprintf(stderr, "mrvtool publish: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  auto movie = LoadDocument(argv[2]);
  std::vector<CTimeline*> scenes;
  if (scene >= 0) {
    if (scene >= movie->GetSceneCount()) {
      std::fprintf(stderr, "mrvtool publish: no scene %d\n", scene);
      return 2;
    }
    scenes.push_back(movie->GetScene(scene));
  } else {
    for (int i = 0; i < movie->GetSceneCount(); ++i) scenes.push_back(movie->GetScene(i));
  }
  SwfNullProgress progress;
  SwfMovieOptions options;
  std::string error;
  if (WriteSwfMovie(argv[3], *movie, scenes, options, progress, &error) != SwfWriteResult::kWritten) {
    std::fprintf(stderr, "mrvtool publish: %s\n", error.c_str());
    return 1;
  }
  std::printf("frames: %d\n", [&] {
    int n = 0;
    for (const CTimeline* t : scenes) {
      if (t->GetFrameCount() > 0 && t->GetLayerCount() > 0) n += t->GetFrameCount();
    }
    return n;
  }());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: mrvtool new OUT.mrv | sample OUT.mrv | scenes OUT.mrv | characters OUT.mrv | full OUT.mrv | large "
        "OUT.mrv [SEED] | extreme OUT.mrv KIND |\n       publish IN.mrv OUT.swf [--scene N] |\n       render IN.mrv "
        "OUT.png [--scene N] [--frame F] [--character ID] | dump IN.mrv | roundtrip IN.mrv OUT.mrv\n");
    return 2;
  }
  const std::string cmd = argv[1];
  // Loading a document makes undo files: those of killed runs are removed,
  // and this run's own go on every ending it can see.
  RemoveStaleTempFiles(GetSystemTempFolder(), {kTempPrefixUndo});
  RemoveOwnTempFilesOnExit();
  try {
    if (cmd == "new" || cmd == "sample" || cmd == "scenes" || cmd == "characters" || cmd == "full") {
      CMovie movie;
      if (cmd == "sample") FillSample(movie);
      if (cmd == "scenes") sample::FillScenes(movie);
      if (cmd == "characters") sample::FillCharacters(movie);
      if (cmd == "full") sample::FillPublish(movie);
      SaveDocument(argv[2], movie);
      return 0;
    }
    if (cmd == "large") {
      int seed = 1;
      if (argc >= 4 && !ParseNumberOption("large", "--seed", argv[3], 0, 0x7FFFFFFF, &seed)) return 2;
      CMovie movie;
      sample::FillLarge(movie, static_cast<uint32_t>(seed));
      SaveDocument(argv[2], movie);
      return 0;
    }
    if (cmd == "extreme" && argc >= 4) {
      int kind = 0;
      if (!ParseNumberOption("extreme", "--kind", argv[3], 0, sample::kExtremeKinds - 1, &kind)) return 2;
      CMovie movie;
      sample::FillExtreme(movie, kind);
      SaveDocument(argv[2], movie);
      return 0;
    }
    if (cmd == "dump") {
      auto movie = LoadDocument(argv[2]);
      Dump(*movie);
      return 0;
    }
    if (cmd == "render" && argc >= 4) return Render(argc, argv);
    if (cmd == "publish" && argc >= 4) return Publish(argc, argv);
    if (cmd == "roundtrip" && argc >= 4) {
      auto movie = LoadDocument(argv[2]);
      SaveDocument(argv[3], *movie);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "mrvtool: unknown command\n");
  return 2;
}
