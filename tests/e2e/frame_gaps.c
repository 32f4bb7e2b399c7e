// SPDX-License-Identifier: MIT
/* Preloaded into the game by the robustness tests: times its buffer swaps.
 *
 * A gap between two swaps is the game's own time (drawing, or waiting on
 * something: a sound server, the X server's answer) plus the time the
 * machine kept it from running. On a busy machine the second part can reach
 * half a second; the kernel counts it, per thread, as run-queue wait (time
 * runnable but not running, /proc/.../schedstat). So each gap is also taken
 * less the run-queue wait of what the frame waits on: the game's main
 * thread and the most any of Mesa's rasterizers waited (the swap waits for
 * their work, done side by side), and of its X server (QUARMEL_GAPS_SERVER,
 * a pid) the main thread's and the most any other waited. Not the wait of
 * the game's other threads: a frame never waits on the sound thread or
 * SDL's device threads, and one that does is the game's fault even when
 * the machine kept them from running (and a device thread, awake every
 * period, gathers enough such wait to excuse most of a frame that truly
 * blocked). A thread that blocks waits on no run queue, so a frame that
 * blocks keeps its whole gap.
 *
 * From the first swap on it keeps the longest such own gap, with the wall
 * time and the run-queue wait of that frame, the longest wall gap, the
 * time from the first swap's start to the last swap, the main thread's
 * time on a CPU in that longest frame (little of it: the frame waited on
 * something; most: it worked, or the machine kept it from running in a way
 * no run queue counts) and when that frame ended, from the first swap's
 * start, and rewrites QUARMEL_GAPS_OUT with one line,
 *   "frames longest_own_us its_wall_us its_wait_us longest_wall_us span_us its_cpu_us its_end_us",
 * after every swap, so a game that hangs or is killed still leaves its
 * figures.
 *
 * Where the main thread stood in that longest frame goes beside it, to
 * QUARMEL_GAPS_OUT.stacks: a thread of the probe's own reads the main
 * thread's state, wait channel and kernel stack every 5 ms, and the
 * readings inside the longest frame are kept, each with its time from the
 * first swap's start. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef bool (*SwapFunction)(SDL_Window*);

enum { kMaxThreads = 256 };

/* Run-queue wait so far, in nanoseconds, of each thread of a process, and
 * whether the thread is one a frame waits for. */
typedef struct {
    int count;
    long long tid[kMaxThreads];
    long long waitNs[kMaxThreads];
    bool onPath[kMaxThreads];
} ThreadWaits;

static long long nowMicroseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

enum { kReadings = 128, kReadingText = 320 };
static const long long kReadingEveryUs = 5000;

typedef struct {
    long long at;
    char text[kReadingText];
} Reading;

/* The last kReadings of the main thread, a ring under readingsLock, which
 * either side holds only to copy one reading: the swap only tries it. */
static Reading readings[kReadings];
static unsigned long long readingCount;
static pthread_mutex_t readingsLock = PTHREAD_MUTEX_INITIALIZER;
static long long readMainTid;

/* A small file under /proc, whole, or "" where it cannot be read. */
static void readSmallFile(const char* path, char* text, size_t size) {
    text[0] = '\0';
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const ssize_t n = read(fd, text, size - 1);
    close(fd);
    text[n > 0 ? n : 0] = '\0';
}

/* "S futex_wait_queue: __futex_wait futex_wait ...": the state, the wait
 * channel and the kernel stack's functions (the stack readable by root only). */
static void readMainThread(char* text, size_t size) {
    char path[96];
    char stat[512];
    char wchan[96];
    char stack[2048];
    snprintf(path, sizeof path, "/proc/self/task/%lld/stat", readMainTid);
    readSmallFile(path, stat, sizeof stat);
    snprintf(path, sizeof path, "/proc/self/task/%lld/wchan", readMainTid);
    readSmallFile(path, wchan, sizeof wchan);
    snprintf(path, sizeof path, "/proc/self/task/%lld/stack", readMainTid);
    readSmallFile(path, stack, sizeof stack);
    const char* name = strrchr(stat, ')');
    int used = snprintf(text, size, "%c %s:", name != NULL && name[1] ? name[2] : '?',
                        wchan[0] ? wchan : "-");
    for (char* line = strtok(stack, "\n"); line != NULL && used < (int)size - 1;
         line = strtok(NULL, "\n")) {
        char* function = strchr(line, ']');
        function = function != NULL ? function + 2 : line;
        function[strcspn(function, "+")] = '\0';
        used += snprintf(text + used, size - (size_t)used, " %s", function);
    }
}

