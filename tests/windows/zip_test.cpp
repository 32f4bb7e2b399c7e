// SPDX-License-Identifier: MIT
// The Windows .zip as a player gets it: what it holds, the exe's resources
// read back with the MinGW and icoutils tools, and the game unpacked into a
// folder whose name has spaces and umlauts, started under Wine from another
// folder, as a shortcut does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "wine.h"

namespace {

const std::string kPlayersFolder = "Spiele für Jürgen";
const std::string kVersion = QUARMEL_VERSION;

// For the shell; none of our paths holds a single quote.
std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The .zip unpacked by CMake's own unpacker into a fresh folder named as a
// player might name it; returns the one folder the .zip holds.
std::string unpackZip(const std::string& name) {
    const std::string dir = makeTempDir(name) + "/" + kPlayersFolder;
    std::filesystem::create_directory(dir);
    const std::string output = runCommand("cd " + quoted(dir) + " && " + quoted(QUARMEL_CMAKE) +
                                          " -E tar xf " + quoted(kWindowsZip) + " 2>&1");
    const std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(dir), {});
    if (entries.size() != 1 || !std::filesystem::is_directory(entries.front())) {
        ADD_FAILURE() << "the .zip should hold one folder; unpacked in " << dir << ": " << output;
        return dir;
    }
    return entries.front().string();
}

TEST(WindowsZipTest, HoldsOneFolderWithTheStrippedGameItsDllSoundsLicencesAndReadme) {
    const std::string folder = unpackZip("zip-files");
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
        }
    }
    EXPECT_EQ(files, (std::set<std::string>{"GCC-RUNTIME-LICENSE.txt", "LICENSE.txt",
                                            "MINGW-W64-LICENSE.txt", "README.txt",
                                            "SDL3-LICENSE.txt", "SDL3.dll", "quarmel-dodge.exe",
                                            "sounds/Hit_01.wav", "sounds/bounce.wav"}));

    for (const char* cue : {"bounce.wav", "Hit_01.wav"}) {
        EXPECT_EQ(readFile(folder + "/sounds/" + cue), readFile(soundsDir() + "/" + cue)) << cue;
    }
    // Notepad's line ends, and the same words as ours and SDL's.
    const std::string license = readFile(folder + "/LICENSE.txt");
    EXPECT_NE(license.find("\r\n"), std::string::npos);
    EXPECT_EQ(withoutCarriageReturns(license), readFile(sourceDir() + "/LICENSE"));
    const std::string sdlLicense = withoutCarriageReturns(readFile(folder + "/SDL3-LICENSE.txt"));
    EXPECT_NE(sdlLicense.find("Sam Lantinga"), std::string::npos) << sdlLicense;
    EXPECT_NE(sdlLicense.find("This notice may not be removed or altered"), std::string::npos)
        << sdlLicense;
    const std::string readme = readFile(folder + "/README.txt");
    EXPECT_EQ(readme.rfind("Quarmel Dodge " + kVersion + "\r\n", 0), 0u) << readme;
    // What Windows' check of an unsigned download shows, how to go on, and
    // how to check the .zip against SHA256SUMS.
    for (const char* words : {"The exe is not signed.", "\"Windows\r\nprotected your PC\"",
                              "\"More info\",\r\nthen \"Run anyway\"", "SHA256SUMS",
                              "Get-FileHash quarmel-dodge-"}) {
        EXPECT_NE(readme.find(words), std::string::npos) << words << " not in:\n" << readme;
    }

    for (const char* binary : {"quarmel-dodge.exe", "SDL3.dll"}) {
        const std::string sections =
            runCommand("x86_64-w64-mingw32-objdump -h " + quoted(folder + "/" + binary));
        EXPECT_NE(sections.find(" .text "), std::string::npos) << binary << ": " << sections;
        EXPECT_EQ(sections.find(" .debug"), std::string::npos) << binary << " is not stripped";
    }
}

