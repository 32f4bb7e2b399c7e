// SPDX-License-Identifier: MIT
#include "sound_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The sink runs at the cues' own rate, so that nothing is resampled on the
// way and the recording can be held against the files sample for sample.
constexpr int kSinkRate = 44100;

const char* const kPipeWireConfig = R"(context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
    { factory = adapter
      args = {
          factory.name     = support.null-audio-sink
          node.name        = cap
          node.description = "Capture"
          media.class      = Audio/Sink
          audio.position   = [ FL FR ]
          audio.rate       = 44100
          object.linger    = true
      }
    }
]
)";

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Each process gets a folder of its own for its stderr.
ChildProcess startIn(SoundServer& server, const std::string& name,
                     const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const std::string workDir = server.dir + "/" + name;
    std::filesystem::create_directories(workDir);
    ChildProcess process = startProgram(argv, workDir, env);
    server.processes.push_back(process);
    server.names.push_back(name);
    return process;
}

std::string logsOf(const SoundServer& server) {
    std::string logs;
    for (const ChildProcess& process : server.processes) {
        logs += process.stderrPath + ":\n" + readFile(process.stderrPath) + "\n";
    }
    return logs;
}

}  // namespace

struct MachineLog {
    std::mutex mutex;
    std::string path;
    OwnTimeWatch sound;
    OwnTimeWatch player;
    // Frames recorded, and samples' time kept waiting, at each look.
    std::vector<std::pair<std::size_t, std::size_t>> looks;
    std::jthread looker;
};

