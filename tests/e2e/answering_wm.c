// SPDX-License-Identifier: MIT
/* A window manager of the fewest words, for the F11 tests: it maps windows
 * that ask, applies their configure requests, and answers the EWMH request
 * for full screen the way real ones do, by setting _NET_WM_STATE and sizing
 * the window to the screen (and back). Runs until killed.
 *   answering_wm [--takes-back MS] [--state-only]   (DISPLAY from the environment)
 * --takes-back MS: a manager that changes its mind: MS milliseconds after
 *   each full-screen answer it takes it back, as if asked to, and says so on
 *   stderr ("taken back").
 * --state-only: it answers by setting _NET_WM_STATE alone and leaves the
 *   window's size and place as they are. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

enum { kRemove = 0, kAdd = 1, kToggle = 2 };

static int isFullscreen(Display* display, Window window, Atom state, Atom full) {
    Atom type;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = NULL;
    int found = 0;
    if (XGetWindowProperty(display, window, state, 0, 16, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != NULL) {
        for (unsigned long i = 0; i < count; ++i) {
            found |= ((Atom*)data)[i] == full;
        }
        XFree(data);
    }
    return found;
}

static long long nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

typedef struct {
    Display* display;
    Atom state;
    Atom full;
    int stateOnly;
    XWindowAttributes windowed;
} Manager;

static void setFullscreen(Manager* wm, Window window, int now) {
    Display* display = wm->display;
    if (now) {
        XGetWindowAttributes(display, window, &wm->windowed);
        XChangeProperty(display, window, wm->state, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)&wm->full, 1);
        if (!wm->stateOnly) {
            XMoveResizeWindow(display, window, 0, 0, (unsigned)DisplayWidth(display, 0),
                              (unsigned)DisplayHeight(display, 0));
        }
    } else {
        XChangeProperty(display, window, wm->state, XA_ATOM, 32, PropModeReplace, NULL, 0);
        if (!wm->stateOnly) {
            XMoveResizeWindow(display, window, wm->windowed.x, wm->windowed.y,
                              (unsigned)wm->windowed.width, (unsigned)wm->windowed.height);
        }
    }
    XFlush(display);
}

int main(int argc, char** argv) {
    long takesBackMs = -1;
    Manager wm = {0};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--takes-back") == 0 && i + 1 < argc) {
            takesBackMs = atol(argv[++i]);
        } else if (strcmp(argv[i], "--state-only") == 0) {
            wm.stateOnly = 1;
        } else {
            fprintf(stderr, "usage: answering_wm [--takes-back MS] [--state-only]\n");
            return 2;
        }
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    wm.display = display;
    const Window root = DefaultRootWindow(display);
    wm.state = XInternAtom(display, "_NET_WM_STATE", False);
    wm.full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    // The one answer still to be taken back, and when.
    Window takeBack = None;
    long long takeBackAt = 0;
    for (;;) {
        if (takeBack != None && XPending(display) == 0) {
            const long long left = takeBackAt - nowMs();
            if (left <= 0) {
                setFullscreen(&wm, takeBack, 0);
                takeBack = None;
                fprintf(stderr, "taken back\n");
                continue;
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display), &readable);
            struct timeval wait = {(time_t)(left / 1000), (suseconds_t)(left % 1000 * 1000)};
            select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            XMapWindow(display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent* request = &event.xconfigurerequest;
            XWindowChanges changes = {request->x,
                                      request->y,
                                      request->width,
                                      request->height,
                                      request->border_width,
                                      request->above,
                                      request->detail};
            XConfigureWindow(display, request->window, (unsigned)request->value_mask, &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == wm.state &&
                   ((Atom)event.xclient.data.l[1] == wm.full ||
                    (Atom)event.xclient.data.l[2] == wm.full)) {
            const Window window = event.xclient.window;
            const int was = isFullscreen(display, window, wm.state, wm.full);
            const long action = event.xclient.data.l[0];
            const int now = action == kAdd ? 1 : action == kRemove ? 0 : !was;
            if (now == was) {
                continue;
            }
            setFullscreen(&wm, window, now);
            if (now && takesBackMs >= 0) {
                takeBack = window;
                takeBackAt = nowMs() + takesBackMs;
            } else if (window == takeBack) {
                takeBack = None;
            }
        }
    }
}