std::string utf16(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A value of the version resource's string table: the UTF-16 key, its end,
// padding to four bytes, then the value (all ours are ASCII).
std::string versionString(const std::string& resource, const std::string& key) {
    size_t at = resource.find(utf16(key) + std::string(2, '\0'));
    if (at == std::string::npos) {
        return "(no " + key + ")";
    }
    at += 2 * key.size() + 2;
    while (at + 1 < resource.size() && resource[at] == '\0' && resource[at + 1] == '\0') {
        at += 2;
    }
    std::string value;
    for (; at + 1 < resource.size() && (resource[at] != '\0' || resource[at + 1] != '\0');
         at += 2) {
        value += resource[at];
    }
    return value;
}

std::uint32_t littleEndian32(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// SHA256SUMS beside the .zip, as sha256sum writes it: one line for each
// .zip there, with the digest of its bytes.
TEST(WindowsZipTest, Sha256SumsBesideTheZipHoldsItsDigest) {
    const std::filesystem::path zip(kWindowsZip);
    const std::string sums = readFile((zip.parent_path() / "SHA256SUMS").string());
    const std::string digest =
        runCommand("sha256sum " + quoted(kWindowsZip)).substr(0, 64);
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_EQ(sums, digest + "  " + zip.filename().string() + "\n");
    EXPECT_EQ(runCommand("cd " + quoted(zip.parent_path().string()) +
                         " && sha256sum --strict -c SHA256SUMS 2>&1"),
              zip.filename().string() + ": OK\n");
}

TEST(WindowsZipTest, ExeHoldsItsIconVersionAndManifest) {
    const std::string dir = unpackZip("zip-resources");
    const std::string exe = quoted(dir + "/quarmel-dodge.exe");

    const std::string headers = runCommand("x86_64-w64-mingw32-objdump -p " + exe);
    EXPECT_NE(headers.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos) << headers;
    EXPECT_NE(headers.find("The .rsrc Resource Directory section:"), std::string::npos);
    const std::string list = runCommand("wrestool -l " + exe);
    for (const char* kind : {"[type=group_icon", "[type=version", "--type=24 --name=1 "}) {
        EXPECT_NE(list.find(kind), std::string::npos) << kind << " in:\n" << list;
    }

    // The icon group as a .ico again, with the sizes Windows asks for.
    const std::string ico = dir + "/icon.ico";
    runCommand("wrestool -x -t14 " + exe + " > " + quoted(ico));
    std::istringstream sizes(runCommand("identify -format '%wx%h\\n' " + quoted(ico)));
    std::set<std::string> seen;
    for (std::string size; std::getline(sizes, size);) {
        seen.insert(size);
    }
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"}) {
        EXPECT_TRUE(seen.contains(size)) << size << " missing from the icon";
    }

    const std::string version = runCommand("wrestool -x --raw -t16 " + exe);
    EXPECT_EQ(versionString(version, "FileVersion"), kVersion);
    EXPECT_EQ(versionString(version, "ProductVersion"), kVersion);
    EXPECT_EQ(versionString(version, "ProductName"), "Quarmel Dodge");
    EXPECT_EQ(versionString(version, "OriginalFilename"), "quarmel-dodge.exe");
    // A copyright line, LICENSE's own.
    const std::string license = readFile(sourceDir() + "/LICENSE");
    const size_t line = license.find("\nCopyright ");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(versionString(version, "LegalCopyright"),
              license.substr(line + 1, license.find('\n', line + 1) - line - 1));
    // The numbers Explorer shows: after the fixed part's signature and its
    // own version, file and product version as major.minor and patch.0.
    const size_t fixed = version.find("\xbd\x04\xef\xfe");
    ASSERT_NE(fixed, std::string::npos);
    ASSERT_GE(version.size(), fixed + 24);
    const std::uint32_t major = QUARMEL_VERSION_MAJOR, minor = QUARMEL_VERSION_MINOR,
                        patch = QUARMEL_VERSION_PATCH;
    for (size_t field : {fixed + 8, fixed + 16}) {
        EXPECT_EQ(littleEndian32(version, field), (major << 16) | minor);
        EXPECT_EQ(littleEndian32(version, field + 4), patch << 16);
    }

    const std::string manifest = runCommand("wrestool -x --raw -t24 " + exe);
    for (const std::string& part : {
             std::string("name=\"io.github.quarmeldodge.QuarmelDodge\""),
             "version=\"" + kVersion + ".0\"",
             std::string("<requestedExecutionLevel level=\"asInvoker\""),
             // Windows 10 and 11, and 7
             std::string("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
             std::string("<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"),
             std::string(">PerMonitorV2</dpiAwareness>"),
             // Else Windows refuses the process paths past MAX_PATH.
             std::string("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                         "WindowsSettings\">true</longPathAware>"),
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part << " in:\n" << manifest;
    }
}

class WineZipTest : public WineTest {
   protected:
    // The unpacked game, started from a folder of its own that has no sounds.
    void start(const std::string& name, const std::vector<std::string>& env) {
        const std::string folder = unpackZip(name);
        startWine(folder + "/quarmel-dodge.exe", makeTempDir(name + "-cwd"), env);
    }
};

TEST_F(WineZipTest, UnpackedWhereTheFolderNameHasSpacesAndUmlautsFindsItsSoundsBesideItself) {
    start("wine-zip", {"WINEDEBUG=-all"});
    // The pattern's "[|]" is the status line's "|".
    ASSERT_FALSE(findWineWindow("^Quarmel Dodge  [|]  Score: ").empty())
        << "no window; stderr: " << readFile(game_.stderrPath);
    const std::string line = title();
    EXPECT_TRUE(line.ends_with(kKeyHelp)) << line;

    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
}

// Each start-up step that can fail, made to fail as on a player's machine,
// and what the box then says: the step's own advice, then SDL's reason.
struct StartupFailure {
    const char* name;
    std::string setting;
    const char* text;  // as Wine's window trace quotes it
};

void PrintTo(const StartupFailure& c, std::ostream* os) {
    *os << c.name;
}

// Wine's drive Z: is the Unix root.
std::string windowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

const StartupFailure kStartupFailures[] = {
    // A driver named that is none, as another program may leave set.
    {"noVideoDriver", "SDL_VIDEO_DRIVER=no-such-driver",
     "Quarmel Dodge could not start: it could not set up the display.\\n\\nDetails: no-such-driver "
     "not available"},
    // No OpenGL library to be had, as on a machine without a graphics driver.
    {"noOpenGl", "SDL_OPENGL_LIBRARY=no-opengl-here.dll",
     "Quarmel Dodge could not start: it could not open its window. It needs OpenGL, which comes "
     "with the graphics card's driver; installing or updating that driver may help.\\n\\nDetails: "
     "Failed loading no-opengl-here.dll"},
    // A driver that gives the window its pixel format but no context.
    {"noOpenGlContext", "SDL_OPENGL_LIBRARY=" + windowsPath(kNoContextGlDll),
     "Quarmel Dodge could not start: it could not draw in its window with OpenGL. Installing or "
     "updating the graphics card's driver may help.\\n\\nDetails: Could not create GL context"},
};

class WineZipStartupFailureTest : public WineZipTest,
                                  public testing::WithParamInterface<StartupFailure> {};

TEST_P(WineZipStartupFailureTest, ShowsItsStepsAdviceInAMessageBoxAndExitsOneWhenDismissed) {
    // Wine's window trace names every window with its text as it is made.
    start("wine-failure", {GetParam().setting, "WINEDEBUG=-all,trace+win"});
    ASSERT_FALSE(findWineWindow("^Quarmel Dodge$").empty())
        << "no window; stderr: " << readFile(game_.stderrPath);
    // The box, among the windows of that name: where the failure comes after
    // the game's window was made, that window is still open behind it.
    std::string box;
    waitUntil(
        [&] {
            std::istringstream ids(runCommand("xdotool search --name '^Quarmel Dodge$' 2>/dev/null",
                                              xServer_.display));
            for (std::string id; ids >> id;) {
                const std::string geometry = runCommand(
                    "xdotool getwindowgeometry --shell " + id + " 2>/dev/null", xServer_.display);
                const std::size_t at = geometry.find("WIDTH=");
                if (at != std::string::npos && std::atoi(geometry.c_str() + at + 6) < 900) {
                    box = id;
                }
            }
            return !box.empty();
        },
        kWineStart);
    ASSERT_FALSE(box.empty()) << "no message box; stderr: " << readFile(game_.stderrPath);
    // The box waits for the player.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(childRunning(game_));
    const Screenshot shot = takeScreenshot(xServer_, box);
    EXPECT_LT(shot.width, 900) << "a box, not the game's window";

    sendKeysToWindow(xServer_, box, "Return");
    EXPECT_EQ(waitForGameExit(), 1);

    // The dialog (class #32770, that is #8002) titled Quarmel Dodge, and in it
    // a static text: what went wrong in a player's words, then SDL's reason.
    const std::string trace = readFile(game_.stderrPath);
    EXPECT_NE(trace.find("WIN_CreateWindowEx L\"Quarmel Dodge\" #8002 "), std::string::npos);
    const std::string text = std::string("WIN_CreateWindowEx L\"") + GetParam().text;
    const size_t at = trace.find(text);
    std::string windows;
    for (size_t line = trace.find("WIN_CreateWindowEx"); line != std::string::npos;
         line = trace.find("WIN_CreateWindowEx", line + 1)) {
        windows += trace.substr(line, trace.find('\n', line) - line) + "\n";
    }
    ASSERT_NE(at, std::string::npos) << "no window with the failure text among:\n" << windows;
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    EXPECT_NE(line.find("Static\" "), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(EachStep, WineZipStartupFailureTest, testing::ValuesIn(kStartupFailures),
                         [](const testing::TestParamInfo<StartupFailure>& info) {
                             return info.param.name;
                         });

}  // namespace
