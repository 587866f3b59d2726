// Tests of the demo's music module, resources/music.xm: the header and pattern facts the demo's
// timing relies on, read back with the tests' own XM reader; playback through libopenmpt (row
// sequence, order start times, levels); and that the composer regenerates the committed file byte
// for byte and refuses broken scores with a message naming the place.
#include "tests/music/XmReader.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace {

// Both paths hang off the MUSIC_SOURCE_DIR macro, so the tests read the module and the score
// folder where they lie in the source tree.
const std::string kModulePath = std::string(MUSIC_SOURCE_DIR) + "/resources/music.xm";
const std::string kScorePath = std::string(MUSIC_SOURCE_DIR) + "/tools/composer/score";
// The exact byte size of the committed module; the header test compares it first, so any change to
// the file shows up even when every field still parses.
constexpr size_t kModuleSize = 662335;
// Allowed error for the order start and song end times, which are checked both against the
// timeline computed from the file and against libopenmpt's playback.
constexpr double kTolerance = 0.3; // seconds

// A file that cannot be opened yields an empty vector, not an exception.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One played row as the format defines it: speed and tempo after the row's own Fxx commands.
struct PlayedRow {
    // order is the position in the order list, not the pattern number; speed is ticks per row and
    // tempo the BPM in force on the row; start is the row's start in seconds from the song's
    // start.
    int order = 0, row = 0, speed = 0, tempo = 0;
    double start = 0.0;
};

// Walks the order list straight through as a player would with no jumps: on each row it applies
// every channel's Fxx commands left to right, so a later channel wins, then records the row and
// adds speed * 2.5 / tempo seconds. Speed 6 at tempo 125 gives 6 * 2.5 / 125 = 0.12 s per row. The
// song's total time comes back through end. The straight walk holds only because the module has no
// jumps, breaks, loops or delays, which a test below checks.
std::vector<PlayedRow> timeline(const xmtest::ReadModule& m, double& end) {
    std::vector<PlayedRow> rows;
    int speed = m.defaultSpeed, tempo = m.defaultTempo;
    double t = 0.0;
    for (int o = 0; o < m.songLength; ++o) {
        // patterns.at throws if an order names a pattern the file does not hold, instead of
        // reading past the vector.
        const xmtest::ReadPattern& p = m.patterns.at(m.orders[static_cast<size_t>(o)]);
        for (int r = 0; r < p.rows; ++r) {
            for (int c = 0; c < m.channels; ++c) {
                const xmtest::ReadCell& cell = p.cells[static_cast<size_t>(r * m.channels + c)];
                // F00 changes nothing; a parameter below 32 sets the speed and 32 or above the
                // tempo, so F04 gives speed 4 and F30 (48) gives tempo 48.
                if (cell.effect == 0xF && cell.param != 0)
                    (cell.param < 32 ? speed : tempo) = cell.param;
            }
            rows.push_back({o, r, speed, tempo, t});
            t += speed * 2.5 / tempo;
        }
    }
    end = t;
    return rows;
}

// Parses the module once per suite: the bytes and the parsed module sit in static pointers made in
// SetUpTestSuite and deleted in TearDownTestSuite, and every test in the suite reads the same
// copy.
class MusicModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The raw bytes are kept next to the parsed module so a test can compare the file size
        // with where parsing stopped.
        sBytes = new std::vector<uint8_t>(readFile(kModulePath));
        sModule = new xmtest::ReadModule(xmtest::readXm(*sBytes));
    }
    static void TearDownTestSuite() {
        delete sModule;
        delete sBytes;
    }
    static std::vector<uint8_t>* sBytes;
    static xmtest::ReadModule* sModule;
};
std::vector<uint8_t>* MusicModule::sBytes = nullptr;
xmtest::ReadModule* MusicModule::sModule = nullptr;

