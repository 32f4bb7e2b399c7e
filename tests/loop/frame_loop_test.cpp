// SPDX-License-Identifier: MIT
// The event phase and whole frames, driven by synthetic SDL events against a
// real window with a real OpenGL context.
#include "frame_loop.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/cues.h"
#include "core/game_state.h"
#include "core/spawning.h"
#include "sound_recorder.h"

namespace {

// Pushes made-up events into SDL's queue, lets handleEvents or a whole runFrame consume them, and
// then checks the game state, the recorded sounds and the window title. The window and its OpenGL
// context are made once and shared by the suite, while GoogleTest builds a new fixture, and so a
// new GameState, for each test. What outlives a test, the event queue and the sound recording, is
// therefore emptied in SetUp.
class FrameLoopTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window_ =
            SDL_CreateWindow("Quarmel Dodge", 900, 700, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(window_, context_);
    }
    static void TearDownTestSuite() {
        SDL_GL_DestroyContext(context_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    void SetUp() override {
        // Pumping first brings events still waiting in the system into the queue, such as those
        // from creating the window, so that the flush removes them too.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        clearSoundRecording();
        // The first frame's step is measured from this counter, so time spent before the test is
        // not played.
        state_.lastCounter = SDL_GetPerformanceCounter();
        state_.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    }

    static void pushKey(SDL_Keycode key, bool repeat = false, SDL_Keymod mod = SDL_KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.key = key;
        // SDL marks the key-downs of a held key this way; tests set it to show that a repeat acts
        // like a first press.
        event.key.repeat = repeat;
        event.key.mod = mod;
        event.key.down = true;
        ASSERT_TRUE(SDL_PushEvent(&event));
    }
    static void pushType(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        ASSERT_TRUE(SDL_PushEvent(&event));
    }

    // A game well into play, so that a restart visibly changes every field.
    void dirtyState() {
        for (int i = 0; i < 4; ++i) {
            state_.balls.push_back(spawnBall(state_.rng, i, kWallLeft, kWallRight, kCeilingY));
        }
        // Kept equal to the number of balls pushed above.
        state_.spawnCount = 4;
        state_.player.x = 120.0f;
        state_.score = 321.5f;
        state_.lives = 1;
        state_.invulnTimer = 0.7f;
        state_.spawnTimer = 2.0f;
        state_.bounceCooldown = 0.03f;
    }

    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
    GameState state_;
    WindowRequests requests_;
    PlayerInput input_;
};

// The restart behind Escape resets the game but must not set running back to true. The one
// recorded stop comes from the restart.
TEST_F(FrameLoopTest, EscapeThenRestartInOneFrameResetsAndStillQuits) {
    dirtyState();
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_R);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(state_.running);
    EXPECT_TRUE(state_.balls.empty());
    EXPECT_EQ(state_.lives, kStartLives);
    EXPECT_EQ(state_.score, 0.0f);
    EXPECT_EQ(state_.player.x, kPlayerStartX);
    EXPECT_EQ(state_.bounceCooldown, 0.0f);
    EXPECT_EQ(recordedSounds(), std::vector<SoundEvent>{stopped()});
}

// The quit comes first in the queue, yet B still plays its cue and M still mutes, in that order.
TEST_F(FrameLoopTest, EventsBehindAQuitAreStillHandled) {
    pushType(SDL_EVENT_QUIT);
    pushKey(SDLK_B);
    pushKey(SDLK_M);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(state_.running);
    EXPECT_TRUE(state_.muted);
    EXPECT_EQ(recordedSounds(), (std::vector<SoundEvent>{played(kBounceFile), stopped()}));
}

// Three presses take muted from false to true, false and true. Two of them mute, hence two stops;
// the unmuting in between records nothing.
TEST_F(FrameLoopTest, EveryRepeatOfMTogglesAndOnlyMutingStops) {
    pushKey(SDLK_M);
    pushKey(SDLK_M, true);
    pushKey(SDLK_M, true);
    handleEvents(state_, requests_, input_);
    EXPECT_TRUE(state_.muted);
    EXPECT_EQ(recordedSounds(), (std::vector<SoundEvent>{stopped(), stopped()}));
}

// B and the repeated H sound before M mutes; the same keys after it add nothing, so two cues and
// one stop are recorded. The unchanged cooldown shows that these keys neither wait for it nor
// start it.
TEST_F(FrameLoopTest, CueKeysPlayUnlessMutedAndLeaveTheCooldownAlone) {
    state_.bounceCooldown = 0.05f;
    pushKey(SDLK_B);
    pushKey(SDLK_H, true);
    pushKey(SDLK_M);
    pushKey(SDLK_B);
    pushKey(SDLK_H);
    handleEvents(state_, requests_, input_);
    EXPECT_EQ(recordedSounds(),
              (std::vector<SoundEvent>{played(kBounceFile), played(kHitFile), stopped()}));
    EXPECT_EQ(state_.bounceCooldown, 0.05f);
}

TEST_F(FrameLoopTest, ModifiersAreIgnoredAndOtherEventsDoNothing) {
    // Shift and Ctrl are held, yet M still mutes, which accounts for the one stop expected below.
    pushKey(SDLK_M, false, SDL_KMOD_LSHIFT | SDL_KMOD_CTRL);
    // Escape quits when pressed, so its release alone must leave running true.
    SDL_Event release{};
    release.type = SDL_EVENT_KEY_UP;
    release.key.key = SDLK_ESCAPE;
    ASSERT_TRUE(SDL_PushEvent(&release));
    pushType(SDL_EVENT_MOUSE_MOTION);
    pushKey(SDLK_Q);
    pushKey(SDLK_SPACE);
    handleEvents(state_, requests_, input_);
    EXPECT_TRUE(state_.running);
    EXPECT_TRUE(state_.muted);
    EXPECT_EQ(recordedSounds(), std::vector<SoundEvent>{stopped()});
}

// M and F11 are queued ahead of R, so the restart has both settings to lose.
TEST_F(FrameLoopTest, RestartKeepsMuteAndFullScreen) {
    dirtyState();
    pushKey(SDLK_M);
    pushKey(SDLK_F11);
    pushKey(SDLK_R);
    handleEvents(state_, requests_, input_);
    EXPECT_TRUE(state_.muted);
    EXPECT_TRUE(state_.fullscreen);
    EXPECT_EQ(state_.lives, kStartLives);
    pushKey(SDLK_F11);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(state_.fullscreen);
}

TEST_F(FrameLoopTest, RestartFromGameOverSpawnsTheNextBallInTheSameFrame) {
    dirtyState();
    state_.lives = 0;
    state_.gameOver = true;
    std::mt19937 expectedRng = state_.rng;  // the sequence goes on, it is not reseeded
    // Index 0, because the restart empties the balls before the frame spawns one. The copied
    // generator makes the same draws as the game's, which gives the ball to expect.
    const Ball expected = spawnBall(expectedRng, 0, kWallLeft, kWallRight, kCeilingY);

    pushKey(SDLK_R);
    runFrame(state_, window_, requests_, input_);

    ASSERT_EQ(state_.balls.size(), 1u);
    EXPECT_EQ(state_.spawnCount, 1);
    EXPECT_FALSE(state_.gameOver);
    EXPECT_EQ(state_.lives, kStartLives);
    EXPECT_EQ(state_.balls[0].radius, expected.radius);
    EXPECT_EQ(state_.balls[0].vx, expected.vx);  // no bounce on its first step from spawn
    // Equal generators mean that the frame drew exactly one ball's worth of numbers.
    EXPECT_EQ(state_.rng, expectedRng);
    const std::string title = SDL_GetWindowTitle(window_);
    // rfind from position 0 can only match at the start, so this tests the title's prefix.
    EXPECT_EQ(title.rfind("Quarmel Dodge  |  Score: 0  Lives: 3  Balls: 1  |", 0), 0u) << title;
    EXPECT_EQ(title.find("GAME OVER"), std::string::npos) << title;
}

TEST_F(FrameLoopTest, GameOverFreezesTheWorldButTheCooldownRunsOn) {
    dirtyState();
    state_.lives = 0;
    state_.gameOver = true;
    state_.bounceCooldown = 0.08f;
    const std::vector<Ball> before = state_.balls;
    const float score = state_.score;
    const float invuln = state_.invulnTimer;
    // Makes sure that time passes before the frame: with a step near zero, the world would seem
    // frozen even if it were not, and the cooldown could not visibly fall.
    SDL_Delay(20);
    runFrame(state_, window_, requests_, input_);
    ASSERT_EQ(state_.balls.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(state_.balls[i].x, before[i].x);
        EXPECT_EQ(state_.balls[i].y, before[i].y);
    }
    EXPECT_EQ(state_.score, score);
    EXPECT_EQ(state_.invulnTimer, invuln);
    EXPECT_LT(state_.bounceCooldown, 0.08f);
    const std::string title = SDL_GetWindowTitle(window_);
    EXPECT_NE(title.find("  |  GAME OVER"), std::string::npos) << title;
}

TEST_F(FrameLoopTest, AFrameAdvancesByTheCappedCounterStep) {
    // Setting the counter back by one second's ticks makes the frame measure at least 1 s, which
    // is capped at 0.05 s. At 10 points a second the score is then 0.5, where an uncapped step
    // would give 10 or more.
    state_.lastCounter =
        SDL_GetPerformanceCounter() - SDL_GetPerformanceFrequency();  // a 1 s stall
    runFrame(state_, window_, requests_, input_);
    EXPECT_FLOAT_EQ(state_.score, 10.0f * 0.05f);
    // A new game's first frame already spawns a ball.
    ASSERT_EQ(state_.balls.size(), 1u);
}

}  // namespace
