// The generated asset folder: every file the manifest lists is there and loads with the size
// it claims, and every image, sound and font name the game asks for is present.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An unset variable becomes an empty string, as building a std::string from null is undefined.
// SetUp turns the empty result into a failure with a clear message.
std::string assetDir() {
    const char* dir = std::getenv("TARVENON_ASSETS");
    return dir ? dir : "";
}

class AssetsTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite. SDL_ttf has to be initialised before the font test can open a
    // font.
    static void SetUpTestSuite() {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    }
    static void TearDownTestSuite() {
        IMG_Quit();
        TTF_Quit();
    }

    // Runs before each test on a new fixture object, so the manifest is read afresh every time. A
    // failed ASSERT here keeps the test body from running, so tests can rely on a parsed manifest.
    void SetUp() override {
        root_ = assetDir();
        ASSERT_FALSE(root_.empty()) << "TARVENON_ASSETS is not set";
        std::ifstream f(fs::path(root_) / "manifest.json");
        ASSERT_TRUE(f) << "no manifest.json in " << root_;
        // With exceptions turned off, bad JSON comes back as a discarded value, which the next
        // line reports as an ordinary failure.
        nlohmann::json doc = nlohmann::json::parse(f, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "manifest.json is not JSON";
        // Keyed by name for entry(); if a name is listed twice, the later entry replaces the
        // earlier one.
        for (const auto& e : doc.at("files")) byName_[e.at("name").get<std::string>()] = e;
    }

    // Gives null for a name the manifest lacks, so callers assert on it before reading fields. The
    // pointer refers into byName_ and lasts as long as the fixture, since the map is not changed
    // after SetUp.
    const nlohmann::json* entry(const std::string& name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : &it->second;
    }

    std::string path(const std::string& name) const { return (fs::path(root_) / name).string(); }

    std::string root_;
    std::map<std::string, nlohmann::json> byName_;
};

struct Wav {
    SDL_AudioSpec spec{};
    // All channels interleaved, so the size counts every channel's samples, not points in time.
    std::vector<int16_t> samples;
};

// Leaves the samples untouched and returns false when SDL cannot load the file. SDL owns the
// buffer format: the bytes are taken as 16-bit values whatever spec.format says, so callers that
// look at sample values must check the format first.
bool loadWav(const std::string& file, Wav& out) {
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.c_str(), &out.spec, &buf, &len)) return false;
    // len is in bytes, and the cast end pointer halves it: 1000 bytes become 500 samples. The copy
    // lets the SDL buffer be freed right away.
    out.samples.assign(reinterpret_cast<int16_t*>(buf), reinterpret_cast<int16_t*>(buf + len));
    SDL_FreeWAV(buf);
    return true;
}

TEST_F(AssetsTest, EveryManifestFileLoadsWithItsListedSize) {
    // Without this check an empty manifest would pass, because the loop would have nothing to
    // test.
    ASSERT_FALSE(byName_.empty());
    for (const auto& [name, e] : byName_) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(path(name)));
        std::string type = e.at("type");
        if (type == "image") {
            SDL_Surface* img = IMG_Load(path(name).c_str());
            ASSERT_NE(img, nullptr) << IMG_GetError();
            EXPECT_EQ(img->w, e.at("width").get<int>());
            EXPECT_EQ(img->h, e.at("height").get<int>());
            if (e.contains("frames")) {
                // Frames lie side by side in one row, so their widths must fill the sheet exactly:
                // 2 frames of 100 make a 200 pixel image.
                EXPECT_EQ(e.at("frames").get<int>() * e.at("frameWidth").get<int>(), img->w);
            }
            SDL_FreeSurface(img);
        } else {
            // Image and sound are the only types accepted; a new type in the manifest fails here
            // until this test learns to load it.
            ASSERT_EQ(type, "sound");
            Wav wav;
            ASSERT_TRUE(loadWav(path(name), wav)) << SDL_GetError();
            EXPECT_EQ(wav.spec.freq, e.at("rate").get<int>());
            EXPECT_EQ(wav.spec.channels, e.at("channels").get<int>());
            EXPECT_EQ(wav.samples.size(), e.at("samples").get<size_t>());
        }
    }
}