TEST_F(MusicModule, HeaderHoldsTheFactsTheDemoUses) {
    const xmtest::ReadModule& m = *sModule;
    EXPECT_EQ(sBytes->size(), kModuleSize) << "file size";
    // bytesRead equal to the file size shows the reader used every byte: nothing trails the last
    // instrument and nothing is cut short.
    EXPECT_EQ(m.bytesRead, sBytes->size()) << "parsing stopped at " << m.bytesRead;
    EXPECT_EQ(m.id, "Extended Module: ");
    EXPECT_EQ(m.version, 0x0104) << "version " << std::hex << m.version;
    // Counted from the header-size field itself: 20 bytes of fields plus the 256-byte order table.
    EXPECT_EQ(m.headerSize, 276u);
    EXPECT_EQ(m.songLength, 34);
    EXPECT_EQ(m.restart, 0);
    EXPECT_EQ(m.channels, 32);
    EXPECT_EQ(m.patternCount, 23);
    EXPECT_EQ(m.instrumentCount, 22);
    EXPECT_EQ(m.flags, 1) << "linear frequency table";
    EXPECT_EQ(m.defaultSpeed, 6);
    EXPECT_EQ(m.defaultTempo, 125);
    for (size_t i = 0; i < m.instruments.size(); ++i) {
        // The reader seeks from each instrument's start by this size to find its sample headers,
        // so a different value would shift every later read.
        EXPECT_EQ(m.instruments[i].headerSize, 263u) << "instrument " << i + 1;
        EXPECT_FALSE(m.instruments[i].samples.empty()) << "instrument " << i + 1;
    }
}

// Every note of an instrument plays a sample that exists, and the samples of one instrument share a
// tuning: a tone portamento across a split keeps its first sample, and players differ on whose
// relative note they then apply, so differing tunings would glide to a wrong pitch in one of them.
TEST_F(MusicModule, KeymapsNameExistingSamplesThatShareATuning) {
    for (size_t i = 0; i < sModule->instruments.size(); ++i) {
        const xmtest::ReadInstrument& ins = sModule->instruments[i];
        // Only an instrument with samples carries a keymap, so an instrument without one fails
        // here and skips the comparisons below.
        ASSERT_EQ(ins.keymap.size(), 96u) << "instrument " << i + 1;
        for (size_t k = 0; k < ins.keymap.size(); ++k)
            EXPECT_LT(ins.keymap[k], ins.samples.size()) << "instrument " << i + 1 << " note " << k + 1;
        for (const xmtest::ReadSample& s : ins.samples) {
            // Every sample is compared with the first, so one odd sample out of several is named
            // by itself.
            EXPECT_EQ(s.relativeNote, ins.samples.front().relativeNote) << "instrument " << i + 1 << " " << s.name;
            EXPECT_EQ(s.finetune, ins.samples.front().finetune) << "instrument " << i + 1 << " " << s.name;
        }
    }
}

TEST_F(MusicModule, OrdersHaveTheRowCountsTheSpansAssume) {
    const xmtest::ReadModule& m = *sModule;
    for (int o = 0; o < m.songLength; ++o) {
        // Order 4 has 16 rows, order 21 has 32 and the rest 64; the playback row check and the row
        // count in the timeline test assume the same.
        const int expected = o == 4 ? 16 : (o == 21 ? 32 : 64);
        EXPECT_EQ(m.patterns.at(m.orders[static_cast<size_t>(o)]).rows, expected) << "order " << o;
    }
}

TEST_F(MusicModule, NoPatternJumpsBreaksLoopsOrDelays) {
    const xmtest::ReadModule& m = *sModule;
    for (size_t p = 0; p < m.patterns.size(); ++p)
        for (size_t i = 0; i < m.patterns[p].cells.size(); ++i) {
            const xmtest::ReadCell& c = m.patterns[p].cells[i];
            // Cells are stored row-major, so the index divides into row and remainder into
            // channel.
            const int row = static_cast<int>(i) / m.channels, channel = static_cast<int>(i) % m.channels;
            // 0xB is a position jump and 0xD a pattern break; E6x is a pattern loop and EEx a
            // pattern delay, and any of them would make the straight walk of timeline wrong.
            const bool jump = c.effect == 0xB || c.effect == 0xD;
            const bool loopOrDelay = c.effect == 0xE && ((c.param >> 4) == 0x6 || (c.param >> 4) == 0xE);
            EXPECT_FALSE(jump || loopOrDelay) << "pattern " << p << " row " << row << " channel " << channel
                                              << ": effect " << std::hex << int(c.effect) << " param " << int(c.param);
            // F00 counts here as a speed of 0 and fails along with speeds 1 to 3.
            if (c.effect == 0xF && c.param < 32) {
                EXPECT_TRUE(c.param >= 4) << "pattern " << p << " row " << row << " sets speed " << int(c.param);
            }
        }
}

