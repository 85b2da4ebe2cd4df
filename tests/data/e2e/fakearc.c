/* A stand-in DOS archiver for the end-to-end tests that really stores
 * files: as a packer it writes the current folder's files (subfolders,
 * hidden and system files included) into one archive with their paths and
 * sizes, as an extractor it writes them back. One fault at a time can be
 * switched on, so that a test sees which check of the batch catches it.
 *
 * Built with bcc -ansi -Md into a .COM, linked with the check tool's DOS
 * calls (dos/vcheck_dos.c, whose main is left out); the tests give it an
 * MZ header and put it in C:\ARC under the name of the archiver it stands
 * in for (ARJ.EXE, LHA.EXE, PKUNZIP.EXE, ...). It reads that name from
 * DOS (the program's path after its environment) and appends the name and
 * its command tail to C:\RAN.TXT.
 *
 * What it does is chosen by the first word of its command tail:
 *
 *   first word                  role
 *   a, -a...                    pack: the archive is the first word after
 *   m, -m...                    it that is not a switch (- or /), with the
 *                               program's extension when it has none; m
 *                               deletes what it packed (folders too)
 *   x, e, -d, -e, -x            extract the archive into the current folder
 *   s                           self-extracting: <archive>.LZH copied to
 *                               <archive>.EXE behind the text "SFX"
 *   c                           comment: does nothing to the archive
 *                               (with the program's extension when it has
 *                               none), unless the fault is CUT
 *
 * The archive: ZIP local headers and stored data, no central directory,
 * so that the tests can also hand it ZIP originals they write themselves.
 * The CRC-32 fields are written as 0 (nothing reads them back).
 *
 *   offset  size  field (low byte first)
 *        0     4  50 4B 03 04
 *        8     2  method: 0, stored
 *       18     4  compressed size
 *       22     4  size
 *       26     2  name length
 *       28     2  extra field length
 *       30     -  name ('\' or '/' between its parts), extra, data
 *
 * The fault: C:\FAULT.TXT, when there, holds one line "<program> <fault>"
 * (e.g. "ARJ HALF"); only the program of that name acts on it:
 *
 *   fault    role     effect
 *   LEAVE    pack     the first file found is not packed (nor deleted)
 *   BYTE     pack     the first byte of the first file that has one is
 *                     stored changed
 *   NOSUB    pack     subfolders are not packed (nor deleted)
 *   HALF     pack     only the first half of the archive's bytes is
 *                     written; the exit code is still 0
 *   FAIL     pack     the whole archive is written, and the exit code is 1
 *   FLAT     extract  members are written without their folders, so two
 *                     of one name overwrite each other
 *   SKIP     extract  the first member is not written
 *   CUT      comment  the archive is left empty, as by a rewrite cut short;
 *                     the exit code is still 0
 *
 * Exit codes: 0 done, 1 a file could not be read or written, 2 bad
 * command line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vcheck.h"

/* Offsets of a local header's fields, and its size. */
#define H_METHOD 8
#define H_CSIZE 18
#define H_SIZE 22
#define H_NAME_LEN 26
#define H_EXTRA_LEN 28
#define H_FIXED 30

#define PATH_MAX_ 80
#define COPY_BUFFER 4096

/* The faults of FAULT.TXT. */
#define F_NONE 0
#define F_LEAVE 1
#define F_BYTE 2
#define F_NOSUB 3
#define F_HALF 4
#define F_FLAT 5
#define F_SKIP 6
#define F_FAIL 7
#define F_CUT 8

/* The extension each packer gives an archive named without one. Columns:
 * the program's name, its extension. */
struct packer_ext {
  char* program;
  char* ext;
};
static struct packer_ext packer_exts[] = {
    {"ARJ", ".ARJ"},   {"LHA", ".LZH"}, {"LHARC", ".LZH"}, {"PKZIP", ".ZIP"},
    {"PKPAK", ".ARC"}, {"PAK", ".PAK"}, {"HA", ".HA"},     {0, 0},
};
static char* fault_names[] = {"",     "LEAVE", "BYTE", "NOSUB", "HALF",
                              "FLAT", "SKIP",  "FAIL", "CUT",   0};

int dos_mkdir(char* path);
int dos_rmdir(char* path);
int dos_program_name(char* to, int max);

