/* The check tool's machine on a POSIX host, for the tests of its logic: DOS
 * paths with '\' are host paths with '/', a folder's search is readdir, the
 * owner's execute bit of a file stands for DOS's hidden attribute and the
 * group's for its system attribute (DOS files have no execute bits), and
 * the DOS date and time are the file's modification time in local time. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "vcheck.h"

/* `path` with '/' for '\': "" stays "", which is the current folder. */
static void host_path(char* to, const char* path, size_t room) {
  size_t i;
  for (i = 0; path[i] && i + 1 < room; ++i) to[i] = path[i] == '\\' ? '/' : path[i];
  to[i] = 0;
}

/* A search on the host: what vc_dir's handle points to. */
struct search {
  DIR* dir;          /* the open folder */
  int attrs;         /* the attributes asked for */
  char folder[4096]; /* its host path, for the stat of each entry */
};

int vc_dir_first(struct vc_dir* d, const char* folder, int attrs) {
  struct search* s = (struct search*)malloc(sizeof *s);
  d->handle = s;
  if (!s) return -1;
  host_path(s->folder, folder, sizeof s->folder);
  if (!s->folder[0]) strcpy(s->folder, ".");
  s->attrs = attrs;
  s->dir = opendir(s->folder);
  if (!s->dir) {
    free(s);
    d->handle = NULL;
    return -1;
  }
  return vc_dir_next(d);
}

int vc_dir_next(struct vc_dir* d) {
  struct search* s = (struct search*)d->handle;
  struct dirent* e;
  struct stat st;
  char full[8192];
  for (;;) {
    errno = 0;
    e = readdir(s->dir);
    if (!e) return errno ? -1 : 0;
    if (strlen(e->d_name) >= sizeof d->name) continue;
    snprintf(full, sizeof full, "%s/%s", s->folder, e->d_name);
    if (stat(full, &st) != 0) return -1;
    d->attr = 0;
    if (S_ISDIR(st.st_mode)) d->attr |= VC_ATTR_DIRECTORY;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) d->attr |= VC_ATTR_HIDDEN;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IXGRP)) d->attr |= VC_ATTR_SYSTEM;
    /* As DOS: an entry with an attribute the search did not ask for is left out. */
    if (d->attr & ~s->attrs & (VC_ATTR_HIDDEN | VC_ATTR_SYSTEM | VC_ATTR_DIRECTORY)) continue;
    strcpy(d->name, e->d_name);
    return 1;
  }
}

void vc_dir_end(struct vc_dir* d) {
  struct search* s = (struct search*)d->handle;
  if (!s) return;
  closedir(s->dir);
  free(s);
  d->handle = NULL;
}

FILE* vc_open(const char* path, const char* mode) {
  char host[4096];
  struct stat st;
  host_path(host, path, sizeof host);
  /* DOS opens no folder as a file. */
  if (stat(host, &st) == 0 && S_ISDIR(st.st_mode)) return NULL;
  return fopen(host, mode);
}

int vc_rec_open(const char* path) {
  char host[4096];
  struct stat st;
  host_path(host, path, sizeof host);
  if (stat(host, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return open(host, O_RDONLY);
}

int vc_rec_read(int handle, vc_u32 at, unsigned char* bytes, unsigned n) {
  return (int)pread(handle, bytes, n, (off_t)at);
}

vc_u32 vc_rec_size(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || st.st_size < 0) return VC_NO_SIZE;
  return (vc_u32)st.st_size;
}

void vc_rec_close(int handle) {
  close(handle);
}

int vc_remove(const char* path) {
  char host[4096];
  struct stat st;
  host_path(host, path, sizeof host);
  /* As DOS: files only, never a device or a link's target. */
  if (lstat(host, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return unlink(host);
}

int vc_rmdir(const char* path) {
  char host[4096];
  struct stat st;
  host_path(host, path, sizeof host);
  if (lstat(host, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  return rmdir(host);
}

int vc_get_stamp(const char* path, unsigned* date, unsigned* time_of_day) {
  char host[4096];
  struct stat st;
  struct tm t;
  host_path(host, path, sizeof host);
  if (stat(host, &st) != 0 || !S_ISREG(st.st_mode) || !localtime_r(&st.st_mtime, &t)) return -1;
  *date = (unsigned)((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  *time_of_day = (unsigned)(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return 0;
}

int vc_set_stamp(const char* path, unsigned date, unsigned time_of_day) {
  char host[4096];
  struct stat st;
  struct tm t;
  struct timeval times[2];
  host_path(host, path, sizeof host);
  if (stat(host, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  memset(&t, 0, sizeof t);
  t.tm_year = (int)(date >> 9) + 80;
  t.tm_mon = (int)((date >> 5) & 15) - 1;
  t.tm_mday = (int)(date & 31);
  t.tm_hour = (int)(time_of_day >> 11);
  t.tm_min = (int)((time_of_day >> 5) & 63);
  t.tm_sec = (int)(time_of_day & 31) * 2;
  t.tm_isdst = -1;
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_usec = times[1].tv_usec = 0;
  return utimes(host, times) == 0 ? 0 : -1;
}