namespace {

std::size_t keptWaiting(OwnTimeWatch& watch) {
    const OwnTime sofar = lookAgain(watch);
    return static_cast<std::size_t>((sofar.wall - sofar.own).count()) * kSinkRate / 1'000'000;
}

void startMachineLog(Recording& recording, const std::vector<pid_t>& soundPids) {
    auto log = std::make_shared<MachineLog>();
    log->path = recording.path;
    log->sound = watchOwnTime(-1, soundPids);
    MachineLog* raw = log.get();
    log->looker = std::jthread([raw](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::error_code error;
            const auto size = std::filesystem::file_size(raw->path, error);
            {
                const std::lock_guard<std::mutex> lock(raw->mutex);
                const std::size_t waited =
                    keptWaiting(raw->sound) +
                    (raw->player.processes.empty() ? 0 : keptWaiting(raw->player));
                raw->looks.emplace_back(error ? 0 : static_cast<std::size_t>(size / 4), waited);
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    recording.machine = std::move(log);
}

}  // namespace

void watchPlayer(Recording& recording, pid_t player) {
    if (recording.machine) {
        const std::lock_guard<std::mutex> lock(recording.machine->mutex);
        recording.machine->player = watchOwnTime(player, {});
    }
}

std::size_t waitedBetween(const Recording& recording, std::size_t from, std::size_t to) {
    if (!recording.machine) {
        return 0;
    }
    const std::lock_guard<std::mutex> lock(recording.machine->mutex);
    // Only what the looks saw inside the stretch: a skip with no silence
    // around it is no machine's.
    std::size_t first = SIZE_MAX;
    std::size_t last = 0;
    for (const auto& [recorded, waited] : recording.machine->looks) {
        if (recorded >= from && recorded <= to) {
            first = std::min(first, waited);
            last = waited;
        }
    }
    return first != SIZE_MAX && last > first ? last - first : 0;
}

std::size_t ownTimeEnd(const Recording& recording, std::size_t from, std::size_t frames) {
    if (!recording.machine) {
        return from + frames;
    }
    // The stretches of the recording the machine kept something waiting
    // over, each as long as the wait a look saw and ending at that look.
    // Only waits longer than the stretch since the look before count: a busy
    // machine's many short ones hold a cue back by less than that, while one
    // that no look could see go by held everything back for all its length.
    std::vector<std::pair<std::size_t, std::size_t>> waits;
    {
        const std::lock_guard<std::mutex> lock(recording.machine->mutex);
        const auto& looks = recording.machine->looks;
        for (std::size_t i = 1; i < looks.size(); ++i) {
            const auto [recorded, sofar] = looks[i];
            const auto [recordedBefore, sofarBefore] = looks[i - 1];
            const std::size_t grown = sofar > sofarBefore ? sofar - sofarBefore : 0;
            const std::size_t between = recorded > recordedBefore ? recorded - recordedBefore : 0;
            if (grown > between && recorded > from) {
                waits.emplace_back(std::max(from, recorded > grown ? recorded - grown : 0),
                                   recorded);
            }
        }
    }
    std::sort(waits.begin(), waits.end());
    // Where `frames` of the recording have gone by outside them; waits that
    // overlap count once.
    std::size_t at = from;
    std::size_t left = frames;
    for (const auto& [start, end] : waits) {
        if (start > at) {
            if (start - at >= left) {
                break;
            }
            left -= start - at;
        }
        at = std::max(at, end);
    }
    return at + left;
}

SoundServer startSoundServer(ServerKind kind, const std::string& dir) {
    SoundServer server;
    server.kind = kind;
    server.dir = dir;
    const std::string runtime = dir + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(dir + "/home");
    chmod(runtime.c_str(), 0700);
    // Nothing of the machine's own: no display, no session bus, no server
    // named by the caller's environment.
    server.clientEnv = {"XDG_RUNTIME_DIR=" + runtime,
                        "HOME=" + dir + "/home",
                        "XDG_CONFIG_HOME=" + dir + "/config",
                        "PULSE_SERVER=unix:" + runtime + "/pulse/native",
                        "PIPEWIRE_RUNTIME_DIR=" + runtime,
                        "PIPEWIRE_REMOTE=",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/bus"};
    std::vector<std::string> env = server.clientEnv;
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "PULSE_SERVER="});

    if (kind == ServerKind::pulseaudio) {
        startIn(server, "pulseaudio",
                {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                 "--load=module-null-sink sink_name=cap rate=" + std::to_string(kSinkRate),
                 "--load=module-native-protocol-unix"},
                env);
    } else {
        std::filesystem::create_directories(dir + "/config/pipewire/pipewire.conf.d");
        std::ofstream(dir + "/config/pipewire/pipewire.conf.d/cap.conf") << kPipeWireConfig;
        // The session manager wants a session bus; a private one.
        startIn(server, "dbus",
                {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--address=unix:path=" + dir + "/bus"},
                env);
        waitUntil([&] { return std::filesystem::exists(dir + "/bus"); }, 5s);
        startIn(server, "pipewire", {"pipewire"}, env);
        waitUntil([&] { return std::filesystem::exists(runtime + "/pipewire-0"); }, 5s);
        startIn(server, "wireplumber", {"wireplumber"}, env);
        startIn(server, "pipewire-pulse", {"pipewire-pulse"}, env);
    }
    // Ready once a client sees the null sink as its default: under PipeWire
    // that needs the session manager too.
    const bool ready = waitUntil(
        [&] {
            return runClientCommand(server, "pactl info 2>/dev/null").find("Default Sink: cap\n") !=
                   std::string::npos;
        },
        10s);
    if (!ready) {
        ADD_FAILURE() << "the sound server did not come up; its logs:\n" << logsOf(server);
        stopSoundServer(server);
    }
    return server;
}

void stopSoundServer(SoundServer& server) {
    for (auto process = server.processes.rbegin(); process != server.processes.rend(); ++process) {
        stopChild(*process, 3s);
    }
    server.processes.clear();
    server.names.clear();
}

void killSoundServer(SoundServer& server) {
    for (ChildProcess& process : server.processes) {
        killChild(process);
    }
    server.processes.clear();
    server.names.clear();
    // Killed servers leave their sockets behind: a restart that found them
    // would start the next process before its server listens.
    std::error_code error;
    for (const char* socket : {"/bus", "/run/pipewire-0", "/run/pipewire-0.lock"}) {
        std::filesystem::remove(server.dir + socket, error);
    }
}

void freezeSoundServer(const SoundServer& server, bool frozen) {
    for (std::size_t i = 0; i < server.processes.size(); ++i) {
        if (server.names[i] != "dbus" && server.processes[i].pid > 0) {
            kill(server.processes[i].pid, frozen ? SIGSTOP : SIGCONT);
        }
    }
}

void freezeSessionManager(const SoundServer& server, bool frozen) {
    for (std::size_t i = 0; i < server.processes.size(); ++i) {
        if (server.names[i] == "wireplumber" && server.processes[i].pid > 0) {
            kill(server.processes[i].pid, frozen ? SIGSTOP : SIGCONT);
        }
    }
}

std::string runClientCommand(const SoundServer& server, const std::string& command) {
    std::string line = "env";
    for (const std::string& setting : server.clientEnv) {
        line += " " + shellQuoted(setting);
    }
    return runCommand(line + " sh -c " + shellQuoted(command));
}

Recording startRecording(const SoundServer& server, const std::string& path) {
    Recording recording;
    recording.path = path;
    const std::string workDir = path + ".d";
    std::filesystem::create_directories(workDir);
    // parec writes raw samples only to its standard output.
    recording.recorder = startProgram(
        {"sh", "-c",
         "exec parec -d cap.monitor --raw --format=s16le --rate=" + std::to_string(kSinkRate) +
             " --channels=2 --latency-msec=50 > " + shellQuoted(path)},
        workDir, server.clientEnv);
    std::vector<pid_t> soundPids{recording.recorder.pid};
    for (const ChildProcess& process : server.processes) {
        soundPids.push_back(process.pid);
    }
    startMachineLog(recording, soundPids);
    // On a busy machine the recorder may take a second or two to get going;
    // until then nothing heard would be kept.
    if (!waitUntil(
            [&] {
                recording.firstFrames = recordedFrames(recording);
                recording.firstSeen = std::chrono::steady_clock::now();
                return recording.firstFrames > 0;
            },
            10s)) {
        ADD_FAILURE() << "the recorder wrote nothing; its stderr: "
                      << readFile(recording.recorder.stderrPath);
    }
    return recording;
}

std::size_t recordedFrames(const Recording& recording) {
    std::error_code error;
    const auto size = std::filesystem::file_size(recording.path, error);
    return error ? 0 : static_cast<std::size_t>(size / 4);
}

std::size_t framePlayingNow(const Recording& recording) {
    const auto played = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - recording.firstSeen);
    return recording.firstFrames +
           static_cast<std::size_t>(played.count()) * kSinkRate / 1'000'000;
}

namespace {

// What the recorder holds back in its steady run (its own latency and the
// server's period: up to some 75 ms here), with room to spare.
constexpr std::size_t kRecorderLatencyFrames = kSinkRate / 5;
// A recorder kept from running for seconds still catches up; one that never
// does has lost sound, which the case then finds.
constexpr auto kCatchUpTimeout = 15s;

// Waits until the recording holds what the sink played up to now, but for
// the recorder's latency.
void catchUp(const Recording& recording) {
    if (recording.firstFrames == 0) {
        return;
    }
    const std::size_t due = framePlayingNow(recording);
    const std::size_t least = due > kRecorderLatencyFrames ? due - kRecorderLatencyFrames : 0;
    const std::size_t had = recordedFrames(recording);
    if (had >= least) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool caughtUp =
        waitUntil([&] { return recordedFrames(recording) >= least; }, kCatchUpTimeout);
    std::printf("the recording was %zu ms behind; %s after %lld ms\n",
                (due - had) * 1000 / kSinkRate, caughtUp ? "caught up" : "still behind",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
}

}  // namespace

std::size_t recordedUpToNow(const Recording& recording) {
    catchUp(recording);
    return recordedFrames(recording);
}

void waitForQuiet(const Recording& recording, std::chrono::milliseconds quiet) {
    catchUp(recording);
    const std::size_t frames = static_cast<std::size_t>(quiet.count()) * 44100 / 1000;
    waitUntil(
        [&] {
            const std::vector<std::int16_t> sofar = recordedSoFar(recording);
            const auto lastSound =
                std::find_if(sofar.rbegin(), sofar.rend(), [](std::int16_t s) { return s != 0; });
            const std::size_t silence = static_cast<std::size_t>(lastSound - sofar.rbegin());
            return sofar.size() >= frames &&
                   silence >=
                       frames + waitedBetween(recording, sofar.size() - silence, sofar.size());
        },
        3s);
}

namespace {

// PipeWire's PulseAudio server, on a busy machine, now and then records a
// few hundred frames of one channel as silence while the other holds the
// sound, or, more rarely, a period of each channel from another moment; the
// game never plays its mono cues so, and a cue is 3969 frames.
constexpr std::size_t kOneSidedFrames = 4096;
constexpr std::size_t kMisalignedFrames = 1024;

// Per frame, the channel that kept the sound: the louder one.
std::vector<std::int16_t> heardSamples(const std::vector<std::int16_t>& left,
                                       const std::vector<std::int16_t>& right) {
    std::vector<std::int16_t> heard(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        heard[i] = std::abs(left[i]) >= std::abs(right[i]) ? left[i] : right[i];
    }
    return heard;
}

}  // namespace

std::vector<std::int16_t> recordedSoFar(const Recording& recording) {
    const std::string bytes = readFile(recording.path);
    return heardSamples(channelSamples(bytes, 2, 0), channelSamples(bytes, 2, 1));
}

std::vector<std::int16_t> stopRecording(Recording& recording) {
    if (recording.recorder.pid > 0) {
        catchUp(recording);
    }
    stopChild(recording.recorder, 3s);
    const std::string bytes = readFile(recording.path);
    const std::vector<std::int16_t> left = channelSamples(bytes, 2, 0);
    const std::vector<std::int16_t> right = channelSamples(bytes, 2, 1);
    std::size_t oneSided = 0;
    std::size_t differing = 0;
    std::size_t firstDiffering = left.size();
    for (std::size_t i = 0; i < left.size(); ++i) {
        if ((left[i] == 0) != (right[i] == 0)) {
            ++oneSided;
        } else if (left[i] != right[i]) {
            ++differing;
            firstDiffering = std::min(firstDiffering, i);
        }
    }
    EXPECT_LE(differing, kMisalignedFrames)
        << "the left and right channels differ in " << differing << " frames from frame "
        << firstDiffering << " of " << left.size() << " (" << bytes.size() << " bytes)";
    EXPECT_LE(oneSided, kOneSidedFrames) << "frames with sound on one channel only";
    return heardSamples(left, right);
}
