// SPDX-License-Identifier: MIT
/* Preloaded into a game to give it gamepads that a test holds, through SDL's
 * own Linux joystick driver: this kernel has no uinput, so no test can make
 * a real input device.
 *
 * SDL's look into /dev/input (its scan, its inotify watch, its opens and its
 * stat) goes to QUARMEL_FAKE_INPUT instead, a folder of FIFOs named eventN.
 * On those, the device's capability queries are answered here, as a wired
 * Xbox 360 pad's driver (xpad) answers them, and what the test writes into
 * a FIFO are the device's input_event records. A file ids/eventN in the
 * folder, "vendor product name" (vendor and product in hex), gives a pad
 * that ID and name instead, one SDL knows no mapping for. Creating a FIFO is
 * a plug-in, removing it a pull-out. Every other file and device is left
 * alone. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static const char kInputDir[] = "/dev/input";
enum { kMaxFds = 4096, kInputMajor = 13, kEventMinorBase = 64 };

/* Which of our FIFOs each descriptor is, as its eventN number; -1 for none. */
static int fakeOfFd[kMaxFds];
static bool fdsCleared;

static const unsigned short kKeys[] = {BTN_A,      BTN_B,     BTN_X,    BTN_Y,
                                       BTN_TL,     BTN_TR,    BTN_SELECT, BTN_START,
                                       BTN_MODE,   BTN_THUMBL, BTN_THUMBR};
static const unsigned short kAxes[] = {ABS_X,  ABS_Y,  ABS_Z,     ABS_RX,
                                       ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};

static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static const char* fakeDir(void) {
    return getenv("QUARMEL_FAKE_INPUT");
}

static void clearFds(void) {
    if (!fdsCleared) {
        for (int i = 0; i < kMaxFds; ++i) {
            fakeOfFd[i] = -1;
        }
        fdsCleared = true;
    }
}

static int fakeOf(int fd) {
    clearFds();
    return fd >= 0 && fd < kMaxFds ? fakeOfFd[fd] : -1;
}

/* /dev/input itself, or a node below it, moved into the folder; false for
 * any other path, or with no folder given. */
static bool moved(const char* path, char* out, size_t size, int* number) {
    const char* dir = fakeDir();
    const size_t length = sizeof kInputDir - 1;
    if (dir == NULL || path == NULL || strncmp(path, kInputDir, length) != 0 ||
        (path[length] != '\0' && path[length] != '/')) {
        return false;
    }
    snprintf(out, size, "%s%s", dir, path + length);
    if (number != NULL) {
        *number = -1;
        sscanf(path + length, "/event%d", number);
    }
    return true;
}

static void setBit(unsigned char* bits, size_t size, unsigned bit) {
    if (bit / 8 < size) {
        bits[bit / 8] |= (unsigned char)(1u << (bit % 8));
    }
}

static int answerBits(unsigned type, unsigned char* bits, size_t size) {
    memset(bits, 0, size);
    if (type == 0) {
        setBit(bits, size, EV_SYN);
        setBit(bits, size, EV_KEY);
        setBit(bits, size, EV_ABS);
    } else if (type == EV_KEY) {
        for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
            setBit(bits, size, kKeys[i]);
        }
    } else if (type == EV_ABS) {
        for (size_t i = 0; i < sizeof kAxes / sizeof kAxes[0]; ++i) {
            setBit(bits, size, kAxes[i]);
        }
    }
    return (int)size;
}