TEST_F(MusicModule, SpeedsTemposAndTimesMatchTheSpans) {
    double end = 0.0;
    const std::vector<PlayedRow> rows = timeline(*sModule, end);
    // 32 orders of 64 rows plus order 4 with 16 and order 21 with 32: 2096 rows.
    ASSERT_EQ(rows.size(), 32u * 64 + 16 + 32) << "rows in the song";
    const size_t last = rows.size() - 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlayedRow& r = rows[i];
        EXPECT_TRUE(r.speed >= 4 && r.speed <= 31) << "order " << r.order << " row " << r.row << " speed " << r.speed;
        // i + 2 > last holds only for the last two rows, which must play at tempo 48; every other
        // row stays at 125.
        const int tempo = i + 2 > last ? 48 : 125;
        EXPECT_EQ(r.tempo, tempo) << "order " << r.order << " row " << r.row;
    }
    // At speed 31 and tempo 48 each of the last two rows lasts 31 * 2.5 / 48, about 1.61 s, which
    // is the gap between the last row's start and the song's end checked below.
    EXPECT_EQ(rows[last].speed, 31);
    EXPECT_EQ(rows[last - 1].speed, 31);
    // A position not in the song returns a default PlayedRow with speed 0, so it fails the speed
    // checks instead of crashing.
    const auto at = [&](int order, int row) {
        for (const PlayedRow& r : rows)
            if (r.order == order && r.row == row)
                return r;
        return PlayedRow{};
    };
    // Speed 4 at tempo 125 lasts 4 * 2.5 / 125 = 0.08 s.
    EXPECT_EQ(at(4, 15).speed, 4) << "order 4 row 15 must last 80 ms";
    EXPECT_EQ(at(5, 0).speed, 4) << "order 5 row 0 must last 80 ms";
    EXPECT_NEAR(at(5, 0).start, 28.5, kTolerance);
    EXPECT_NEAR(rows[last].start, 181.7, kTolerance);
    EXPECT_NEAR(end, 183.3, kTolerance);
}

// A looped sample that does not start at a rising zero crossing clicks on every note; a sample
// whose mean is off zero pushes the mix off centre and thumps where it starts and stops.
TEST_F(MusicModule, SamplesStartTheirLoopsAtAZeroCrossingAndCarryNoDc) {
    for (const xmtest::ReadInstrument& ins : sModule->instruments)
        for (const xmtest::ReadSample& s : ins.samples) {
            // Loop points are stored in bytes, and a 16-bit frame takes two of them.
            const uint32_t frameBytes = s.sixteenBit() ? 2 : 1;
            // Type bits 0-1 hold the loop mode; a loop of length zero counts as no loop.
            const bool looped = (s.type & 3) != 0 && s.loopLengthBytes > 0;
            // A looped sample is averaged only up to its loop end, the part that plays; an
            // unlooped sample is averaged whole.
            const size_t end = looped ? (s.loopStartBytes + s.loopLengthBytes) / frameBytes : s.frames.size();
            ASSERT_LE(end, s.frames.size()) << ins.name;
            double sum = 0.0;
            for (size_t i = 0; i < end; ++i)
                sum += s.frames[i];
            // The mean is measured against full scale 32768, so 0.005 is half a percent; an end of
            // 0 gives 0 / 0, a NaN that fails this check.
            EXPECT_LT(std::fabs(sum / (32768.0 * static_cast<double>(end))), 0.005)
                << ins.name.c_str() << " carries DC";
            if (looped) {
                // With the loop at frame 0, frames[0] is the loop start and frames[end - 1] the
                // frame just before each wrap, so a rising crossing means going from below zero to
                // zero or above.
                EXPECT_EQ(s.loopStartBytes, 0u) << ins.name;
                EXPECT_TRUE(s.frames[end - 1] < 0 && s.frames[0] >= 0)
                    << ins.name.c_str() << " starts its loop at " << s.frames[0] << " after " << s.frames[end - 1];
            }
        }
}

