// SPDX-License-Identifier: MIT
// The SDL sound back-end against a real audio device. SDL's disk driver
// writes everything the device plays to a file, so a test can listen to it
// after the device is closed. Every case runs in a fresh working directory
// whose sounds/ folder it fills itself.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/audio_state_guard.h"
#include "audio/cues.h"
#include "audio/reopen_pause.h"
#include "audio/sdl_sound.h"
#include "audio/sound_backend.h"
#include "audio/sound_files.h"
#include "build_paths.h"
#include "own_time.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCueSourceDir = fs::path(kSourceDir) / "sounds";

// The disk device runs this many times faster than real time.
constexpr const char* kDiskTimescale = "0.1";
// The back-end refuses cue files above this size.
constexpr std::uintmax_t kCueFileBound = 8 * 1024 * 1024;
constexpr int kCueRate = 44100;
// Longest wait for the device to play on; it needs a fraction of a second.
constexpr std::chrono::seconds kPlayTimeout{5};

// What can stand where the game looks for a cue file.
enum class Content {
    Cue,
    Nothing,
    Directory,
    Empty,
    Garbage,
    TruncatedHeader,
    OverLarge,
    TooLong,
    Fifo,
    RandomDevice
};

struct DeviceLayout {
    int channels = 0;
    int bufferFrames = 0;
};

// A thread's file under /proc fails its read (ESRCH) once the thread has
// ended, which an iterator over the stream would throw: copied through the
// stream's buffer, it reads as what came before.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A valid WAV of a minute's buzz, 8-bit at 8 kHz: under half a megabyte on
// disk, far more once decoded, and far too long for a cue.
std::string longBuzzWav() {
    constexpr std::uint32_t kRate = 8000;
    constexpr std::uint32_t kSamples = 60 * kRate;
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xffu);
        }
        return out;
    };
    std::string wav = "RIFF" + le(36 + kSamples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                      le(kRate, 4) + le(kRate, 4) + le(1, 2) + le(8, 2) + "data" + le(kSamples, 4);
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        wav += static_cast<char>((i / 20) % 2 == 0 ? 0x40 : 0xc0);
    }
    return wav;
}

std::string garbageBytes() {
    std::string bytes(4096, '\0');
    std::uint32_t state = 0x9e3779b9u;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Puts `content` at `at`; `cue` is the game's own file the copies are made of.
void place(Content content, const fs::path& at, const fs::path& cue) {
    std::error_code ec;
    fs::remove_all(at, ec);
    switch (content) {
        case Content::Cue:
            fs::copy_file(cue, at, ec);
            break;
        case Content::Nothing:
            break;
        case Content::Directory:
            fs::create_directory(at, ec);
            break;
        case Content::Empty:
            writeBytes(at, "");
            break;
        case Content::Garbage:
            writeBytes(at, garbageBytes());
            break;
        case Content::TruncatedHeader:
            writeBytes(at, readBytes(cue).substr(0, 20));
            break;
        case Content::TooLong:
            writeBytes(at, longBuzzWav());
            break;
        case Content::OverLarge:
            // A playable cue padded (sparsely) past the bound: only the size
            // stands between it and the speaker.
            fs::copy_file(cue, at, ec);
            fs::resize_file(at, kCueFileBound + 1, ec);
            break;
        case Content::Fifo:
            if (mkfifo(at.c_str(), 0600) != 0) {
                ec = std::error_code(errno, std::generic_category());
            }
            break;
        case Content::RandomDevice:
            fs::create_symlink("/dev/urandom", at, ec);
            break;
    }
    ASSERT_FALSE(ec) << at << ": " << ec.message();
}

// Opens the device and returns once it is open or has failed.
void openSoundDeviceAndWait() {
    startOpeningSoundDevice();
    while (!soundOpenerFinished()) {
        SDL_Delay(1);
    }
}

// The cue's samples as SDL decodes the file, which is already in the
// back-end's playback format.
std::vector<std::int16_t> cueSamples(const char* name) {
    const std::string path = (kCueSourceDir / name).string();
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        ADD_FAILURE() << path << ": " << SDL_GetError();
        return {};
    }
    EXPECT_EQ(spec.format, SDL_AUDIO_S16LE) << path;
    EXPECT_EQ(spec.channels, 1) << path;
    EXPECT_EQ(spec.freq, kCueRate) << path;
    std::vector<std::int16_t> samples(length / 2);
    SDL_memcpy(samples.data(), data, samples.size() * 2);
    SDL_free(data);
    return samples;
}