// The names the game asks for, with the sizes its layout relies on (0: any).
struct ImageName {
    const char* name;
    int width, height;
};

// Names are relative to the asset folder and must match the manifest letter for letter, because
// entry() compares the whole string.
const ImageName kImages[] = {
    {"images/chessboards/default/chessboard.png", 0, 0},
    {"images/chessboards/default/chessboard2.png", 0, 0},
    {"images/donot.png", 0, 0},
    {"images/blankcheck.png", 0, 0},
    {"images/switch.png", 200, 100},
    {"images/slider.png", 962, 314},
    {"images/arrow.png", 445, 311},
    {"images/button2_1.png", 0, 0},
    {"images/castle.png", 0, 0},
    {"images/covered.png", 0, 0},
    {"images/crown.png", 0, 0},
    {"images/emptyheart.png", 0, 0},
    {"images/heart.png", 0, 0},
    {"images/fastforward.png", 0, 0},
    {"images/friends.png", 0, 0},
    {"images/friends_button.png", 0, 0},
    {"images/icon_assessment.png", 0, 0},
    {"images/icon_play.png", 0, 0},
    {"images/icon_star.png", 0, 0},
    {"images/icon_wifi.png", 0, 0},
    {"images/list.png", 0, 0},
    {"images/list_button.png", 0, 0},
    {"images/loadingicon.png", 0, 0},
    {"images/profile.png", 0, 0},
    {"images/quickmatch_button.png", 0, 0},
    {"images/sandbox.png", 0, 0},
    {"images/speedometer.png", 0, 0},
    {"images/wood.jpg", 0, 0},
    {"imagesforgameservices/lead_classic_easy.jpg", 0, 0},
    {"imagesforgameservices/lead_classic_medium.jpg", 0, 0},
    {"imagesforgameservices/lead_classic_hard.jpg", 0, 0},
    {"imagesforgameservices/premove.jpg", 0, 0},
    {"imagesforgameservices/queue.jpg", 0, 0},
    {"plugin/materialdesignbuttons/shadow.png", 0, 0},
    {"plugin/materialdesignbuttons/shadow_nofade.png", 0, 0},
    {"plugin/materialdesignbuttons/shadowcirc.png", 0, 0},
    {"plugin/materialdesignbuttons/shadowcirc_nofade.png", 0, 0},
};

// Looks at the manifest alone. The files behind it are covered by
// EveryManifestFileLoadsWithItsListedSize, so the two tests together tie each name to a real image
// of the right size.
TEST_F(AssetsTest, EveryImageTheGameNamesIsGenerated) {
    for (const auto& img : kImages) {
        SCOPED_TRACE(img.name);
        const nlohmann::json* e = entry(img.name);
        ASSERT_NE(e, nullptr);
        if (img.width) {
            EXPECT_EQ(e->at("width").get<int>(), img.width);
        }
        if (img.height) {
            EXPECT_EQ(e->at("height").get<int>(), img.height);
        }
    }
    // The switch sheet: two 100 x 100 frames, off then on.
    const nlohmann::json* sw = entry("images/switch.png");
    ASSERT_NE(sw, nullptr);
    // The default of 0 makes a missing field fail as a mismatch instead of throwing.
    EXPECT_EQ(sw->value("frames", 0), 2);
    EXPECT_EQ(sw->value("frameWidth", 0), 100);
    // Boards are square: the game draws them N x S square.
    for (const char* b : {"images/chessboards/default/chessboard.png",
                          "images/chessboards/default/chessboard2.png"}) {
        const nlohmann::json* e = entry(b);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->at("width"), e->at("height")) << b;
    }
}

