/* A stand-in for another program writing to a file while qln reads it, without racing a clock:
 * preloaded into qln (LD_PRELOAD), it changes the file named by CHANGE_FILE right after qln's first
 * read from it has returned, once, in the way CHANGE_HOW says:
 *   truncate  cut it to nothing
 *   append    add bytes at its end
 *   rewrite   write bytes over its start, keeping its size (the test first sets an old time of last
 *             modification, so that the rewrite moves it however coarse the clock)
 * Reads from every other file pass untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int changed;

static int is_target(int fd) {
    const char* path = getenv("CHANGE_FILE");
    struct stat a, b;
    return path != NULL && fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void change_once(int fd) {
    if (__atomic_load_n(&changed, __ATOMIC_ACQUIRE) || !is_target(fd)) return;
    if (__atomic_exchange_n(&changed, 1, __ATOMIC_ACQ_REL)) return;
    const char* how = getenv("CHANGE_HOW");
    const char* path = getenv("CHANGE_FILE");
    static const char bytes[] = "written by another program";
    int out = open(path, O_WRONLY);
    if (out < 0) return;
    if (how != NULL && how[0] == 't') {
        if (ftruncate(out, 0) != 0) _exit(99);
    } else if (how != NULL && how[0] == 'a') {
        if (pwrite(out, bytes, sizeof bytes, lseek(out, 0, SEEK_END)) < 0) _exit(99);
    } else {
        if (pwrite(out, bytes, sizeof bytes, 0) < 0) _exit(99);
    }
    close(out);
}

ssize_t read(int fd, void* buffer, size_t length) {
    static ssize_t (*real)(int, void*, size_t);
    if (real == NULL) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    ssize_t n = real(fd, buffer, length);
    if (n > 0) change_once(fd);
    return n;
}

ssize_t pread64(int fd, void* buffer, size_t length, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (real == NULL) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    ssize_t n = real(fd, buffer, length, offset);
    if (n > 0) change_once(fd);
    return n;
}

ssize_t pread(int fd, void* buffer, size_t length, off_t offset) { return pread64(fd, buffer, length, offset); }