std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A close let SDL quit, or was kept past the game's shutdown wait by a busy
// machine: the sound thread's time on a run queue, runnable but not run, is
// the scheduler's, not the game's. A close that hangs in SDL waits on no run
// queue: most of the wait is its own, and it still fails.
bool closeLetsSdlQuitInItsOwnTime() {
    constexpr auto kShutdownWait = std::chrono::milliseconds(250);
    OwnTimeWatch watch = watchOwnTime(getpid(), {});
    if (closeSoundDeviceLetsSdlQuit()) {
        return true;
    }
    const OwnTime spent = lookAgain(watch);
    std::printf("close left after %lld us, %lld us of them its own\n",
                static_cast<long long>(spent.wall.count()), static_cast<long long>(spent.own.count()));
    return spent.own < kShutdownWait / 2;
}

std::ptrdiff_t countSounding(const std::vector<std::int16_t>& samples) {
    return std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
}

bool containsRun(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& cue) {
    return !cue.empty() &&
           std::search(heard.begin(), heard.end(), cue.begin(), cue.end()) != heard.end();
}

// The far end of a FIFO the disk device writes into, as a sound server is the
// far end of its socket: it reads everything into memory on a thread of its
// own, or stops reading (a frozen server), or goes away (a dead one).
class FifoListener {
   public:
    explicit FifoListener(const fs::path& fifo) {
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << fifo;
        reader_ = std::thread([this] {
            std::vector<char> chunk(1 << 16);
            while (!stopping_) {
                pollfd ready{fd_, POLLIN, 0};
                if (reading_ && poll(&ready, 1, 5) > 0) {
                    const ssize_t n = read(fd_, chunk.data(), chunk.size());
                    if (n > 0) {
                        const std::lock_guard<std::mutex> lock(mutex_);
                        heard_.append(chunk.data(), static_cast<std::size_t>(n));
                    }
                } else {
                    SDL_Delay(2);
                }
            }
        });
    }
    ~FifoListener() {
        stopping_ = true;
        reader_.join();
        close(fd_);
    }
    void setReading(bool reading) { reading_ = reading; }
    // True once the pipe holds all it can: the writer then waits in write().
    bool pipeFull() const {
        int queued = 0;
        return ioctl(fd_, FIONREAD, &queued) == 0 && queued >= fcntl(fd_, F_GETPIPE_SZ);
    }
    std::size_t bytes() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return heard_.size();
    }
    // The left channel of everything read from `from` bytes on.
    std::vector<std::int16_t> heardSince(std::size_t from, int channels) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::int16_t> samples;
        const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
        for (std::size_t i = from; i + frameBytes <= heard_.size(); i += frameBytes) {
            std::int16_t sample;
            SDL_memcpy(&sample, heard_.data() + i, 2);
            samples.push_back(SDL_Swap16LE(sample));
        }
        return samples;
    }

   private:
    int fd_ = -1;
    std::atomic<bool> reading_{true};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string heard_;
    std::thread reader_;
};

// What the game's frame loop does for SDL's events: drain them all, here
// until `done` holds; true when it did in time.
bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_Delay(5);
    }
    return true;
}

void pumpEventsFor(std::chrono::milliseconds time) {
    pumpEventsUntil([] { return false; }, time);
}

// True once a thread of this process sleeps in a write to a pipe: the disk
// device's, into a FIFO nobody reads, with its last buffer taken.
bool aThreadWaitsInAPipeWrite() {
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (readBytes(it->path() / "wchan").find("pipe_write") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool aThreadIsNamed(const std::string& name) {
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/task", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (readBytes(it->path() / "comm") == name + "\n") {
            return true;
        }
    }
    return false;
}

// The device's thread may finish the write that filled the pipe and take
// one more buffer; then it waits for good. A busy machine may keep it from
// getting there for a while: waited for where the kernel tells.
void letTheDeviceThreadBlock() {
    pumpEventsUntil(aThreadWaitsInAPipeWrite, std::chrono::milliseconds(2000));
    pumpEventsFor(std::chrono::milliseconds(100));
}

class SdlSoundTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        bounce_ = cueSamples("bounce.wav");
        hit_ = cueSamples("Hit_01.wav");
        // In the game the video holds SDL's events for the whole run; here
        // the suite does, so that the sound thread's starts and stops of
        // SDL's audio (which takes the events along) never start or stop
        // them under the test's own pumping, as they never do in the game.
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
    }

    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void SetUp() override {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "quarmel-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previousDir_ = fs::current_path(ec);
        fs::current_path(dir_, ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_directory("sounds", ec);
        output_ = dir_ / "device.raw";
        useDiskDevice(output_);
    }

    void TearDown() override {
        closeSoundDeviceLetsSdlQuit();
        std::error_code ec;
        fs::current_path(previousDir_, ec);
        fs::remove_all(dir_, ec);
    }

    static void useDiskDevice(const fs::path& output) {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "disk");
        SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, output.c_str());
        SDL_SetHint(SDL_HINT_AUDIO_DISK_TIMESCALE, kDiskTimescale);
    }

    static void placeBoth(Content content) {
        place(content, kBounceFile, kCueSourceDir / "bounce.wav");
        place(content, kHitFile, kCueSourceDir / "Hit_01.wav");
    }

    // Opens the device on the disk driver and notes how the device writes.
    void openDevice() {
        openSoundDeviceAndWait();
        ASSERT_TRUE(SDL_WasInit(SDL_INIT_AUDIO)) << "no device: " << SDL_GetError();
        SDL_AudioSpec spec;
        int frames = 0;
        ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &frames));
        // Same format and rate as the cues, so a cue reaches the file bit for bit.
        ASSERT_EQ(spec.format, SDL_AUDIO_S16LE);
        ASSERT_EQ(spec.freq, kCueRate);
        layout_ = {spec.channels, frames};
    }

    std::uintmax_t outputSize() const {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(output_, ec);
        return ec ? 0 : size;
    }

    // Lets the device play at least `frames` more frames. The file lags the
    // device by its write buffer and one device buffer, hence the slack.
    void playOn(std::size_t frames) {
        const std::size_t slack = 4 * static_cast<std::size_t>(layout_.bufferFrames);
        const std::uintmax_t target = outputSize() + (frames + slack) * layout_.channels * 2;
        const auto deadline = std::chrono::steady_clock::now() + kPlayTimeout;
        while (outputSize() < target && std::chrono::steady_clock::now() < deadline) {
            SDL_Delay(2);
        }
        ASSERT_GE(outputSize(), target) << "the device stopped playing";
    }

    // Closes the device and returns what the device played, first channel.
    std::vector<std::int16_t> heard() {
        closeSoundDeviceLetsSdlQuit();
        const std::string bytes = readBytes(output_);
        std::vector<std::int16_t> samples;
        const std::size_t frameBytes = static_cast<std::size_t>(layout_.channels) * 2;
        for (std::size_t i = 0; frameBytes > 0 && i + frameBytes <= bytes.size(); i += frameBytes) {
            std::int16_t s;
            SDL_memcpy(&s, bytes.data() + i, 2);
            samples.push_back(SDL_Swap16LE(s));
        }
        return samples;
    }

    static inline std::vector<std::int16_t> bounce_;
    static inline std::vector<std::int16_t> hit_;
    fs::path dir_;
    fs::path previousDir_;
    fs::path output_;
    DeviceLayout layout_;
};