// Plays the module once through libopenmpt at 44100 Hz stereo, noting where each row starts.
class MusicPlayback : public ::testing::Test {
protected:
    // The position read before a chunk, with the time of that chunk's first frame.
    struct Seen {
        int order, row;
        double start;
    };
    static void SetUpTestSuite() {
        const std::vector<uint8_t> bytes = readFile(kModulePath);
        // The module is parsed from the bytes once; read_interleaved_stereo then renders until it
        // returns 0 at the song's end.
        openmpt::module mod(bytes);
        sDuration = new double(mod.get_duration_seconds());
        sSeen = new std::vector<Seen>();
        sAudio = new std::vector<float>();
        sOrderOfFrame = new std::vector<int>();
        // 64 / 44100 s, about 1.45 ms.
        constexpr size_t kChunk = 64; // 1.45 ms: the resolution of the measured row starts
        std::vector<float> chunk(2 * kChunk);
        size_t frames = 0;
        for (;;) {
            // The position read before rendering is the row this chunk starts in.
            const int order = mod.get_current_order(), row = mod.get_current_row();
            const size_t n = mod.read_interleaved_stereo(kRate, kChunk, chunk.data());
            if (n == 0)
                break;
            // A row is recorded on the first chunk that starts in it, so each entry marks a row
            // change; rows here last at least 80 ms, far longer than a chunk.
            if (sSeen->empty() || sSeen->back().order != order || sSeen->back().row != row)
                sSeen->push_back({order, row, static_cast<double>(frames) / kRate});
            // Only the n frames rendered are kept, as the last chunk may be short.
            sAudio->insert(sAudio->end(), chunk.begin(), chunk.begin() + static_cast<long>(2 * n));
            // Each frame is tagged with the order its chunk started in, so the level test can pick
            // out the main part by order.
            sOrderOfFrame->insert(sOrderOfFrame->end(), n, order);
            frames += n;
        }
    }
    static void TearDownTestSuite() {
        delete sDuration;
        delete sSeen;
        delete sAudio;
        delete sOrderOfFrame;
    }
    static double start(int order, int row) {
        for (const Seen& s : *sSeen)
            if (s.order == order && s.row == row)
                return s.start;
        // -1 for a row never seen, which fails every EXPECT_NEAR that uses it.
        return -1.0;
    }
    static constexpr int kRate = 44100;
    static double* sDuration;
    static std::vector<Seen>* sSeen;
    static std::vector<float>* sAudio;
    static std::vector<int>* sOrderOfFrame;
};
double* MusicPlayback::sDuration = nullptr;
std::vector<MusicPlayback::Seen>* MusicPlayback::sSeen = nullptr;
std::vector<float>* MusicPlayback::sAudio = nullptr;
std::vector<int>* MusicPlayback::sOrderOfFrame = nullptr;

// Steps an expected order and row through the song with the same row counts as the file test and
// demands that each recorded row change match it, so a skipped, repeated or reordered row fails at
// the first mismatch.
TEST_F(MusicPlayback, PlaysEveryRowOfEveryOrderInTurn) {
    int order = 0, row = 0;
    size_t i = 0;
    for (; i < sSeen->size(); ++i) {
        const Seen& s = (*sSeen)[i];
        if (order == 34)
            break; // whatever libopenmpt reports after the end is its own business
        ASSERT_TRUE(s.order == order && s.row == row)
            << "at " << s.start << " s expected order " << order << " row " << row << ", libopenmpt plays order "
            << s.order << " row " << s.row;
        const int rows = order == 4 ? 16 : (order == 21 ? 32 : 64);
        if (++row == rows) {
            row = 0;
            ++order;
        }
    }
    // Reaching order 34 means all 34 orders played in turn; a lower value means the recorded rows
    // ran out first.
    EXPECT_EQ(order, 34) << "stopped at order " << order << " row " << row;
}

