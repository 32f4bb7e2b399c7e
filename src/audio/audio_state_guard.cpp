// SPDX-License-Identifier: MIT
#include "audio/audio_state_guard.h"

#include <SDL3/SDL.h>

namespace {

// The lock is shared by the two threads. The rest is the frame loop's own:
// since when its pump has been held back, 0 while it is not.
struct AudioStateGuard {
    SDL_SpinLock lock = 0;
    SDL_AtomicInt on{};
    Uint64 pumpHeldBackSince = 0;
};

// The static is built on first use, which C++ makes thread-safe; the flag starts at 0 with
// QUARMEL_PATCHED_SDL3 defined, else at 1.
AudioStateGuard& audioStateGuard() {
#ifdef QUARMEL_PATCHED_SDL3
    static AudioStateGuard guard{0, {0}, 0};
#else
    static AudioStateGuard guard{0, {1}, 0};
#endif
    return guard;
}

bool guardOn() {
    return SDL_GetAtomicInt(&audioStateGuard().on) != 0;
}

}  // namespace

bool startSdlAudio() {
    AudioStateGuard& guard = audioStateGuard();
    // Taken even while the guard is off; spins until the frame loop ends a turn that holds the
    // lock.
    SDL_LockSpinlock(&guard.lock);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_UnlockSpinlock(&guard.lock);
    return started;
}

void stopSdlAudio() {
    AudioStateGuard& guard = audioStateGuard();
    SDL_LockSpinlock(&guard.lock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_UnlockSpinlock(&guard.lock);
}

EventPumpTurn takeEventPumpTurn() {
    AudioStateGuard& guard = audioStateGuard();
    if (!guardOn()) {
        return {true, false};
    }
    if (SDL_TryLockSpinlock(&guard.lock)) {
        // Clears the mark so that the next hold-back gets its full pause.
        guard.pumpHeldBackSince = 0;
        return {true, true};
    }
    const Uint64 now = SDL_GetTicks();
    if (guard.pumpHeldBackSince == 0) {
        guard.pumpHeldBackSince = now;
    }
    // First refused at tick 2000, the pump stays off through 2499; from 2500 it runs without the
    // lock, so held stays false.
    return {now - guard.pumpHeldBackSince >= kLongestPumpPauseMs, false};
}

void endEventPumpTurn(EventPumpTurn turn) {
    // Goes by the turn, not the flag, which may change in between: unlocking without holding would
    // release the sound thread's lock.
    if (turn.held) {
        SDL_UnlockSpinlock(&audioStateGuard().lock);
    }
}

bool pollEventInTurn(const EventPumpTurn& turn, SDL_Event& event) {
    if (turn.mayPump) {
        return SDL_PollEvent(&event);
    }
    // SDL_PeepEvents gives -1 on failure, which counts here as no event.
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST) > 0;
}

void pumpEventsInTurn() {
    const EventPumpTurn turn = takeEventPumpTurn();
    if (turn.mayPump) {
        SDL_PumpEvents();
    }
    endEventPumpTurn(turn);
}

bool guardEventPumpAgainstAudioStarts(bool on) {
    return SDL_SetAtomicInt(&audioStateGuard().on, on ? 1 : 0) != 0;
}