// Present means a file whose layout checks out as a WAV; what it sounds like
// is the decoder's business.
TEST_F(SdlSoundTest, PresenceNeedsAFileWithAWavsLayout) {
    struct Case {
        const char* name;
        Content content;
        bool present;
    };
    const Case cases[] = {
        {"the cue file", Content::Cue, true},
        {"a valid WAV too long to play", Content::TooLong, true},
        {"nothing", Content::Nothing, false},
        {"a directory of that name", Content::Directory, false},
        {"an empty file", Content::Empty, false},
        {"garbage bytes", Content::Garbage, false},
        {"a truncated header", Content::TruncatedHeader, false},
        {"an over-large file", Content::OverLarge, false},
        {"a FIFO nobody writes", Content::Fifo, false},
        {"a symlink to /dev/urandom", Content::RandomDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(placeBoth(c.content));
        EXPECT_EQ(soundFilePresent(kBounceFile), c.present);
        EXPECT_EQ(soundFilePresent(kHitFile), c.present);
        const FoundCue found = findCue(kBounceFile);
        EXPECT_EQ(found.path.empty(), !c.present) << found.path;
        if (c.present) {
            EXPECT_EQ(found.path, kBounceFile);
            EXPECT_EQ(std::string(found.bytes.begin(), found.bytes.end()), readBytes(kBounceFile));
        }
    }
    std::error_code ec;
    fs::remove_all("sounds", ec);
    EXPECT_FALSE(soundFilePresent(kBounceFile)) << "no sounds folder at all";
}

TEST_F(SdlSoundTest, FilesThatCannotPlayGiveSilence) {
    struct Case {
        const char* name;
        Content content;
    };
    const Case cases[] = {
        {"missing", Content::Nothing},
        {"a directory", Content::Directory},
        {"empty", Content::Empty},
        {"garbage bytes", Content::Garbage},
        {"a truncated header", Content::TruncatedHeader},
        {"a playable cue over the size bound", Content::OverLarge},
        {"a small file that plays for a minute", Content::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(c.content);
        ASSERT_NO_FATAL_FAILURE(openDevice());
        playCue(kBounceFile);
        playCue(kHitFile);
        ASSERT_NO_FATAL_FAILURE(playOn(hit_.size()));
        stopSounds();
        playCue(kHitFile);
        playCue(kBounceFile);
        ASSERT_NO_FATAL_FAILURE(playOn(bounce_.size()));
        const std::vector<std::int16_t> samples = heard();
        EXPECT_GE(samples.size(), hit_.size() + bounce_.size()) << "the device hardly ran";
        EXPECT_EQ(countSounding(samples), 0);
    }
}

TEST_F(SdlSoundTest, APlayingCueIsCutOff) {
    enum class Cut { Bounce, UnplayableBounce, Stop };
    struct Case {
        const char* name;
        Cut cut;
    };
    const Case cases[] = {
        {"by a bounce", Cut::Bounce},
        {"by a bounce that cannot play", Cut::UnplayableBounce},
        {"by a stop", Cut::Stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(Content::Cue);
        if (c.cut == Cut::UnplayableBounce) {
            place(Content::Nothing, kBounceFile, kCueSourceDir / "bounce.wav");
        }
        ASSERT_NO_FATAL_FAILURE(openDevice());
        playCue(kHitFile);
        if (c.cut == Cut::Stop) {
            stopSounds();
        } else {
            playCue(kBounceFile);
        }
        ASSERT_NO_FATAL_FAILURE(playOn(hit_.size()));
        const std::vector<std::int16_t> samples = heard();
        const bool bounceHeard = c.cut == Cut::Bounce;
        EXPECT_EQ(containsRun(samples, bounce_), bounceHeard);
        // The device may have taken the hit's first buffer before the cut.
        const std::ptrdiff_t bounceSounding = bounceHeard ? countSounding(bounce_) : 0;
        EXPECT_LE(countSounding(samples), bounceSounding + layout_.bufferFrames);
    }
}

TEST_F(SdlSoundTest, EachCueIsDecodedOnceWhenTheDeviceOpens) {
    struct Case {
        const char* name;
        CueName cue;
        Content after;  // what replaces the file once the device is open
        const std::vector<std::int16_t>* original;
    };
    const Case cases[] = {
        {"bounce deleted", kBounceFile, Content::Nothing, &bounce_},
        {"bounce overwritten with garbage", kBounceFile, Content::Garbage, &bounce_},
        {"hit emptied", kHitFile, Content::Empty, &hit_},
        {"hit replaced by a directory", kHitFile, Content::Directory, &hit_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(Content::Cue);
        ASSERT_NO_FATAL_FAILURE(openDevice());
        place(c.after, c.cue, kCueSourceDir / "bounce.wav");
        playCue(c.cue);
        ASSERT_NO_FATAL_FAILURE(playOn(c.original->size()));
        EXPECT_TRUE(containsRun(heard(), *c.original));
    }
    // Overwritten with the other cue: a fresh read would play the hit.
    placeBoth(Content::Cue);
    ASSERT_NO_FATAL_FAILURE(openDevice());
    place(Content::Cue, kBounceFile, kCueSourceDir / "Hit_01.wav");
    playCue(kBounceFile);
    ASSERT_NO_FATAL_FAILURE(playOn(hit_.size()));
    const std::vector<std::int16_t> samples = heard();
    EXPECT_TRUE(containsRun(samples, bounce_));
    EXPECT_FALSE(containsRun(samples, hit_));
}

TEST_F(SdlSoundTest, StartingACueReturnsAtOnce) {
    placeBoth(Content::Cue);
    ASSERT_NO_FATAL_FAILURE(openDevice());
    constexpr int kStarts = 1000;
    // A start is a queue copy, a fraction of a microsecond. Reading and
    // decoding the file each time costs some 15 us of this thread's time,
    // which the tighter bound catches; the other, of the wall time less the
    // time the machine kept this process waiting to run, catches a start
    // that blocks (on a lock, a file, the device).
    constexpr auto kOwnBound = std::chrono::milliseconds(50);
    constexpr auto kCpuBound = std::chrono::milliseconds(5);
    OwnTimeWatch watch = watchOwnTime(getpid(), {});
    const auto cpuStart = threadCpuTime();
    for (int i = 0; i < kStarts; ++i) {
        playCue(i % 2 == 0 ? kBounceFile : kHitFile);
    }
    const auto cpu = threadCpuTime() - cpuStart;
    const OwnTime spent = lookAgain(watch);
    EXPECT_LT(spent.own, kOwnBound)
        << std::chrono::duration<double, std::micro>(spent.own).count() / kStarts
        << " us per start of its own, " << spent.wall.count() << " us in all";
    EXPECT_LT(cpu, kCpuBound) << std::chrono::duration<double, std::micro>(cpu).count() / kStarts
                              << " us of CPU per start";
}

TEST_F(SdlSoundTest, WithoutADeviceTheGameStaysSilent) {
    struct Case {
        const char* name;
        const char* driver;
        fs::path output;
    };
    const Case cases[] = {
        {"no such audio driver", "no-such-driver", output_},
        {"device output cannot be opened", "disk", dir_ / "missing" / "device.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(Content::Cue);
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, c.driver);
        SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, c.output.c_str());
        openSoundDeviceAndWait();
        // Nothing is left half open, and the cues do not try again.
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
        playCue(kBounceFile);
        playCue(kHitFile);
        stopSounds();
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
        EXPECT_FALSE(fs::exists(c.output)) << "something reached a device";
        closeSoundDeviceLetsSdlQuit();

        // The next open finds a working device and plays as usual.
        useDiskDevice(output_);
        ASSERT_NO_FATAL_FAILURE(openDevice());
        playCue(kBounceFile);
        ASSERT_NO_FATAL_FAILURE(playOn(bounce_.size()));
        EXPECT_TRUE(containsRun(heard(), bounce_));
        std::error_code ec;
        fs::remove(output_, ec);
    }
}

TEST_F(SdlSoundTest, AfterCloseEveryCueIsSilent) {
    placeBoth(Content::Cue);
    ASSERT_NO_FATAL_FAILURE(openDevice());
    playCue(kHitFile);
    closeSoundDeviceLetsSdlQuit();
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "the device was kept";
    const std::uintmax_t closedSize = outputSize();
    playCue(kBounceFile);
    playCue(kHitFile);
    stopSounds();
    SDL_Delay(50);
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "a cue opened a device";
    EXPECT_EQ(outputSize(), closedSize);
}

TEST_F(SdlSoundTest, SpecialFilesAndASwapDuringStartUpNeverHoldTheOpenerUp) {
    // A FIFO with no writer blocks a plain open for ever, and /dev/zero never
    // ends; the opener must finish at once and give silence for both.
    constexpr auto kOpenBound = std::chrono::milliseconds(500);
    struct Case {
        const char* name;
        void (*make)(const fs::path& at);
    };
    const Case cases[] = {
        {"a FIFO nobody writes", [](const fs::path& at) { mkfifo(at.c_str(), 0600); }},
        {"a symlink to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(Content::Nothing);
        c.make(kBounceFile);
        c.make(kHitFile);
        EXPECT_FALSE(soundFilePresent(kBounceFile)) << "no cue can be read from it";
        OwnTimeWatch watch = watchOwnTime(getpid(), {});
        ASSERT_NO_FATAL_FAILURE(openDevice());
        EXPECT_LT(lookAgain(watch).own, kOpenBound);
        playCue(kBounceFile);
        playCue(kHitFile);
        ASSERT_NO_FATAL_FAILURE(playOn(hit_.size()));
        EXPECT_EQ(countSounding(heard()), 0);
    }

    // The cue swapped between a regular file and a FIFO while the device
    // opens: whichever the one open meets, the opener finishes. One that
    // waits on the FIFO never does; a busy machine only keeps it waiting to
    // run, so its bound is generous.
    constexpr auto kOpenerBound = std::chrono::seconds(5);
    placeBoth(Content::Cue);
    fs::copy_file(kBounceFile, "sounds/regular.wav");
    mkfifo("sounds/fifo.wav", 0600);
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        std::error_code ec;
        for (int i = 0; swapping; ++i) {
            fs::create_hard_link(i % 2 == 0 ? "sounds/fifo.wav" : "sounds/regular.wav",
                                 "sounds/next.wav", ec);
            fs::rename("sounds/next.wav", kBounceFile, ec);
            // Not a whole core: the opener has to run to meet the swaps.
            std::this_thread::yield();
        }
    });
    for (int start = 0; start < 30; ++start) {
        startOpeningSoundDevice();
        const auto deadline = std::chrono::steady_clock::now() + kOpenerBound;
        while (!soundOpenerFinished() && std::chrono::steady_clock::now() < deadline) {
            SDL_Delay(1);
        }
        EXPECT_TRUE(soundOpenerFinished()) << "start " << start << ": the opener hung";
        EXPECT_TRUE(closeLetsSdlQuitInItsOwnTime()) << "start " << start;
    }
    swapping = false;
    swapper.join();
}

TEST_F(SdlSoundTest, ACloseThatHangsIsLeftWithinTheShutdownBound) {
    // Shutdown waits a quarter of a second; a second leaves a busy machine
    // its room and still tells a bounded wait from an endless one.
    constexpr auto kCloseBound = std::chrono::seconds(1);
    placeBoth(Content::Cue);
    const fs::path fifo = dir_ / "device.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoListener listener(fifo);
    SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, fifo.c_str());
    ASSERT_NO_FATAL_FAILURE(openDevice());
    // The far end stops reading, as a frozen server does: the device's
    // thread is left in write(), and closing the device waits for it.
    listener.setReading(false);
    ASSERT_TRUE(pumpEventsUntil([&] { return listener.pipeFull(); }, kPlayTimeout));
    letTheDeviceThreadBlock();
    playCue(kHitFile);
    std::atomic<bool> returned{false};
    bool letsSdlQuit = true;
    std::thread closer([&] {
        letsSdlQuit = closeSoundDeviceLetsSdlQuit();
        returned = true;
    });
    const bool inTime = pumpEventsUntil([&] { return returned.load(); }, kCloseBound);
    // Reading again lets the device go, whatever the close did.
    listener.setReading(true);
    closer.join();
    EXPECT_TRUE(inTime) << "the close waited for the device";
    EXPECT_FALSE(letsSdlQuit) << "SDL may not be shut down under a device that is still closing";
    // The close goes on by itself and ends once the device's thread is free:
    // the sound thread's end tells, where asking SDL would read its counts
    // while that thread still changes them.
    EXPECT_TRUE(pumpEventsUntil([] { return !aThreadIsNamed("quarmel-sound"); }, kPlayTimeout));
}

TEST_F(SdlSoundTest, ALostDeviceIsOpenedAgainAndTheNextCueHeard) {
    // The sound thread tries again a second after a loss; a little less
    // here, for the clocks' granularity.
    constexpr auto kModestPace = std::chrono::milliseconds(900);
    enum class Loss { FarEndGone, FarEndStalled };
    struct Case {
        const char* name;
        Loss loss;
    };
    const Case cases[] = {
        {"the far end goes away, and SDL reports the device removed", Loss::FarEndGone},
        {"the far end stops taking sound, and a cue finds it out", Loss::FarEndStalled},
    };
    // A write into a FIFO without a reader must fail, not end the test.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeBoth(Content::Cue);
        const fs::path fifo = dir_ / ("device-" + std::to_string(n++) + ".fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, fifo.c_str());
        auto listener = std::make_unique<FifoListener>(fifo);
        ASSERT_NO_FATAL_FAILURE(openDevice());
        ASSERT_EQ(soundDevicesOpened(), 1);
        std::chrono::steady_clock::time_point lost;
        if (c.loss == Loss::FarEndGone) {
            listener.reset();
            bool removed = false;
            const auto deadline = std::chrono::steady_clock::now() + kPlayTimeout;
            while (!removed && std::chrono::steady_clock::now() < deadline) {
                SDL_Event event;
                while (SDL_PollEvent(&event)) {
                    removed = removed || event.type == SDL_EVENT_AUDIO_DEVICE_REMOVED;
                }
                SDL_Delay(2);
            }
            ASSERT_TRUE(removed) << "SDL never told of the lost device";
            lost = std::chrono::steady_clock::now();
            listener = std::make_unique<FifoListener>(fifo);  // back again
        } else {
            listener->setReading(false);
            ASSERT_TRUE(pumpEventsUntil([&] { return listener->pipeFull(); }, kPlayTimeout));
            letTheDeviceThreadBlock();
            playCue(kBounceFile);
            // Longer than a working device leaves a cue queued whole.
            pumpEventsFor(std::chrono::milliseconds(1200));
            EXPECT_EQ(soundDevicesOpened(), 1) << "a stalled device is no reason by itself";
            lost = std::chrono::steady_clock::now();
            playCue(kHitFile);  // the bounce is still queued whole
            listener->setReading(true);
        }
        ASSERT_TRUE(pumpEventsUntil([] { return soundDevicesOpened() >= 2; }, kPlayTimeout))
            << "no new device";
        EXPECT_GE(std::chrono::steady_clock::now() - lost, kModestPace) << "tried again at once";
        const std::size_t mark = listener->bytes();
        playCue(kBounceFile);
        const std::size_t wanted =
            mark + (bounce_.size() + 4 * static_cast<std::size_t>(layout_.bufferFrames)) *
                       static_cast<std::size_t>(layout_.channels) * 2;
        ASSERT_TRUE(pumpEventsUntil([&] { return listener->bytes() >= wanted; }, kPlayTimeout));
        EXPECT_TRUE(containsRun(listener->heardSince(mark, layout_.channels), bounce_))
            << "the cue after the new device opened was not heard";
        EXPECT_EQ(soundDevicesOpened(), 2) << "opened once again, not over and over";
        EXPECT_TRUE(closeLetsSdlQuitInItsOwnTime());
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

// A server gone for good is asked after 1, 2, 4, 8 and 16 s, then every
// half minute for as long as it stays away; the real thread follows this
// against a dead server in tests/pulse.
TEST(ReopenPauses, DoubleFromASecondToHalfAMinuteAndStayThere) {
    const std::uint32_t expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    std::uint32_t pauseMs = kFirstReopenPauseMs;
    for (const std::uint32_t wanted : expected) {
        EXPECT_EQ(pauseMs, wanted);
        pauseMs = nextReopenPauseMs(pauseMs);
    }
    // A day of tries, and more.
    for (int tries = 0; tries < 10000; ++tries) {
        pauseMs = nextReopenPauseMs(pauseMs);
    }
    EXPECT_EQ(pauseMs, 30000u);
}

// A dock unplugged, or a server restart that drops many outputs: SDL tells
// each as a removed device, more within one look of the sound thread than
// the game keeps. None may be written past what it keeps (the sanitizer
// build reports any), and so many are taken for the loss of ours; a few
// that SDL no longer knows are not.
TEST_F(SdlSoundTest, ManyDevicesRemovedAtOnceNeverOverrunWhatIsKept) {
    const struct {
        int removals;
        int devicesOpened;
    } cases[] = {{16, 1}, {40, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.removals) + " removals");
        placeBoth(Content::Cue);
        ASSERT_NO_FATAL_FAILURE(openDevice());
        ASSERT_EQ(soundDevicesOpened(), 1);
        for (int i = 0; i < c.removals; ++i) {
            SDL_Event removed{};
            removed.type = SDL_EVENT_AUDIO_DEVICE_REMOVED;
            removed.adevice.which = 0x7f000000u + static_cast<Uint32>(i);
            removed.adevice.recording = false;
            ASSERT_TRUE(SDL_PushEvent(&removed)) << SDL_GetError();
        }
        // A loss is tried again after a second: twice that without one is
        // none.
        const bool lost = c.devicesOpened > 1;
        pumpEventsUntil([] { return soundDevicesOpened() > 1; },
                        lost ? std::chrono::milliseconds(kPlayTimeout) : std::chrono::milliseconds(2000));
        EXPECT_EQ(soundDevicesOpened(), c.devicesOpened);
        EXPECT_TRUE(closeLetsSdlQuitInItsOwnTime());
    }
}

// The sound thread starts and stops SDL's audio while the game's thread
// pumps SDL's events, which read the audio state. SDL 3.2.10 reads it there
// unguarded: within a few thousand starts beside a busy pump it corrupts the
// heap ("unaligned tcache chunk", "unaligned fastbin chunk") or leaves one
// side waiting for ever on a lock that was torn down under it. Ours must do
// neither, and the pump must still see the devices' events.
// How one side starts and stops SDL's audio, and how the other drains its
// events: SDL's own calls, or the game's through its guard.
struct AudioBesidePump {
    bool (*start)();
    void (*stop)();
    // Drains the pending events, pumping where it may; true if it pumped.
    bool (*drain)(bool& added);
};

bool sdlStart() {
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

void sdlStop() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool sdlDrain(bool& added) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        added = added || event.type == SDL_EVENT_AUDIO_DEVICE_ADDED;
    }
    return true;
}

// As the frame loop's events phase does it.
bool guardedDrain(bool& added) {
    SDL_Event event;
    const EventPumpTurn turn = takeEventPumpTurn();
    while (pollEventInTurn(turn, event)) {
        added = added || event.type == SDL_EVENT_AUDIO_DEVICE_ADDED;
    }
    endEventPumpTurn(turn);
    return turn.mayPump;
}

void startAndStopBesideAPump(const AudioBesidePump& sides) {
    constexpr int kStarts = 5000;
    // On two busy cores the starts may leave the pump no turn for a while:
    // more of them then, until it has had one.
    constexpr int kMostStarts = 50000;
    // Some 20 ms here; a hang never ends, and a busy machine is far inside.
    constexpr auto kBound = std::chrono::seconds(30);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
    std::atomic<int> started{0};
    std::atomic<int> failed{0};
    std::atomic<bool> finished{false};
    // A hang would keep the test from ever reporting it.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!finished && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!finished) {
            std::fprintf(stderr, "hung after %d starts of SDL's audio\n", started.load());
            std::_Exit(1);
        }
    });
    std::atomic<long> pumps{0};
    std::atomic<bool> startsDone{false};
    std::thread starter([&] {
        for (int i = 0; i < kStarts || (pumps == 0 && i < kMostStarts); ++i) {
            if (!sides.start()) {
                ++failed;
            }
            sides.stop();
            ++started;
        }
        startsDone = true;
    });
    long drains = 0;
    bool ignored = false;
    while (!startsDone) {
        pumps += sides.drain(ignored) ? 1 : 0;
        ++drains;
    }
    starter.join();
    finished = true;
    watchdog.join();
    std::printf("%d starts beside %ld pumps of %ld drains\n", started.load(), pumps.load(), drains);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(pumps.load(), 0) << "the pump never ran beside the starts";
    // Audio that stays up: its device's arrival still reaches the pump.
    ASSERT_TRUE(sides.start());
    bool added = false;
    EXPECT_TRUE(pumpEventsUntil(
        [&] {
            sides.drain(added);
            return added;
        },
        std::chrono::milliseconds(5000)))
        << "the pump never took the audio's events";
    sides.stop();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(SdlAudioBesideTheEventPump, StartsAndStopsOnAnotherThreadLeaveThePumpWhole) {
    startAndStopBesideAPump({sdlStart, sdlStop, sdlDrain});
}

// The same through the game's own guard, which holds on any SDL 3.2: the
// case that a distribution's SDL3 runs too.
TEST(SdlAudioBesideTheGuardedPump, StartsAndStopsOnAnotherThreadLeaveThePumpWhole) {
    const bool was = guardEventPumpAgainstAudioStarts(true);
    startAndStopBesideAPump({startSdlAudio, stopSdlAudio, guardedDrain});
    guardEventPumpAgainstAudioStarts(was);
}

}  // namespace