static unsigned char buffer[COPY_BUFFER];
static char program[PATH_MAX_];
static int fault;
static int fault_used; /* LEAVE, BYTE, SKIP act once */
static vc_u32 budget;  /* HALF: bytes still to be written */
static vc_u32 total;   /* HALF's first pass: the archive's size */
static int counting;   /* HALF's first pass: nothing written */
static int moving;     /* m: delete what was packed */

static void put16(unsigned char* at, unsigned v) {
  at[0] = (unsigned char)(v & 255);
  at[1] = (unsigned char)(v >> 8);
}
static void put32(unsigned char* at, vc_u32 v) {
  put16(at, (unsigned)(v & 0xFFFFUL));
  put16(at + 2, (unsigned)((v >> 16) & 0xFFFFUL));
}
static unsigned get16(unsigned char* at) {
  return (unsigned)at[0] | ((unsigned)at[1] << 8);
}
static vc_u32 get32(unsigned char* at) {
  return (vc_u32)get16(at) | ((vc_u32)get16(at + 2) << 16);
}

/* Writes n bytes, within HALF's budget: 0 when done. */
static int out(FILE* f, unsigned char* bytes, unsigned n) {
  if (counting) {
    total += (vc_u32)n;
    return 0;
  }
  if (fault == F_HALF) {
    if (budget < (vc_u32)n) n = (unsigned)budget;
    budget -= (vc_u32)n;
  }
  return (n == 0 || fwrite(bytes, 1, n, f) == n) ? 0 : -1;
}

/* Packs the file at `path` (its name in the archive: path + skip). */
static int pack_file(FILE* f, char* path, unsigned skip) {
  unsigned char head[H_FIXED];
  FILE* in;
  vc_u32 size = 0UL;
  unsigned got;
  int first = 1;
  in = fopen(path, "rb");
  if (!in) return -1;
  while ((got = (unsigned)fread(buffer, 1, COPY_BUFFER, in)) > 0) size += (vc_u32)got;
  fseek(in, 0L, 0);
  memset(head, 0, sizeof head);
  head[0] = 'P';
  head[1] = 'K';
  head[2] = 3;
  head[3] = 4;
  put32(head + H_CSIZE, size);
  put32(head + H_SIZE, size);
  put16(head + H_NAME_LEN, (unsigned)strlen(path + skip));
  if (out(f, head, H_FIXED) || out(f, (unsigned char*)path + skip, (unsigned)strlen(path + skip))) {
    fclose(in);
    return -1;
  }
  while ((got = (unsigned)fread(buffer, 1, COPY_BUFFER, in)) > 0) {
    if (first && fault == F_BYTE && !fault_used && !counting) {
      buffer[0] ^= 0x20;
      fault_used = 1;
    }
    first = 0;
    if (out(f, buffer, got)) {
      fclose(in);
      return -1;
    }
  }
  fclose(in);
  if (moving && !counting) unlink(path);
  return 0;
}

/* Packs the folder path[0..len) and its subfolders. */
static int pack_folder(FILE* f, char* path, unsigned len, unsigned skip) {
  struct vc_dir d;
  int r;
  unsigned n;
  for (r = vc_dir_first(&d, len ? path : ".", VC_ATTR_HIDDEN | VC_ATTR_SYSTEM | VC_ATTR_DIRECTORY);
       r == 1; r = vc_dir_next(&d)) {
    if (d.name[0] == '.') continue;
    n = (unsigned)strlen(d.name);
    if (len + n + 2 >= PATH_MAX_) return -1;
    path[len] = 0;
    if (len) strcat(path, "\\");
    strcat(path, d.name);
    n = (unsigned)strlen(path);
    if (d.attr & VC_ATTR_DIRECTORY) {
      if (fault == F_NOSUB) continue;
      if (pack_folder(f, path, n, skip)) return -1;
      path[n] = 0;
      if (moving && !counting) dos_rmdir(path);
    } else if (fault == F_LEAVE && !fault_used) {
      if (!counting) fault_used = 1;
    } else if (pack_file(f, path, skip)) {
      return -1;
    }
  }
  vc_dir_end(&d);
  path[len] = 0;
  return r < 0 ? -1 : 0;
}