TEST_F(AssetsTest, PieceSetHasEveryColourAndTypeAsSquareImages) {
    // Four colours by six types give 24 names, such as whitePawn.png and blueKing.png.
    for (const char* colour : {"white", "black", "red", "blue"})
        for (const char* type : {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"}) {
            std::string name = std::string("images/piecesets/default/") + colour + type + ".png";
            SCOPED_TRACE(name);
            const nlohmann::json* e = entry(name);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->at("width"), e->at("height"));
            EXPECT_GE(e->at("width").get<int>(), 90);  // crisp at the largest squares
        }
}

TEST_F(AssetsTest, PieceImagesHaveInkAndClearCorners) {
    SDL_Surface* raw = IMG_Load(path("images/piecesets/default/blackKing.png").c_str());
    ASSERT_NE(raw, nullptr);
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any platform, whatever
    // layout the PNG loaded with. The conversion makes a separate surface, so the raw one can be
    // freed at once.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(s, nullptr);
    auto alpha = [&](int x, int y) {
        // Rows are pitch bytes apart, which can be more than width times 4, and alpha is the
        // fourth byte of a pixel.
        return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(s->w - 1, 0), 0);
    // The middle column, three quarters of the way down: pixel (50, 75) in a 100 x 100 image.
    EXPECT_EQ(alpha(s->w / 2, s->h * 3 / 4), 255);  // the body is opaque
    SDL_FreeSurface(s);
}

TEST_F(AssetsTest, EverySoundNameMapsToAnAudibleShortWav) {
    const char* sounds[] = {"set1", "set2", "slide1", "slide2", "pip1",
                            "pip2", "pop1", "pop2",   "death1", "alarm1"};
    for (const char* base : sounds) {
        std::string requested = std::string("sounds/") + base + ".mp3";
        std::string wavName = std::string("sounds/") + base + ".wav";
        SCOPED_TRACE(requested);
        const nlohmann::json* e = entry(wavName);
        ASSERT_NE(e, nullptr);
        // The game asks for an .mp3 name while the folder holds a .wav, and this field records the
        // link between the two.
        EXPECT_EQ(e->at("requestedAs").get<std::string>(), requested);
        Wav wav;
        ASSERT_TRUE(loadWav(path(wavName), wav));
        // loadWav reads the bytes as 16-bit values, so the level checks below mean something only
        // for this format.
        ASSERT_EQ(wav.spec.format, AUDIO_S16LSB);
        double seconds = double(wav.samples.size()) / wav.spec.freq;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 1.0);
        int peak = 0;
        // Widened to int so that -32768 has a positive counterpart; it gives 32768 and fails the
        // clipping check.
        for (int16_t v : wav.samples) peak = std::max(peak, std::abs(int(v)));
        // The limit is 8191, a quarter of full scale.
        EXPECT_GT(peak, 32767 / 4);  // clearly audible at the game's low master volume
        EXPECT_LT(peak, 32767);      // never clipped
        EXPECT_LT(std::abs(wav.samples.front()), 500);  // starts and ends without a click
        EXPECT_LT(std::abs(wav.samples.back()), 500);
    }
}

TEST_F(AssetsTest, FontsAreInPlaceAndRenderText) {
    for (const char* name :
         {"fonts/BLKCHCRY.TTF", "fonts/Roboto-Regular.ttf", "fonts/Roboto-Bold.ttf"}) {
        SCOPED_TRACE(name);
        TTF_Font* font = TTF_OpenFont(path(name).c_str(), 22);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, "Game start", SDL_Color{255, 255, 255, 255});
        ASSERT_NE(s, nullptr);
        // Text of no or almost no width would mean the font opened but has no usable glyphs.
        EXPECT_GT(s->w, 40);
        SDL_FreeSurface(s);
        TTF_CloseFont(font);
    }
}

}  // namespace
