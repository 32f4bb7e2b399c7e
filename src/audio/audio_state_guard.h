// SPDX-License-Identifier: MIT
// SDL 3.2's event pump reads the audio subsystem's state (its device lock
// and its list of device events) unguarded, while SDL_InitSubSystem and
// SDL_QuitSubSystem of audio build and tear it down on the sound thread: the
// heap is corrupted, or either side waits for ever. Our SDL guards that
// itself (audio-state-under-the-event-pump.patch). Built against any other,
// the game keeps the two apart: the sound thread starts and stops SDL's
// audio only under a lock of the game's own, which the frame loop only tries,
// taking just the events already queued while it is held. The frame loop
// never waits on the sound thread, and a start that hangs on a sound server
// holds its pump back for kLongestPumpPauseMs at most.
#pragma once

#include <SDL3/SDL_events.h>

// Past this, a start or stop of SDL's audio is stuck on a sound server, and
// the keys (Escape among them) matter more: the frame loop pumps again.
constexpr Uint64 kLongestPumpPauseMs = 500;

// SDL_InitSubSystem and SDL_QuitSubSystem of SDL_INIT_AUDIO, under the lock.
bool startSdlAudio();
void stopSdlAudio();

// One pass of the frame loop at SDL's events: whether SDL's pump may run,
// and whether the lock is held for it.
struct EventPumpTurn {
    bool mayPump = true;
    bool held = false;
};
// Never waits. Each turn taken is ended by endEventPumpTurn.
EventPumpTurn takeEventPumpTurn();
void endEventPumpTurn(EventPumpTurn turn);
// SDL_PollEvent in a turn that may pump; otherwise the next event already
// queued, without a pump.
bool pollEventInTurn(const EventPumpTurn& turn, SDL_Event& event);
// SDL_PumpEvents in a turn of its own, left out while the lock is taken.
void pumpEventsInTurn();

// On where the SDL built against lacks our patch (QUARMEL_PATCHED_SDL3 off);
// the tests turn it on to try it on any SDL. Returns what it was.
bool guardEventPumpAgainstAudioStarts(bool on);
