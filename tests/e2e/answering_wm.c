// SPDX-License-Identifier: MIT
/* A window manager of the fewest words, for the F11 test: it maps windows
 * that ask, applies their configure requests, and answers the EWMH request
 * for full screen the way real ones do, by setting _NET_WM_STATE and sizing
 * the window to the screen (and back). Runs until killed.
 *   answering_wm       (DISPLAY from the environment) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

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

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    XWindowAttributes windowed = {0};
    for (;;) {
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
        } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                   ((Atom)event.xclient.data.l[1] == full ||
                    (Atom)event.xclient.data.l[2] == full)) {
            const Window window = event.xclient.window;
            const int was = isFullscreen(display, window, state, full);
            const long action = event.xclient.data.l[0];
            const int now = action == kAdd ? 1 : action == kRemove ? 0 : !was;
            if (now == was) {
                continue;
            }
            if (now) {
                XGetWindowAttributes(display, window, &windowed);
                XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                                (const unsigned char*)&full, 1);
                XMoveResizeWindow(display, window, 0, 0, (unsigned)DisplayWidth(display, 0),
                                  (unsigned)DisplayHeight(display, 0));
            } else {
                XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, NULL, 0);
                XMoveResizeWindow(display, window, windowed.x, windowed.y, (unsigned)windowed.width,
                                  (unsigned)windowed.height);
            }
            XFlush(display);
        }
    }
}