// The same times the timeline test derives from the file, measured here from playback; a measured
// start can be late by at most one 64-frame chunk, 1.45 ms, inside the 3 ms bound on the 80 ms
// rows.
TEST_F(MusicPlayback, OrderStartsAndSongEndFallWhereTheSpansExpect) {
    EXPECT_NEAR(start(5, 0), 28.5, kTolerance);
    EXPECT_NEAR(start(33, 63), 181.7, kTolerance);
    EXPECT_NEAR(*sDuration, 183.3, kTolerance);
    // The two rows around the switch from the logo part to the intro part last 80 ms each.
    EXPECT_NEAR(start(5, 0) - start(4, 15), 0.08, 0.003);
    EXPECT_NEAR(start(5, 1) - start(5, 0), 0.08, 0.003);
}

TEST_F(MusicPlayback, LevelsStayInsideTheirLimits) {
    const std::vector<float>& a = *sAudio;
    const size_t songFrames = static_cast<size_t>(*sDuration * kRate);
    // The render may fall a little short of the reported duration; up to a tenth of a second is
    // allowed.
    ASSERT_GE(a.size() / 2, songFrames - kRate / 10);
    double peak = 0.0, mainSum = 0.0;
    size_t mainCount = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(a[i])));
        // a holds two samples per frame, so i / 2 is the frame; orders 5 and later form the main
        // part.
        if ((*sOrderOfFrame)[i / 2] >= 5) {
            mainSum += static_cast<double>(a[i]) * a[i];
            ++mainCount;
        }
    }
    // Peak uses amplitude, 20 log10, and RMS uses power, 10 log10 of the mean square; a peak of
    // 0.944 gives about -0.5 dBFS.
    const double peakDb = 20.0 * std::log10(peak),
                 mainRmsDb = 10.0 * std::log10(mainSum / static_cast<double>(mainCount));
    EXPECT_LE(peakDb, -0.5) << "peak " << peakDb << " dBFS";
    EXPECT_GE(mainRmsDb, -20.0) << "main part RMS " << mainRmsDb << " dBFS";
    EXPECT_LE(mainRmsDb, -10.0) << "main part RMS " << mainRmsDb << " dBFS";
    // No half second of the song, start to end, falls silent.
    const size_t window = kRate / 2;
    // Half-second windows step by a quarter second and stop at the shorter of the render and the
    // song, so no window reads past the audio.
    for (size_t s = 0; s + window <= std::min(a.size() / 2, songFrames); s += window / 2) {
        double sum = 0.0;
        for (size_t k = 2 * s; k < 2 * (s + window); ++k)
            sum += static_cast<double>(a[k]) * a[k];
        // The mean square runs over both channels' samples; 1e-30 keeps log10 finite for digital
        // silence, which then reads -300 dB and fails.
        const double db = 10.0 * std::log10(sum / (2.0 * window) + 1e-30);
        EXPECT_GT(db, -60.0) << "silence at " << static_cast<double>(s) / kRate << " s: " << db << " dBFS";
    }
}