static void* readMainThreadForEver(void* unused) {
    (void)unused;
    for (;;) {
        Reading reading;
        reading.at = nowMicroseconds();
        readMainThread(reading.text, sizeof reading.text);
        pthread_mutex_lock(&readingsLock);
        readings[readingCount % kReadings] = reading;
        ++readingCount;
        pthread_mutex_unlock(&readingsLock);
        usleep((useconds_t)kReadingEveryUs);
    }
    return NULL;
}

/* The readings from `from` to `to`, each with its time from `origin`, into
 * the file; left as it was if the ring is being written to just now. */
static void keepReadings(int out, long long from, long long to, long long origin) {
    if (out < 0 || pthread_mutex_trylock(&readingsLock) != 0) {
        return;
    }
    static char text[kReadings * (kReadingText + 24)];
    size_t used = 0;
    const unsigned long long first = readingCount > kReadings ? readingCount - kReadings : 0;
    for (unsigned long long i = first; i < readingCount; ++i) {
        const Reading* reading = &readings[i % kReadings];
        if (reading->at >= from && reading->at <= to && used < sizeof text) {
            used += (size_t)snprintf(text + used, sizeof text - used, "  %8.1f ms: %s\n",
                                     (double)(reading->at - origin) / 1000.0, reading->text);
        }
    }
    pthread_mutex_unlock(&readingsLock);
    used = used < sizeof text ? used : sizeof text - 1;
    if (ftruncate(out, 0) == 0) {
        const ssize_t written = pwrite(out, text, used, 0);
        (void)written;
    }
}

/* A schedstat file's first two figures: the thread's time on a CPU and its
 * run-queue wait; -1 for a figure that cannot be read. */
static void readSchedstat(const char* path, long long* running, long long* waiting) {
    *running = -1;
    *waiting = -1;
    char text[128];
    readSmallFile(path, text, sizeof text);
    sscanf(text, "%lld %lld", running, waiting);
}

static long long runningNs(long long tid) {
    char path[96];
    snprintf(path, sizeof path, "/proc/self/task/%lld/schedstat", tid);
    long long running;
    long long waiting;
    readSchedstat(path, &running, &waiting);
    return running;
}

static long long runQueueWaitNs(const char* path) {
    long long running;
    long long waiting;
    readSchedstat(path, &running, &waiting);
    return waiting;
}

/* Whether a thread of the game is one its frames wait for: Mesa's
 * rasterizers, whose work each swap waits to be done. */
static bool rasterizes(long long pid, const char* tid) {
    char path[320];
    snprintf(path, sizeof path, "/proc/%lld/task/%s/comm", pid, tid);
    char name[32];
    readSmallFile(path, name, sizeof name);
    return strncmp(name, "llvmpipe-", 9) == 0;
}

/* A thread's place in a reading; -1 if it has none. */
static int indexIn(const ThreadWaits* waits, long long tid) {
    for (int i = 0; i < waits->count; ++i) {
        if (waits->tid[i] == tid) {
            return i;
        }
    }
    return -1;
}

/* Every thread of an X server is on the frame's path; of the game, only the
 * rasterizers (the main thread is counted apart). A thread's name is looked
 * at again only while it is not known as one and has waited since the last
 * reading: Mesa names its rasterizers once they run. */
static void readThreadWaits(long long pid, bool game, const ThreadWaits* before,
                            ThreadWaits* waits) {
    char path[320];
    snprintf(path, sizeof path, "/proc/%lld/task", pid);
    waits->count = 0;
    DIR* tasks = opendir(path);
    if (tasks == NULL) {
        return;
    }
    const struct dirent* entry;
    while ((entry = readdir(tasks)) != NULL && waits->count < kMaxThreads) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        snprintf(path, sizeof path, "/proc/%lld/task/%s/schedstat", pid, entry->d_name);
        const long long wait = runQueueWaitNs(path);
        if (wait >= 0) {
            const long long tid = atoll(entry->d_name);
            const int known = indexIn(before, tid);
            waits->tid[waits->count] = tid;
            waits->waitNs[waits->count] = wait;
            waits->onPath[waits->count] =
                !game || (known >= 0 && before->onPath[known]) ||
                ((known < 0 || wait > before->waitNs[known]) && rasterizes(pid, entry->d_name));
            waits->count++;
        }
    }
    closedir(tasks);
}

/* How much longer each thread waited in `now` than in `before`; a thread
 * that is new counts from zero. */
