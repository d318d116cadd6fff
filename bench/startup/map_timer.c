// map_timer: starts a program and reports when its main window maps and how much
// memory it holds after start.
//   map_timer SETTLE_MS PROGRAM [ARGS...]
// Prints "map_ms=<ms from start to the first map of a normal top-level window>
// cpu_ms=<CPU time the program used until then> rss_kb=<resident set SETTLE_MS
// after that map> size=<the window's width>x<height>" and ends the program (SIGKILL).
// Splash screens, menus and tooltips do not count: only a window with a title
// whose _NET_WM_WINDOW_TYPE is NORMAL (or which has none) and is not override-redirect.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int is_normal_window(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.override_redirect)
        return 0;
    Atom type_prop = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    Atom actual;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(d, w, type_prop, 0, 16, False, XA_ATOM, &actual, &format, &n, &after, &data) != Success)
        return 0;
    int normal_found = n == 0;
    for (unsigned long i = 0; i < n; ++i)
        if (((Atom*)data)[i] == normal)
            normal_found = 1;
    if (data)
        XFree(data);
    // Without a window manager Qt sets no type: the main window is the one with a title.
    char* name = NULL;
    const int titled = XFetchName(d, w, &name) && name && name[0];
    if (name)
        XFree(name);
    return normal_found && titled;
}

static long rss_kb(pid_t pid)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kb = -1;
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

// CPU time of every thread of the program so far (ns run on a CPU, from
// schedstat): unlike the time to the map, it hardly moves with the machine's load.
static double cpu_ms(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    double total = 0;
    if (!dir)
        return -1;
    for (struct dirent* e; (e = readdir(dir));) {
        if (e->d_name[0] == '.')
            continue;
        char file[400];
        snprintf(file, sizeof file, "%s/%s/schedstat", path, e->d_name);
        FILE* f = fopen(file, "r");
        unsigned long long ns = 0;
        if (f && fscanf(f, "%llu", &ns) == 1)
            total += ns / 1e6;
        if (f)
            fclose(f);
    }
    closedir(dir);
    return total;
}

static int ignore_errors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0; // a window may be gone before we look at it
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: map_timer SETTLE_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int settle = atoi(argv[1]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "map_timer: no display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    // Every window created under the root, and every map of one; a window
    // manager reparents, so children of its frames are watched too.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        perror("map_timer: exec");
        _exit(127);
    }
    double mapped = -1, cpu = -1;
    int width = 0, height = 0;
    while (mapped < 0) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "map_timer: %s ended before its window mapped\n", argv[2]);
            return 1;
        }
        if (now_ms() - start > 60000) {
            fprintf(stderr, "map_timer: no window within 60 s\n");
            kill(pid, SIGKILL);
            waitpid(pid, NULL, 0);
            return 1;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d))
                XSelectInput(d, e.xcreatewindow.window, SubstructureNotifyMask);
            if (e.type == MapNotify && mapped < 0 && is_normal_window(d, e.xmap.window)) {
                mapped = now_ms() - start;
                cpu = cpu_ms(pid);
                XWindowAttributes a;
                if (XGetWindowAttributes(d, e.xmap.window, &a)) {
                    width = a.width;
                    height = a.height;
                }
            }
        }
        if (mapped < 0) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(d), &fds);
            struct timeval tv = {0, 20000};
            select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
        }
    }
    usleep((useconds_t)settle * 1000);
    const long rss = rss_kb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    printf("map_ms=%.1f cpu_ms=%.1f rss_kb=%ld size=%dx%d\n", mapped, cpu, rss, width, height);
    XCloseDisplay(d);
    return 0;
}
