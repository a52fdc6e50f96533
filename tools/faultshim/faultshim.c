/* faultshim.so: preloaded into a program under test, it counts the C
 * library's file calls on paths under given directories and makes one of
 * them fail, or sends the program a signal just before it, so that a test
 * can walk a fault through every file call of a run.
 *
 * FAULT_PATHS  colon-separated directories; a call counts when its path is
 *              under one of them, or when it works on a descriptor or
 *              directory stream opened there
 * FAULT_LOG    file that gets one line per counted call: "N call path"
 * FAULT_AT     the counted call (from 1) to act on
 * FAULT_ERRNO  make that call fail with this error (ENOSPC, EIO, ...)
 * FAULT_SIGNAL instead send this signal (KILL, TERM, INT, HUP) first
 *
 * The *at calls name their file by the path of the directory descriptor
 * they are given (known for every descriptor the program opened by path or
 * by openat from a known one, and for their duplicates). Opens with O_PATH
 * (a directory walk's steps, which read no file) are not counted.
 *
 * Only calls the program makes through the dynamic linker are seen; the C
 * library's calls inside itself (stdio's writes) are not.
 */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): the feature macro that RTLD_NEXT needs */
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_FDS 1024
#define MAX_DIRS 64
#define MAX_ROOTS 8

static char roots[MAX_ROOTS][PATH_MAX];
static int root_count = -1;
static char* tracked_fd[MAX_FDS]; /* the path it was opened with */
static char* fd_path[MAX_FDS];    /* the same for every descriptor, watched or not */
static DIR* tracked_dir[MAX_DIRS];
static char* tracked_dir_path[MAX_DIRS];
static unsigned long counted;
static unsigned long fault_at;
static int fault_errno;
static int fault_signal;
static int log_fd = -1;

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }
/* The POSIX way to turn dlsym's answer into a function pointer. `type`
 * cannot stand in parentheses in a declaration. */
#define REAL(type, name, args)                                      \
  static type(*real) args; /* NOLINT(bugprone-macro-parentheses) */ \
  if (!real) *(void**)&real = next(name)

static int parse_errno(const char* s) {
  static const struct {
    const char* name;
    int value;
  } names[] = {
      {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EMFILE", EMFILE}, {"EACCES", EACCES},
      {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"ENOMEM", ENOMEM},
  };
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (strcmp(s, names[i].name) == 0) return names[i].value;
  }
  return atoi(s);
}

static int parse_signal(const char* s) {
  if (strcmp(s, "KILL") == 0) return SIGKILL;
  if (strcmp(s, "TERM") == 0) return SIGTERM;
  if (strcmp(s, "INT") == 0) return SIGINT;
  if (strcmp(s, "HUP") == 0) return SIGHUP;
  return atoi(s);
}