static long long grownWaitNs(const ThreadWaits* before, const ThreadWaits* now, int index) {
    const int i = indexIn(before, now->tid[index]);
    return i >= 0 ? now->waitNs[index] - before->waitNs[i] : now->waitNs[index];
}

/* A process's run-queue wait between two readings: its main thread's and
 * the most any other of its threads waited, as they work side by side. */
static long long processWaitNs(const ThreadWaits* before, const ThreadWaits* now,
                               long long mainTid) {
    long long mainNs = 0;
    long long otherNs = 0;
    for (int i = 0; i < now->count; ++i) {
        const long long grown = grownWaitNs(before, now, i);
        if (now->tid[i] == mainTid) {
            mainNs = grown;
        } else if (now->onPath[i] && grown > otherNs) {
            otherNs = grown;
        }
    }
    return mainNs + otherNs;
}

/* The run-queue wait, in microseconds, that lay on the frame's way between
 * two readings: the game's and the X server's. */
static long long frameWaitUs(const ThreadWaits* gameBefore, const ThreadWaits* gameNow,
                             const ThreadWaits* serverBefore, const ThreadWaits* serverNow,
                             long long mainTid, long long serverPid) {
    return (processWaitNs(gameBefore, gameNow, mainTid) +
            processWaitNs(serverBefore, serverNow, serverPid)) /
           1000;
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    static int out = -1;
    static int stacksOut = -1;
    static long long serverPid;
    static long long mainTid;
    static long long frames;
    static long long firstSwap;
    static long long lastSwap;
    static long long longestOwn;
    static long long longestOwnWall;
    static long long longestOwnWait;
    static long long longestOwnRunning;
    static long long longestOwnEnd;
    static long long mainRunning[2];
    static long long longestWall;
    static ThreadWaits game[2];
    static ThreadWaits server[2];
    static int current;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        const char* path = getenv("QUARMEL_GAPS_OUT");
        if (path != NULL) {
            out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        const char* pid = getenv("QUARMEL_GAPS_SERVER");
        serverPid = pid != NULL ? atoll(pid) : 0;
        mainTid = (long long)syscall(SYS_gettid);
        if (path != NULL) {
            char stacksPath[4096];
            snprintf(stacksPath, sizeof stacksPath, "%s.stacks", path);
            stacksOut = open(stacksPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        readMainTid = mainTid;
        pthread_t reader;
        if (pthread_create(&reader, NULL, readMainThreadForEver, NULL) == 0) {
            pthread_setname_np(reader, "gaps-reader");
            pthread_detach(reader);
        }
    }
    /* The span starts as the first swap is asked for: its frame's title is
     * up by then, and a test may go on from there. */
    if (frames == 0) {
        firstSwap = nowMicroseconds();
    }
    const bool result = realSwap(window);
    const long long now = nowMicroseconds();
    const int next = 1 - current;
    mainRunning[next] = runningNs(mainTid);
    readThreadWaits(getpid(), true, &game[current], &game[next]);
    if (serverPid > 0) {
        readThreadWaits(serverPid, false, &server[current], &server[next]);
    }
    if (frames > 0) {
        const long long wall = now - lastSwap;
        const long long wait = frameWaitUs(&game[current], &game[next], &server[current],
                                           &server[next], mainTid, serverPid);
        const long long own = wall > wait ? wall - wait : 0;
        if (own > longestOwn) {
            longestOwn = own;
            longestOwnWall = wall;
            longestOwnWait = wait;
            longestOwnRunning = (mainRunning[next] - mainRunning[current]) / 1000;
            longestOwnEnd = now - firstSwap;
            keepReadings(stacksOut, lastSwap, now, firstSwap);
        }
        if (wall > longestWall) {
            longestWall = wall;
        }
    }
    current = next;
    ++frames;
    if (out >= 0) {
        char line[192];
        const int length =
            snprintf(line, sizeof line, "%20lld %20lld %20lld %20lld %20lld %20lld %20lld %20lld\n",
                     frames, longestOwn, longestOwnWall, longestOwnWait, longestWall,
                     now - firstSwap, longestOwnRunning, longestOwnEnd);
        if (pwrite(out, line, (size_t)length, 0) < 0) {
            out = -1;
        }
    }
    /* The time reading the figures and writing them took is the probe's,
     * not the game's: a write into a file on a disk that other builds keep
     * busy can wait a good part of a second for the kernel's write-back. */
    lastSwap = nowMicroseconds();
    return result;
}