static int answerAxis(unsigned axis, struct input_absinfo* info) {
    memset(info, 0, sizeof *info);
    if (axis == ABS_Z || axis == ABS_RZ) {
        info->maximum = 255;
    } else if (axis == ABS_HAT0X || axis == ABS_HAT0Y) {
        info->minimum = -1;
        info->maximum = 1;
    } else if (axis <= ABS_RY) {
        info->minimum = -32768;
        info->maximum = 32767;
        info->fuzz = 16;
        info->flat = 128;
    } else {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

/* The pad's ID and name: an Xbox 360 pad's unless ids/eventN says otherwise. */
static void padIdentity(int number, struct input_id* id, char* name, size_t size) {
    id->bustype = BUS_USB;
    id->vendor = 0x045e;
    id->product = 0x028e;
    id->version = 0x0114;
    snprintf(name, size, "Microsoft X-Box 360 pad");
    char path[4096];
    snprintf(path, sizeof path, "%s/ids/event%d", fakeDir(), number);
    FILE* file = fopen(path, "re");
    if (file != NULL) {
        unsigned vendor = 0;
        unsigned product = 0;
        char given[128] = "";
        if (fscanf(file, "%x %x %127[^\n]", &vendor, &product, given) == 3) {
            id->vendor = (unsigned short)vendor;
            id->product = (unsigned short)product;
            id->version = 1;
            snprintf(name, size, "%s", given);
        }
        fclose(file);
    }
}

static int answer(int number, unsigned long request, void* arg) {
    const unsigned type = _IOC_TYPE(request);
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    if (type != 'E' || _IOC_DIR(request) != _IOC_READ) {
        errno = ENOTTY;  // joydev's queries, and every write: not this node's
        return -1;
    }
    struct input_id id;
    char name[128];
    padIdentity(number, &id, name, sizeof name);
    if (nr == _IOC_NR(EVIOCGVERSION)) {
        *(int*)arg = EV_VERSION;
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGID)) {
        memcpy(arg, &id, sizeof id);
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        snprintf(arg, size, "%s", name);
        return (int)(strlen(name) + 1 < size ? strlen(name) + 1 : size);
    }
    if (nr == _IOC_NR(EVIOCGPROP(0)) || nr == _IOC_NR(EVIOCGKEY(0))) {
        memset(arg, 0, size);  // no properties; no key held
        return (int)size;
    }
    if (nr >= 0x20 && nr < 0x20 + EV_MAX) {
        return answerBits(nr - 0x20, arg, size);
    }
    if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
        return answerAxis(nr - 0x40, arg);
    }
    errno = ENOENT;  // no physical path, no unique ID
    return -1;
}

static int openMoved(const char* path, int flags, mode_t mode, const char* realName) {
    int (*real)(const char*, int, ...) = next(realName);
    char target[4096];
    int number = -1;
    if (!moved(path, target, sizeof target, &number)) {
        return real(path, flags, mode);
    }
    // A FIFO opened for reading waits for a writer, which a device never does.
    const int fd = real(target, flags | O_NONBLOCK, mode);
    if (fd >= 0 && fd < kMaxFds && number >= 0) {
        clearFds();
        fakeOfFd[fd] = number;
    }
    return fd;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return openMoved(path, flags, mode, "open");
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return openMoved(path, flags, mode, "open64");
}

int close(int fd) {
    int (*real)(int) = next("close");
    if (fakeOf(fd) >= 0) {
        fakeOfFd[fd] = -1;
    }
    return real(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const int number = fakeOf(fd);
    if (number >= 0) {
        return answer(number, request, arg);
    }
    int (*real)(int, unsigned long, void*) = next("ioctl");
    return real(fd, request, arg);
}

int scandir(const char* dir, struct dirent*** list, int (*filter)(const struct dirent*),
            int (*compare)(const struct dirent**, const struct dirent**)) {
    int (*real)(const char*, struct dirent***, int (*)(const struct dirent*),
                int (*)(const struct dirent**, const struct dirent**)) = next("scandir");
    char target[4096];
    return real(moved(dir, target, sizeof target, NULL) ? target : dir, list, filter, compare);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask) {
    int (*real)(int, const char*, uint32_t) = next("inotify_add_watch");
    char target[4096];
    return real(fd, moved(path, target, sizeof target, NULL) ? target : path, mask);
}

/* A FIFO of ours stands as the character device it plays, with a number of
 * its own: SDL tells devices apart by it. */
static void asDevice(struct stat* sb, int number) {
    sb->st_mode = (sb->st_mode & ~S_IFMT) | S_IFCHR;
    sb->st_rdev = makedev(kInputMajor, kEventMinorBase + number);
}

int fstat(int fd, struct stat* sb) {
    int (*real)(int, struct stat*) = next("fstat");
    const int result = real(fd, sb);
    if (result == 0 && fakeOf(fd) >= 0) {
        asDevice(sb, fakeOf(fd));
    }
    return result;
}

int fstat64(int fd, struct stat64* sb) {
    int (*real)(int, struct stat64*) = next("fstat64");
    const int result = real(fd, sb);
    if (result == 0 && fakeOf(fd) >= 0) {
        asDevice((struct stat*)sb, fakeOf(fd));
    }
    return result;
}

int stat(const char* path, struct stat* sb) {
    int (*real)(const char*, struct stat*) = next("stat");
    char target[4096];
    return real(moved(path, target, sizeof target, NULL) ? target : path, sb);
}

int stat64(const char* path, struct stat64* sb) {
    int (*real)(const char*, struct stat64*) = next("stat64");
    char target[4096];
    return real(moved(path, target, sizeof target, NULL) ? target : path, sb);
}
