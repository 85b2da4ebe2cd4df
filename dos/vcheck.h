/* VCHECK: what the check tool's logic needs from the machine, and its
 * entry point. The logic (vcheck.c) is plain C that both Debian's bcc
 * (16-bit DOS .COM) and the host's compiler build; the folder walk and the
 * file dates come from vcheck_dos.c in DOS and from vcheck_posix.c in the
 * host's tests. The command line and the file formats are described at the
 * top of vcheck.c. */
#ifndef VORLANX_VCHECK_H
#define VORLANX_VCHECK_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit unsigned value: long is 32 bits in bcc, 64 on the host, where
 * every result is cut to 32 bits. bcc -ansi turns prototypes into
 * old-style declarations, which convert no argument: a vc_u32 parameter
 * takes a vc_u32 argument (0UL, never 0). */
typedef unsigned long vc_u32;

/* Exit codes. */
#define VC_GOOD 0   /* the check passed, or the job was done */
#define VC_FAILED 1 /* a check failed; the report says why */
#define VC_BROKEN \
  2 /* the tool could not do its job: bad arguments, unreadable or unwritable file */

/* DOS file attributes, as find-first takes and gives them. */
#define VC_ATTR_HIDDEN 0x02
#define VC_ATTR_SYSTEM 0x04
#define VC_ATTR_DIRECTORY 0x10

/* DOS's longest paths: a folder (as the current directory can be) and a
 * file in it, without the closing NUL. */
#define VC_FOLDER_MAX 64
#define VC_PATH_MAX 79

/* One search of a folder, as find-first/find-next keep it. */
struct vc_dir {
  char dta[44];       /* DOS: the disk transfer area that holds the search's state */
  void* handle;       /* host: the open directory */
  char name[13];      /* the entry found: its name, 8.3 */
  unsigned char attr; /* its attributes (VC_ATTR_...) */
};

/* Starts a search of `folder` ("W:\SUB", "W:" for the root of W:) for its
 * plain entries and those whose attributes are among `attrs`: 1 with the
 * first in d->name and d->attr, 0 when there is none, -1 when the folder
 * cannot be read. */
int vc_dir_first(struct vc_dir* d, const char* folder, int attrs);
/* The next entry: 1, 0 at the end, -1 on an error. */
int vc_dir_next(struct vc_dir* d);
/* Ends a search (before its end too). */
void vc_dir_end(struct vc_dir* d);

/* Opens a file by its DOS path, modes as fopen's ("rb", "wb"). */
FILE* vc_open(const char* path, const char* mode);

/* A file read at chosen offsets, the members file (bcc's fseek cannot
 * reach past 32 KiB): its handle, or -1. */
int vc_rec_open(const char* path);
/* Reads `n` bytes at offset `at`: how many were read, -1 on an error. */
int vc_rec_read(int handle, vc_u32 at, unsigned char* bytes, unsigned n);
/* The file's size; VC_NO_SIZE on an error. */
#define VC_NO_SIZE 0xFFFFFFFFUL
vc_u32 vc_rec_size(int handle);
void vc_rec_close(int handle);

/* Removes a file by its DOS path: 0 when done. */
int vc_remove(const char* path);
/* Removes an empty folder by its DOS path: 0 when done. */
int vc_rmdir(const char* path);

/* The DOS date and time of a file (as INT 21h 5700h gives them), and
 * setting them: 0 when done, -1 when not. */
int vc_get_stamp(const char* path, unsigned* date, unsigned* time);
int vc_set_stamp(const char* path, unsigned date, unsigned time);

/* Updates a CRC-32 (ZIP's and ARJ's, kept inverted while it runs: start
 * with 0xFFFFFFFF, invert at the end) by `n` bytes, with the table of
 * vc_crc_table. */
vc_u32 vc_crc_update(vc_u32 crc, const unsigned char* bytes, unsigned n, const vc_u32* table);

/* The tool: its arguments as main has them; returns its exit code. */
int vc_run(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