// Runs the composer; returns its exit code and what it printed on standard error.
int runComposer(const std::string& score, const std::string& output, std::string& errors) {
    // Standard error goes to a file named after the output plus .err and is read back; standard
    // output is discarded.
    const std::string errFile = output + ".err";
    const std::string command =
        std::string("'") + COMPOSER_PATH + "' '" + score + "' '" + output + "' >/dev/null 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    errors.assign(std::istreambuf_iterator<char>(in), {});
    // A composer that does not exit normally, such as one killed by a signal, gives -1 instead of
    // an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh folder under /tmp, removed with everything in it when the test is done.
class CTempFolder {
public:
    CTempFolder() {
        char pattern[] = "/tmp/music_test_XXXXXX";
        // mkdtemp fills in the XXXXXX in place and creates the folder; on failure the path stays
        // empty and the destructor removes nothing.
        const char* dir = mkdtemp(pattern);
        mPath = dir ? dir : "";
    }
    ~CTempFolder() {
        if (!mPath.empty())
            std::filesystem::remove_all(mPath);
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

TEST(Composer, RegeneratesTheCommittedModuleByteForByte) {
    const CTempFolder temp;
    const std::string out = temp.path() + "/music.xm";
    std::string errors;
    ASSERT_EQ(runComposer(kScorePath, out, errors), 0) << errors;
    const std::vector<uint8_t> fresh = readFile(out), committed = readFile(kModulePath);
    // Sizes are compared first, so the byte loop below never reads past the shorter file.
    ASSERT_EQ(fresh.size(), committed.size());
    size_t firstDifference = 0;
    while (firstDifference < fresh.size() && fresh[firstDifference] == committed[firstDifference])
        ++firstDifference;
    // The first differing byte is reported so a stale module can be told from one broken
    // throughout.
    EXPECT_EQ(firstDifference, fresh.size())
        << "resources/music.xm is out of date from byte " << firstDifference << " on: run the compose_music target";
}

// Copies the score into `dir` and changes one file: `from` becomes `to`, or the file goes when
// `from` is empty.
void breakScore(const std::string& dir, const std::string& file, const std::string& from, const std::string& to) {
    // Copies the contents of the score folder into dir, so dir itself is a complete score for the
    // composer.
    std::filesystem::copy(kScorePath, dir, std::filesystem::copy_options::recursive);
    const std::string path = dir + "/" + file;
    if (from.empty()) {
        std::filesystem::remove(path);
        return;
    }
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find(from);
    // Text that is not found is reported as a failure and the file is left unchanged.
    if (at == std::string::npos)
        ADD_FAILURE() << "'" << from << "' is not in " << file;
    else
        text.replace(at, from.size(), to);
    std::ofstream(path) << text;
}

TEST(Composer, RefusesBrokenScoresNamingThePlace) {
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    };
    // Each case breaks one spot in a fresh copy of the score; the composer must exit with 1, print
    // the given text on standard error and write no module.
    const Case cases[] = {
        {"a note outside the key", "patterns/06-themeA.txt", "A4:2 D5:2", "A4:2 C#5:2", "06-themeA.txt:"},
        {"a note outside what a harmonic-minor line allows", "patterns/11-climaxB.txt", "E5:8v C#5:4", "E5:8v Eb5:4",
         "D#5 is not in D minor harmonic"},
        {"a held sound whose envelope starts from silence", "instruments.txt", "envelope 0:64 sustain=0",
         "envelope 0:0 1:64 sustain=1", "SubBass holds its notes, so its envelope must start above 0"},
        {"a note delay as long as its row", "patterns/10-climaxA.txt", "E5:2+2", "E5:2+4",
         "a delay of 4 ticks on row 60 never plays"},
        {"a held note left hanging through the next order", "patterns/09-riffB.txt", "G5:6v\\ ^:2", "G5:8v\\",
         "order 11 (pattern riffA): channel lead still holds a note"},
        {"an unknown instrument", "patterns/05-drop.txt", "Kick     hits", "Kik      hits", "no instrument named"},
        {"a misspelt synth parameter", "instruments.txt", "click=0.45", "clik=0.45", "unknown parameter 'clik'"},
        {"a legato mode that does not exist", "patterns/19-groove.txt", "vol=45 legato=2", "vol=45 legato=3",
         "legato is 0, 1 or 2"},
        {"a global volume above full", "patterns/00-dawn.txt", "global 57", "global 65", "global takes"},
        {"an order naming no pattern", "song.txt", "    build\n    return", "    bild\n    return", "'bild'"},
        {"a missing instruments file", "instruments.txt", "", "", "instruments.txt"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so one broken file never carries into the next case.
        const CTempFolder temp;
        const std::string& dir = temp.path();
        breakScore(dir, c.file, c.from, c.to);
        std::string errors;
        EXPECT_EQ(runComposer(dir, dir + "/out.xm", errors), 1) << c.what;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        // An ifstream that cannot open the file is not good, which is what shows that no module
        // was written.
        std::ifstream made(dir + "/out.xm");
        EXPECT_FALSE(made.good()) << c.what << ": wrote a module anyway";
    }
}

} // namespace