/* Makes the folders of `path` that are not there yet. */
static void make_folders(char* path) {
  char* p;
  for (p = path; *p; ++p) {
    if (*p != '\\') continue;
    *p = 0;
    dos_mkdir(path);
    *p = '\\';
  }
}

static int extract(char* archive) {
  unsigned char head[H_FIXED];
  char name[PATH_MAX_];
  char* base;
  unsigned len, extra, got, i;
  vc_u32 size;
  int skipping;
  FILE* f = fopen(archive, "rb");
  FILE* to;
  if (!f) return 1;
  while (fread(head, 1, H_FIXED, f) == H_FIXED && head[0] == 'P' && head[1] == 'K' &&
         head[2] == 3 && head[3] == 4) {
    len = get16(head + H_NAME_LEN);
    extra = get16(head + H_EXTRA_LEN);
    size = get32(head + H_CSIZE);
    if (len == 0 || len >= PATH_MAX_ || fread(name, 1, len, f) != len) break;
    name[len] = 0;
    for (i = 0; i < len; ++i) {
      if (name[i] == '/') name[i] = '\\';
    }
    while (extra--) fgetc(f);
    skipping = fault == F_SKIP && !fault_used;
    if (skipping) fault_used = 1;
    base = name;
    if (fault == F_FLAT && strrchr(name, '\\')) base = strrchr(name, '\\') + 1;
    if (base == name) make_folders(name);
    to = skipping ? (FILE*)0 : fopen(base, "wb");
    if (!skipping && !to) {
      fclose(f);
      return 1;
    }
    /* A member cut short (HALF) gives what is there. */
    while (size > 0UL) {
      got = size > (vc_u32)COPY_BUFFER ? COPY_BUFFER : (unsigned)size;
      got = (unsigned)fread(buffer, 1, got, f);
      if (got == 0) break;
      if (to && fwrite(buffer, 1, got, to) != got) {
        fclose(to);
        fclose(f);
        return 1;
      }
      size -= (vc_u32)got;
    }
    if (to) fclose(to);
  }
  fclose(f);
  return 0;
}

/* The self-extracting step: <archive>.LZH behind "SFX" as <archive>.EXE. */
static int self_extracting(char* archive) {
  char from[PATH_MAX_], to_name[PATH_MAX_];
  FILE *f, *to;
  unsigned got;
  if (strlen(archive) + 5 > PATH_MAX_) return 2;
  strcpy(from, archive);
  strcat(from, ".LZH");
  strcpy(to_name, archive);
  strcat(to_name, ".EXE");
  f = fopen(from, "rb");
  if (!f) return 1;
  to = fopen(to_name, "wb");
  if (!to) return 1;
  fwrite("SFX", 1, 3, to);
  while ((got = (unsigned)fread(buffer, 1, COPY_BUFFER, f)) > 0) fwrite(buffer, 1, got, to);
  fclose(f);
  fclose(to);
  return 0;
}

/* Reads C:\FAULT.TXT: the fault when it names this program. */
static void read_fault(void) {
  char line[40], *blank;
  int i;
  FILE* f = fopen("C:\\FAULT.TXT", "rb");
  if (!f) return;
  i = (int)fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[i < 0 ? 0 : i] = 0;
  for (i = 0; line[i]; ++i) {
    if (line[i] == '\r' || line[i] == '\n') line[i] = 0;
  }
  blank = strchr(line, ' ');
  if (!blank) return;
  *blank++ = 0;
  if (strcmp(line, program) != 0) return;
  for (i = 1; fault_names[i]; ++i) {
    if (strcmp(blank, fault_names[i]) == 0) fault = i;
  }
}

/* Appends the program's name and its arguments to C:\RAN.TXT. */
static void record(int argc, char** argv) {
  int i;
  /* bcc's "a" mode truncates: the end is sought instead. */
  FILE* f = fopen("C:\\RAN.TXT", "r+b");
  if (f) fseek(f, 0L, 2);
  if (!f) f = fopen("C:\\RAN.TXT", "wb");
  if (!f) return;
  fputs(program, f);
  for (i = 1; i < argc; ++i) {
    fputc(' ', f);
    fputs(argv[i], f);
  }
  fputs("\r\n", f);
  fclose(f);
}