static void init(void) {
  if (root_count >= 0) return;
  root_count = 0;
  const char* paths = getenv("FAULT_PATHS");
  while (paths && *paths && root_count < MAX_ROOTS) {
    const char* end = strchr(paths, ':');
    size_t n = end ? (size_t)(end - paths) : strlen(paths);
    if (n > 0 && n < PATH_MAX) {
      memcpy(roots[root_count], paths, n);
      roots[root_count][n] = '\0';
      ++root_count;
    }
    paths = end ? end + 1 : paths + n;
  }
  const char* at = getenv("FAULT_AT");
  fault_at = at ? strtoul(at, NULL, 10) : 0;
  const char* e = getenv("FAULT_ERRNO");
  fault_errno = e ? parse_errno(e) : EIO;
  const char* sig = getenv("FAULT_SIGNAL");
  fault_signal = sig ? parse_signal(sig) : 0;
  const char* log = getenv("FAULT_LOG");
  if (log) {
    REAL(int, "open", (const char*, int, ...));
    log_fd = real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
}

static int under_roots(const char* path) {
  init();
  if (!path) return 0;
  for (int i = 0; i < root_count; ++i) {
    size_t n = strlen(roots[i]);
    if (strncmp(path, roots[i], n) == 0 && (path[n] == '\0' || path[n] == '/')) return 1;
  }
  return 0;
}

static int fd_tracked(int fd) { return fd >= 0 && fd < MAX_FDS && tracked_fd[fd]; }
static void track_fd(int fd, const char* path) {
  if (fd < 0 || fd >= MAX_FDS) return;
  free(tracked_fd[fd]);
  tracked_fd[fd] = path ? strdup(path) : NULL;
}

static void remember_path(int fd, const char* path) {
  if (fd < 0 || fd >= MAX_FDS) return;
  free(fd_path[fd]);
  fd_path[fd] = path ? strdup(path) : NULL;
}

/* The path an *at call names: name itself when absolute, otherwise under
 * the directory descriptor's path (or the current directory's). */
static const char* at_path(int dir_fd, const char* name, char* buffer) {
  if (!name || name[0] == '/') return name;
  const char* dir = NULL;
  char cwd[PATH_MAX];
  if (dir_fd == AT_FDCWD) {
    dir = getcwd(cwd, sizeof cwd);
  } else if (dir_fd >= 0 && dir_fd < MAX_FDS) {
    dir = fd_path[dir_fd];
  }
  if (!dir) return name;
  snprintf(buffer, PATH_MAX, "%s/%s", strcmp(dir, "/") == 0 ? "" : dir, name);
  return buffer;
}

/* Counts a call; returns nonzero when this call is to fail (errno is set). */
static int count(const char* call, const char* what) {
  init();
  unsigned long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (log_fd >= 0) {
    char line[PATH_MAX + 64];
    int len = snprintf(line, sizeof line, "%lu %s %s\n", n, call, what ? what : "");
    if (len > (int)sizeof line) len = (int)sizeof line;
    REAL(ssize_t, "write", (int, const void*, size_t));
    if (real(log_fd, line, (size_t)len) < 0) { /* the log is the test's, not the program's */
    }
  }
  if (n != fault_at) return 0;
  if (fault_signal) {
    kill(getpid(), fault_signal);
    return 0;
  }
  errno = fault_errno;
  return 1;
}

static const char* fd_name(int fd) { return fd_tracked(fd) ? tracked_fd[fd] : "?"; }

int open(const char* path, int flags, ...) {
  REAL(int, "open", (const char*, int, ...));
  mode_t mode = 0;
  if (flags & (O_CREAT | __O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  int watched = under_roots(path);
  if (watched && count("open", path)) return -1;
  int fd = real(path, flags, mode);
  if (watched) track_fd(fd, path);
  remember_path(fd, path);
  return fd;
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir_fd, const char* name, int flags, ...) {
  REAL(int, "openat", (int, const char*, int, ...));
  mode_t mode = 0;
  if (flags & (O_CREAT | __O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  char buffer[PATH_MAX];
  const char* path = at_path(dir_fd, name, buffer);
  int watched = !(flags & O_PATH) && under_roots(path);
  if (watched && count("openat", path)) return -1;
  int fd = real(dir_fd, name, flags, mode);
  if (watched) track_fd(fd, path);
  remember_path(fd, path);
  return fd;
}
int openat64(int dir_fd, const char* name, int flags, ...) __attribute__((alias("openat")));

#define AT_CALL(ret, name, params, args, dir_fd, file)      \
  ret name params {                                         \
    REAL(ret, #name, params);                               \
    char buffer[PATH_MAX];                                  \
    const char* path = at_path(dir_fd, file, buffer);       \
    if (under_roots(path) && count(#name, path)) return -1; \
    return real args;                                       \
  }

AT_CALL(int, mkdirat, (int d, const char* p, mode_t m), (d, p, m), d, p)
AT_CALL(int, unlinkat, (int d, const char* p, int f), (d, p, f), d, p)
AT_CALL(int, renameat, (int od, const char* o, int nd, const char* n), (od, o, nd, n), nd, n)

// Remembers which watched path a directory stream reads, for readdir's count.
static void track_dir(DIR* d, const char* path) {
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (!tracked_dir[i]) {
      tracked_dir[i] = d;
      free(tracked_dir_path[i]);
      tracked_dir_path[i] = strdup(path);
      return;
    }
  }
}

DIR* fdopendir(int fd) {
  REAL(DIR*, "fdopendir", (int));
  const char* path = fd >= 0 && fd < MAX_FDS ? fd_path[fd] : NULL;
  int watched = under_roots(path);
  if (watched && count("fdopendir", path)) return NULL;
  DIR* d = real(fd);
  if (watched && d) track_dir(d, path);
  return d;
}

int mkostemp(char* template_path, int flags) {
  REAL(int, "mkostemp", (char*, int));
  int watched = under_roots(template_path);
  if (watched && count("mkostemp", template_path)) return -1;
  int fd = real(template_path, flags);
  if (watched) track_fd(fd, template_path);
  return fd;
}

DIR* opendir(const char* path) {
  REAL(DIR*, "opendir", (const char*));
  int watched = under_roots(path);
  if (watched && count("opendir", path)) return NULL;
  DIR* d = real(path);
  if (watched && d) track_dir(d, path);
  return d;
}

static const char* dir_tracked(DIR* d) {
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (d && tracked_dir[i] == d) return tracked_dir_path[i];
  }
  return NULL;
}

struct dirent* readdir(DIR* d) {
  REAL(struct dirent*, "readdir", (DIR*));
  const char* path = dir_tracked(d);
  if (path && count("readdir", path)) return NULL;
  return real(d);
}
struct dirent64* readdir64(DIR* d) __attribute__((alias("readdir")));

int closedir(DIR* d) {
  REAL(int, "closedir", (DIR*));
  const char* path = dir_tracked(d);
  int watched = path != NULL && count("closedir", path);
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (tracked_dir[i] == d) tracked_dir[i] = NULL;
  }
  int result = real(d);
  return watched ? -1 : result;
}

#define PATH_CALL(ret, name, params, args, path)            \
  ret name params {                                         \
    REAL(ret, #name, params);                               \
    if (under_roots(path) && count(#name, path)) return -1; \
    return real args;                                       \
  }

PATH_CALL(int, stat, (const char* p, struct stat* st), (p, st), p)
PATH_CALL(int, lstat, (const char* p, struct stat* st), (p, st), p)
PATH_CALL(int, mkdir, (const char* p, mode_t m), (p, m), p)
PATH_CALL(int, unlink, (const char* p), (p), p)
PATH_CALL(int, rename, (const char* a, const char* b), (a, b), b)

char* realpath(const char* p, char* resolved) {
  REAL(char*, "realpath", (const char*, char*));
  if (under_roots(p) && count("realpath", p)) return NULL;
  return real(p, resolved);
}

#define FD_CALL(ret, name, params, args, fd)                    \
  ret name params {                                             \
    REAL(ret, #name, params);                                   \
    if (fd_tracked(fd) && count(#name, fd_name(fd))) return -1; \
    return real args;                                           \
  }

FD_CALL(int, fstat, (int fd, struct stat* st), (fd, st), fd)
FD_CALL(ssize_t, pread, (int fd, void* b, size_t n, off_t o), (fd, b, n, o), fd)
FD_CALL(ssize_t, pwrite, (int fd, const void* b, size_t n, off_t o), (fd, b, n, o), fd)
FD_CALL(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n), fd)
FD_CALL(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n), fd)
FD_CALL(int, fsync, (int fd), (fd), fd)
FD_CALL(int, fdatasync, (int fd), (fd), fd)
FD_CALL(int, ftruncate, (int fd, off_t n), (fd, n), fd)
FD_CALL(int, fchmod, (int fd, mode_t m), (fd, m), fd)
FD_CALL(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g), fd)
FD_CALL(int, flock, (int fd, int op), (fd, op), fd)
ssize_t pread64(int, void*, size_t, off_t) __attribute__((alias("pread")));

ssize_t copy_file_range(int in, loff_t* in_off, int out, loff_t* out_off, size_t n, unsigned flags) {
  REAL(ssize_t, "copy_file_range", (int, loff_t*, int, loff_t*, size_t, unsigned));
  if ((fd_tracked(in) || fd_tracked(out)) && count("copy_file_range", fd_tracked(out) ? fd_name(out) : fd_name(in))) {
    return -1;
  }
  return real(in, in_off, out, out_off, n, flags);
}
ssize_t pwrite64(int, const void*, size_t, off_t) __attribute__((alias("pwrite")));

int fcntl(int fd, int cmd, ...) {
  REAL(int, "fcntl", (int, int, ...));
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (fd_tracked(fd) && count("fcntl", fd_name(fd))) return -1;
  int result = real(fd, cmd, arg);
  if ((cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC) && result >= 0 && fd >= 0 && fd < MAX_FDS) {
    if (fd_tracked(fd)) track_fd(result, tracked_fd[fd]);
    remember_path(result, fd_path[fd]);
  }
  return result;
}

int close(int fd) {
  REAL(int, "close", (int));
  int failing = fd_tracked(fd) && count("close", fd_name(fd));
  track_fd(fd, NULL);
  remember_path(fd, NULL);
  /* The descriptor is gone either way, as with a real failing close. */
  int result = real(fd);
  return failing ? -1 : result;
}