int main(argc, argv)
int argc;
char** argv;
{
  char archive[PATH_MAX_], path[PATH_MAX_], verb[8], *dot, *slash;
  int i;
  FILE* f;

  /* The program's name without its folder and extension. */
  if (dos_program_name(path, PATH_MAX_) != 0) path[0] = 0;
  slash = strrchr(path, '\\');
  strcpy(program, slash ? slash + 1 : path);
  dot = strchr(program, '.');
  if (dot) *dot = 0;
  record(argc, argv);
  read_fault();

  if (argc < 3) return 2;
  strncpy(verb, argv[1], sizeof verb - 1);
  verb[sizeof verb - 1] = 0;
  for (i = 0; verb[i]; ++i) {
    if (verb[i] >= 'A' && verb[i] <= 'Z') verb[i] = (char)(verb[i] - 'A' + 'a');
  }
  for (i = 2; i < argc && (argv[i][0] == '-' || argv[i][0] == '/'); ++i) {
  }
  if (i >= argc || strlen(argv[i]) + 5 > PATH_MAX_) return 2;
  strcpy(archive, argv[i]);

  if (strcmp(verb, "x") == 0 || strcmp(verb, "e") == 0 || strcmp(verb, "-d") == 0 ||
      strcmp(verb, "-e") == 0 || strcmp(verb, "-x") == 0) {
    return extract(archive);
  }
  if (strcmp(verb, "s") == 0) return self_extracting(archive);
  if (verb[0] == '-') verb[0] = verb[1];
  if (verb[0] != 'a' && verb[0] != 'm' && strcmp(verb, "c") != 0) return 2;
  moving = verb[0] == 'm';

  slash = strrchr(archive, '\\');
  if (!strchr(slash ? slash : archive, '.')) {
    for (i = 0; packer_exts[i].program; ++i) {
      if (strcmp(packer_exts[i].program, program) == 0) strcat(archive, packer_exts[i].ext);
    }
  }
  if (strcmp(verb, "c") == 0) {
    if (fault == F_CUT) {
      f = fopen(archive, "wb");
      if (!f || fclose(f) != 0) return 1;
    }
    return 0;
  }
  path[0] = 0;
  if (fault == F_HALF) {
    counting = 1;
    if (pack_folder((FILE*)0, path, 0, 0)) return 1;
    counting = 0;
    budget = total / 2UL;
  }
  f = fopen(archive, "wb");
  if (!f) return 1;
  if (pack_folder(f, path, 0, 0)) {
    fclose(f);
    return 1;
  }
  if (fclose(f) != 0) return 1;
  return fault == F_FAIL ? 1 : 0;
}

/* dos_mkdir(path): INT 21h 39h; 0 or the DOS error (dos_rmdir is the check
 * tool's).
 * dos_program_name(to, max): the program's path, which DOS puts after the
 *   environment (its segment at offset 2Ch of the program segment prefix,
 *   whose segment INT 21h 62h gives: bcc's data segment is another): the
 *   strings end with an empty one, then a word (1), then the path; 0 when
 *   copied, -1 when too long. */
/* clang-format off */
#asm
export _dos_mkdir
_dos_mkdir:
  push bp
  mov bp,sp
  mov dx,4[bp]
  mov ah,#$39
  int $21
  jc mkdir_failed
  xor ax,ax
mkdir_failed:
  pop bp
  ret

export _dos_program_name
_dos_program_name:
  push bp
  mov bp,sp
  push si
  push di
  push es
  mov ah,#$62
  int $21
  mov es,bx
  seg es
  mov ax,[$2C]
  mov es,ax
  xor si,si
env_scan:
  seg es
  mov al,[si]
  inc si
  or al,al
  jnz env_scan
  seg es
  mov al,[si]
  or al,al
  jnz env_scan
  add si,#3
  mov di,4[bp]
  mov cx,6[bp]
name_copy:
  seg es
  mov al,[si]
  mov [di],al
  inc si
  inc di
  or al,al
  jz name_done
  loop name_copy
  mov ax,#-1
  jmp name_end
name_done:
  xor ax,ax
name_end:
  pop es
  pop di
  pop si
  pop bp
  ret
#endasm
                                                 /* clang-format on */
