/* VCHECK.COM: checks in DOS that a conversion kept every file.
 *
 * Command line (one sub-command a run, in any case):
 *
 *   VCHECK MANIFEST <folder> <list>
 *       Writes <list>: every file under <folder> and its subfolders, hidden
 *       and system files included, one line each.
 *   VCHECK COMPARE <folder> <list> <report>
 *       Exit 0 only when <folder> holds exactly the files of <list>: each
 *       with its path, size and CRC-32, and no other file. Else exit 1, the
 *       reason in <report>.
 *   VCHECK MEMBERS <folder> <members> <report>
 *       Exit 0 only when every member of <members> came out under <folder>:
 *       a file of its size and CRC-32 for each (names are not compared, as
 *       DOS extractors may change them; two members of one size and CRC need
 *       two files). Else exit 1, the reason in <report>.
 *   VCHECK CLEAN <folder>
 *       Removes every file and subfolder under <folder> (the folder stays):
 *       a read-back folder emptied, so that the folder it lies in stays
 *       small for the next archive. Exit 0, or 2 when something could not
 *       be removed (or the folder is not there).
 *   VCHECK STAMP <from> <to>
 *       Gives file <to> the DOS date and time of file <from>, and reads it
 *       back: DOSBox 0.74 answers the call that sets a date and keeps the
 *       old one, and STAMP then ends with 2.
 *
 * Exit codes: 0 good; 1 a check failed; 2 the tool could not do its job
 * (bad arguments, a path too long for DOS, a file that cannot be read or
 * written, a disk full). A write that fails never gives 0: each file the
 * tool writes has its size read back once closed, as DOSBox reports writes
 * to a full disk as done. With 2 the reason goes to the report too when
 * the command has one and it can be written; every failure's reason is
 * also printed.
 *
 * Paths: DOS paths, a folder at most 64 characters (VC_FOLDER_MAX), a file
 * at most 79 (VC_PATH_MAX); longer ones are refused with 2. Every part of a
 * path in a list is an 8.3 name. Empty folders are not listed. The list and
 * the report lie outside the folder checked (else they count as its files).
 *
 * The list (text, CR LF after each line):
 *
 *   line          fields, one blank between them
 *   each file     <size> <crc> <path>: size in decimal, CRC-32 as 8
 *                 upper-case hex digits, the path relative to the folder
 *                 with '\' between its parts ("123 0A1B2C3D SUB\A.TXT")
 *   last          END <count>: the number of file lines; a list without it
 *                 is cut short and refused
 *
 * The members file (binary, 8-byte records, every field low byte first):
 *
 *   record        offset  size  field
 *   0 (header)         0     4  "VCM1"
 *                      4     4  count: members, at most VC_MEMBERS_MAX
 *   1..count           0     4  a member's size
 *                      4     4  its CRC-32
 *
 *   The members are sorted by size, then CRC-32, both unsigned, so that the
 *   tool finds a file's member by a binary search of the file; the file is
 *   exactly 8 * (count + 1) bytes.
 *
 * The report (text): one line and CR LF, e.g.
 *
 *   verified, 12 files                        COMPARE, exit 0
 *   the new archive lacks 2 files, first SUB\README.TXT
 *   SUB\A.TXT differs / 3 files differ, first SUB\A.TXT
 *   the new archive holds 1 file more
 *   all 5 members                             MEMBERS, exit 0
 *   the extraction gave 3 of 5 members
 *
 * Memory: a .COM has one 64 KiB segment for everything, and an archive may
 * hold thousands of files, so no tree is held: COMPARE opens each listed
 * file under the folder and then counts the folder's files (equal counts
 * and every listed file equal: nothing else is there); MEMBERS keeps one
 * bit a member and searches the members file on disk.
 *
 * CRC-32: ZIP's and ARJ's (reflected polynomial 0xEDB88320). */
#include "vcheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The most members a members file may hold: a bit each in memory. */
#define VC_MEMBERS_MAX 65535UL

/* Bytes of a members file's record. */
#define VC_RECORD 8

/* The longest line of a list, its line break included. */
#define VC_LINE_MAX (VC_PATH_MAX + 32)

/* What a folder search asks for besides plain files. */
#define VC_ATTRS_ALL (VC_ATTR_HIDDEN | VC_ATTR_SYSTEM | VC_ATTR_DIRECTORY)

/* Bytes read from a file at a time for its CRC. */
#define VC_BUFFER 8192

#define VC_MASK32 0xFFFFFFFFUL

static vc_u32 crc_table[256];
static unsigned char buffer[VC_BUFFER];
/* Why the run failed, for the report and the screen. */
static char why[VC_LINE_MAX + 64];

/* --- Small helpers --------------------------------------------------------- */

static void make_crc_table(void) {
  unsigned n;
  int bit;
  vc_u32 c;
  for (n = 0; n < 256; ++n) {
    c = n;
    for (bit = 0; bit < 8; ++bit) c = (c & 1UL) ? (c >> 1) ^ 0xEDB88320UL : c >> 1;
    crc_table[n] = c;
  }
}

#ifndef __BCC__
/* The CRC-32 a byte at a time from the table; the DOS build has its own in
 * assembly (vcheck_dos.c). */
vc_u32 vc_crc_update(vc_u32 crc, const unsigned char* bytes, unsigned n, const vc_u32* table) {
  while (n--) crc = table[(unsigned)((crc ^ *bytes++) & 0xFFUL)] ^ (crc >> 8);
  return crc;
}
#endif

/* Sets the reason: `text` and, when not NULL, `path` after it. */
static int fail(int code, const char* text, const char* path) {
  unsigned at, i;
  strcpy(why, text);
  if (path) {
    strcat(why, " ");
    at = (unsigned)strlen(why);
    for (i = 0; i < VC_PATH_MAX && path[i]; ++i) why[at + i] = path[i];
    why[at + i] = 0;
  }
  return code;
}

/* Upper-case copy of at most `max` characters; for the sub-command. */
static void upper(char* to, const char* from, unsigned max) {
  unsigned i;
  for (i = 0; i < max && from[i]; ++i) {
    to[i] = (from[i] >= 'a' && from[i] <= 'z') ? (char)(from[i] - 'a' + 'A') : from[i];
  }
  to[i] = 0;
}

/* Decimal text of `v` into `to` (room for 11 characters). */
static void decimal(char* to, vc_u32 v) {
  char digits[11];
  int n = 0;
  do {
    digits[n++] = (char)('0' + (int)(v % 10UL));
    v /= 10UL;
  } while (v);
  while (n) *to++ = digits[--n];
  *to = 0;
}

/* Eight upper-case hex digits of `v` into `to`. */
static void hex8(char* to, vc_u32 v) {
  int i;
  for (i = 7; i >= 0; --i) {
    to[i] = "0123456789ABCDEF"[(int)(v & 15UL)];
    v >>= 4;
  }
  to[8] = 0;
}

/* Joins `name` to the folder in path[0..len): the new length, 0 when the
 * result would be longer than `max`. A folder ending in '\' or ':' ("W:\",
 * "W:") takes the name as it is. */
static unsigned join(char* path, unsigned len, const char* name, unsigned max) {
  unsigned n = (unsigned)strlen(name);
  int sep = len > 0 && path[len - 1] != '\\' && path[len - 1] != ':';
  if (len + (unsigned)sep + n > max) return 0;
  if (sep) path[len++] = '\\';
  strcpy(path + len, name);
  return len + n;
}

/* The size and CRC-32 of a file: 0, or -1 (with the reason) when it cannot
 * be opened or read. */
static int file_crc(const char* path, vc_u32* size, vc_u32* crc) {
  FILE* f = vc_open(path, "rb");
  unsigned got;
  vc_u32 c = VC_MASK32, bytes = 0;
  if (!f) return -1;
  for (;;) {
    got = (unsigned)fread(buffer, 1, VC_BUFFER, f);
    if (got == 0) break;
    c = vc_crc_update(c, buffer, got, crc_table);
    bytes += got;
  }
  if (ferror(f)) {
    fclose(f);
    return -2;
  }
  fclose(f);
  *size = bytes & VC_MASK32;
  *crc = ~c & VC_MASK32;
  return 0;
}

/* True when `p` is an 8.3 name: 1 to 8 characters, then at most one dot and
 * 1 to 3 more, none of them a separator or blank. */
static int is_short_name(const char* p, unsigned n) {
  unsigned i, base = 0, ext = 0;
  int dot = 0;
  for (i = 0; i < n; ++i) {
    if (p[i] == '.') {
      if (dot) return 0;
      dot = 1;
    } else if (p[i] == ' ' || p[i] == ':' || p[i] == '/' || (unsigned char)p[i] < 32) {
      return 0;
    } else if (dot) {
      ++ext;
    } else {
      ++base;
    }
  }
  return base >= 1 && base <= 8 && ext <= 3 && (!dot || ext >= 1);
}

/* True when `rel` is a relative path of 8.3 parts. */
static int is_relative_path(const char* rel) {
  const char *part = rel, *end;
  if (!*rel) return 0;
  for (;;) {
    end = strchr(part, '\\');
    if (!is_short_name(part, end ? (unsigned)(end - part) : (unsigned)strlen(part))) return 0;
    if (!end) return 1;
    part = end + 1;
  }
}

/* --- Output that knows whether it was written ------------------------------ */

/* A file being written. A full disk need not fail the write that meets
 * it: DOSBox hands DOS writes to the host's buffered files and reports
 * every byte written, and the host's error comes when the file is closed,
 * where DOSBox drops it. So the file's size is read again once it is
 * closed, through a handle of its own. */
struct out {
  FILE* f;
  const char* path;
  vc_u32 bytes; /* written so far */
  int bad;      /* a write failed */
};

static int out_open(struct out* o, const char* path) {
  o->f = vc_open(path, "wb");
  o->path = path;
  o->bytes = 0;
  o->bad = o->f == NULL;
  return o->bad ? -1 : 0;
}

static void out_text(struct out* o, const char* text) {
  size_t n = strlen(text);
  if (!o->bad && fwrite(text, 1, n, o->f) != n) o->bad = 1;
  o->bytes += (vc_u32)n;
}

/* Closes the file: 0 when every byte reached it. */
static int out_close(struct out* o) {
  int h;
  if (!o->f) return -1;
  if (fflush(o->f) != 0 || ferror(o->f)) o->bad = 1;
  if (fclose(o->f) != 0) o->bad = 1;
  o->f = NULL;
  if (!o->bad) {
    h = vc_rec_open(o->path);
    if (h < 0 || vc_rec_size(h) != o->bytes) o->bad = 1;
    if (h >= 0) vc_rec_close(h);
  }
  return o->bad ? -1 : 0;
}

/* Writes the one-line report; VC_BROKEN when it cannot. */
static int write_report(const char* path, const char* line) {
  struct out o;
  if (out_open(&o, path) != 0) return fail(VC_BROKEN, "cannot write the report", path);
  out_text(&o, line);
  out_text(&o, "\r\n");
  if (out_close(&o) != 0) return fail(VC_BROKEN, "cannot write the report", path);
  return VC_GOOD;
}

/* --- The walk -------------------------------------------------------------- */

/* A walk of a folder's tree, calling `visit` for each file. */
struct walk {
  char path[VC_PATH_MAX + 1]; /* the folder, then each file's path */
  unsigned root;              /* where the path relative to the folder starts */
  int (*visit)(struct walk* w);
  int (*leave)(struct walk* w); /* after a subfolder (w->path), or NULL */
  void* ctx;                    /* the sub-command's own state */
};

/* Walks the folder in w->path[0..len): 0, or the code that stopped it. */
static int walk_folder(struct walk* w, unsigned len) {
  struct vc_dir d;
  int found, rc = VC_GOOD;
  unsigned n;
  found = vc_dir_first(&d, w->path, VC_ATTRS_ALL);
  while (found == 1) {
    if (strcmp(d.name, ".") != 0 && strcmp(d.name, "..") != 0) {
      n = join(w->path, len, d.name, (d.attr & VC_ATTR_DIRECTORY) ? VC_FOLDER_MAX : VC_PATH_MAX);
      if (n == 0) {
        rc = fail(VC_BROKEN, "path too long for DOS:", w->path);
      } else {
        rc = (d.attr & VC_ATTR_DIRECTORY) ? walk_folder(w, n) : w->visit(w);
        if (rc == VC_GOOD && (d.attr & VC_ATTR_DIRECTORY) && w->leave) rc = w->leave(w);
      }
      w->path[len] = 0;
      if (rc != VC_GOOD) break;
    }
    found = vc_dir_next(&d);
  }
  vc_dir_end(&d);
  if (rc == VC_GOOD && found < 0) rc = fail(VC_BROKEN, "cannot read the folder", w->path);
  return rc;
}

/* Walks the tree of `folder`. */
static int walk_tree(struct walk* w, const char* folder) {
  unsigned len = (unsigned)strlen(folder);
  if (len > VC_FOLDER_MAX) return fail(VC_BROKEN, "path too long for DOS:", folder);
  strcpy(w->path, folder);
  /* The relative path starts after the folder and the '\' that join adds. */
  w->root = len + (len > 0 && folder[len - 1] != '\\' && folder[len - 1] != ':');
  return walk_folder(w, len);
}

/* --- MANIFEST -------------------------------------------------------------- */

struct manifest {
  struct out list;
  vc_u32 count;
};

static int manifest_file(struct walk* w) {
  struct manifest* m = (struct manifest*)w->ctx;
  vc_u32 size, crc;
  char field[12];
  if (file_crc(w->path, &size, &crc) != 0) return fail(VC_BROKEN, "cannot read", w->path);
  decimal(field, size);
  out_text(&m->list, field);
  hex8(field, crc);
  out_text(&m->list, " ");
  out_text(&m->list, field);
  out_text(&m->list, " ");
  out_text(&m->list, w->path + w->root);
  out_text(&m->list, "\r\n");
  ++m->count;
  return m->list.bad ? fail(VC_BROKEN, "cannot write the list", NULL) : VC_GOOD;
}

static int run_manifest(const char* folder, const char* list) {
  struct walk w;
  struct manifest m;
  char field[12];
  int rc;
  if (out_open(&m.list, list) != 0) return fail(VC_BROKEN, "cannot write the list", list);
  m.count = 0;
  w.visit = manifest_file;
  w.leave = 0;
  w.ctx = &m;
  rc = walk_tree(&w, folder);
  if (rc == VC_GOOD) {
    decimal(field, m.count);
    out_text(&m.list, "END ");
    out_text(&m.list, field);
    out_text(&m.list, "\r\n");
  }
  if (out_close(&m.list) != 0 && rc == VC_GOOD) rc = fail(VC_BROKEN, "cannot write the list", list);
  /* A list not written whole must not pass for one. */
  if (rc != VC_GOOD) vc_remove(list);
  return rc;
}

/* --- COMPARE --------------------------------------------------------------- */

/* One line of a list: 1 a file (its fields filled), 0 the END line (count
 * filled), -1 a line that is neither, or the list's end without END. */
static int read_line(FILE* f, vc_u32* size, vc_u32* crc, char** rel, char* line) {
  char *p = line, *end;
  vc_u32 v;
  int digits;
  if (!fgets(line, VC_LINE_MAX, f)) return -1;
  end = line + strlen(line);
  if (end == line || end[-1] != '\n') return -1;
  *--end = 0;
  if (end > line && end[-1] == '\r') *--end = 0;
  if (strncmp(line, "END ", 4) == 0) {
    p = line + 4;
    for (v = 0, digits = 0; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) {
      v = v * 10UL + (vc_u32)(*p - '0');
    }
    *size = v;
    return (digits > 0 && *p == 0) ? 0 : -1;
  }
  for (v = 0, digits = 0; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) {
    v = v * 10UL + (vc_u32)(*p - '0');
  }
  if (digits == 0 || *p++ != ' ') return -1;
  *size = v & VC_MASK32;
  for (v = 0, digits = 0; digits < 8; ++p, ++digits) {
    if (*p >= '0' && *p <= '9') {
      v = (v << 4) | (vc_u32)(*p - '0');
    } else if (*p >= 'A' && *p <= 'F') {
      v = (v << 4) | (vc_u32)(*p - 'A' + 10);
    } else {
      return -1;
    }
  }
  if (*p++ != ' ') return -1;
  *crc = v & VC_MASK32;
  *rel = p;
  return is_relative_path(p) ? 1 : -1;
}

static int count_file(struct walk* w) {
  ++*(vc_u32*)w->ctx;
  return VC_GOOD;
}

static int run_compare(const char* folder, const char* list, const char* report) {
  FILE* f;
  char line[VC_LINE_MAX + 1], first_missing[VC_PATH_MAX + 1], first_changed[VC_PATH_MAX + 1];
  char path[VC_PATH_MAX + 1], number[12], text[VC_PATH_MAX + 64];
  char* rel;
  vc_u32 size, crc, got_size, got_crc, listed = 0, missing = 0, changed = 0, present = 0;
  unsigned len = (unsigned)strlen(folder), n;
  struct walk w;
  int kind, rc;

  if (len > VC_FOLDER_MAX) return fail(VC_BROKEN, "path too long for DOS:", folder);
  f = vc_open(list, "rb");
  if (!f) return fail(VC_BROKEN, "cannot read the list", list);
  first_missing[0] = first_changed[0] = 0;
  for (;;) {
    kind = read_line(f, &size, &crc, &rel, line);
    if (kind < 0) {
      fclose(f);
      return fail(VC_BROKEN, "not a whole list:", list);
    }
    if (kind == 0) break;
    ++listed;
    strcpy(path, folder);
    n = join(path, len, rel, VC_PATH_MAX);
    if (n == 0) {
      fclose(f);
      return fail(VC_BROKEN, "path too long for DOS:", rel);
    }
    rc = file_crc(path, &got_size, &got_crc);
    if (rc == -2) {
      fclose(f);
      return fail(VC_BROKEN, "cannot read", path);
    }
    if (rc != 0) {
      if (missing++ == 0) strcpy(first_missing, rel);
    } else {
      ++present;
      if ((got_size != size || got_crc != crc) && changed++ == 0) strcpy(first_changed, rel);
    }
  }
  fclose(f);
  if (size != listed) return fail(VC_BROKEN, "not a whole list:", list);

  /* Nothing else: as many files in the folder as listed ones found. */
  size = 0;
  w.visit = count_file;
  w.leave = 0;
  w.ctx = &size;
  rc = walk_tree(&w, folder);
  if (rc != VC_GOOD) return rc;

  if (missing) {
    decimal(number, missing);
    strcpy(text, "the new archive lacks ");
    strcat(text, number);
    strcat(text, missing == 1 ? " file, " : " files, ");
    strcat(text, "first ");
    strcat(text, first_missing);
  } else if (changed == 1) {
    strcpy(text, first_changed);
    strcat(text, " differs");
  } else if (changed) {
    decimal(number, changed);
    strcpy(text, number);
    strcat(text, " files differ, first ");
    strcat(text, first_changed);
  } else if (size != present) {
    decimal(number, size - present);
    strcpy(text, "the new archive holds ");
    strcat(text, number);
    strcat(text, size - present == 1 ? " file more" : " files more");
  } else {
    decimal(number, listed);
    strcpy(text, "verified, ");
    strcat(text, number);
    strcat(text, listed == 1 ? " file" : " files");
    return write_report(report, text);
  }
  rc = write_report(report, text);
  strcpy(why, text);
  return rc == VC_GOOD ? VC_FAILED : rc;
}

/* --- MEMBERS --------------------------------------------------------------- */

struct members {
  int file; /* the members file's handle */
  vc_u32 count;
  unsigned char* found; /* a bit a member: a file of it came out */
  vc_u32 matched;
  int bad; /* the members file could not be read */
};

static vc_u32 le32(const unsigned char* b) {
  return (vc_u32)b[0] | (vc_u32)b[1] << 8 | (vc_u32)b[2] << 16 | (vc_u32)b[3] << 24;
}

/* Record `i` (0-based, after the header): its size and CRC; -1 when it
 * cannot be read. */
static int read_member(struct members* m, vc_u32 i, vc_u32* size, vc_u32* crc) {
  unsigned char rec[VC_RECORD];
  if (vc_rec_read(m->file, (i + 1UL) * VC_RECORD, rec, VC_RECORD) != VC_RECORD) return -1;
  *size = le32(rec);
  *crc = le32(rec + 4);
  return 0;
}

/* Negative, 0 or positive as (s1, c1) sorts before, with or after (s2, c2). */
static int key_order(vc_u32 s1, vc_u32 c1, vc_u32 s2, vc_u32 c2) {
  if (s1 != s2) return s1 < s2 ? -1 : 1;
  if (c1 != c2) return c1 < c2 ? -1 : 1;
  return 0;
}

static int member_file(struct walk* w) {
  struct members* m = (struct members*)w->ctx;
  vc_u32 size, crc, s, c, low = 0, high = m->count, mid;
  if (file_crc(w->path, &size, &crc) != 0) return fail(VC_BROKEN, "cannot read", w->path);
  /* The first member of this size and CRC, then the first of them not yet
   * matched. */
  while (low < high) {
    mid = low + (high - low) / 2UL;
    if (read_member(m, mid, &s, &c) != 0) {
      m->bad = 1;
      return VC_BROKEN;
    }
    if (key_order(s, c, size, crc) < 0) {
      low = mid + 1UL;
    } else {
      high = mid;
    }
  }
  for (; low < m->count; ++low) {
    if (read_member(m, low, &s, &c) != 0) {
      m->bad = 1;
      return VC_BROKEN;
    }
    if (s != size || c != crc) break;
    if (!(m->found[(unsigned)(low >> 3)] & (1 << (unsigned)(low & 7UL)))) {
      m->found[(unsigned)(low >> 3)] |= (unsigned char)(1 << (unsigned)(low & 7UL));
      ++m->matched;
      break;
    }
  }
  /* A file of no member (or one more of a member) is no loss. */
  return VC_GOOD;
}

static int run_members(const char* folder, const char* members, const char* report) {
  struct members m;
  struct walk w;
  unsigned char header[VC_RECORD];
  vc_u32 i, s, c, ps = 0, pc = 0;
  unsigned got, at;
  char line[VC_LINE_MAX], number[12];
  FILE* f;
  int rc;

  m.file = vc_rec_open(members);
  if (m.file < 0) return fail(VC_BROKEN, "cannot read the members file", members);
  m.bad = 0;
  if (vc_rec_read(m.file, 0UL, header, VC_RECORD) != VC_RECORD || memcmp(header, "VCM1", 4) != 0 ||
      (m.count = le32(header + 4)) > VC_MEMBERS_MAX ||
      vc_rec_size(m.file) != (m.count + 1UL) * VC_RECORD) {
    vc_rec_close(m.file);
    return fail(VC_BROKEN, "not a members file:", members);
  }
  /* Sorted: the search relies on it. Read straight through, in the read
   * buffer's worth of records at a time. */
  f = vc_open(members, "rb");
  if (!f) {
    vc_rec_close(m.file);
    return fail(VC_BROKEN, "cannot read the members file", members);
  }
  for (i = 0, got = 0, at = 0; i <= m.count; ++i, at += VC_RECORD) {
    if (at + VC_RECORD > got) {
      got = (unsigned)fread(buffer, 1, VC_BUFFER, f);
      at = 0;
      if (got < VC_RECORD) break;
    }
    s = le32(buffer + at);
    c = le32(buffer + at + 4);
    if (i > 1 && key_order(ps, pc, s, c) > 0) break;
    ps = s;
    pc = c;
  }
  fclose(f);
  if (i <= m.count) {
    vc_rec_close(m.file);
    return fail(VC_BROKEN, "not a members file:", members);
  }
  m.found = (unsigned char*)calloc((unsigned)(m.count / 8UL) + 1U, 1);
  if (!m.found) {
    vc_rec_close(m.file);
    return fail(VC_BROKEN, "not enough memory for the members of", members);
  }
  m.matched = 0;
  w.visit = member_file;
  w.leave = 0;
  w.ctx = &m;
  rc = walk_tree(&w, folder);
  free(m.found);
  vc_rec_close(m.file);
  if (m.bad) return fail(VC_BROKEN, "cannot read the members file", members);
  if (rc != VC_GOOD) return rc;

  if (m.matched == m.count) {
    decimal(number, m.count);
    strcpy(line, "all ");
    strcat(line, number);
    strcat(line, m.count == 1 ? " member" : " members");
    return write_report(report, line);
  }
  decimal(number, m.matched);
  strcpy(line, "the extraction gave ");
  strcat(line, number);
  decimal(number, m.count);
  strcat(line, " of ");
  strcat(line, number);
  strcat(line, " members");
  rc = write_report(report, line);
  strcpy(why, line);
  return rc == VC_GOOD ? VC_FAILED : rc;
}

/* --- STAMP ----------------------------------------------------------------- */

static int run_stamp(const char* from, const char* to) {
  unsigned date, time;
  if (vc_get_stamp(from, &date, &time) != 0)
    return fail(VC_BROKEN, "cannot read the date of", from);
  if (vc_set_stamp(to, date, time) != 0) return fail(VC_BROKEN, "cannot set the date of", to);
  return VC_GOOD;
}

/* --- CLEAN ----------------------------------------------------------------- */

static int clean_file(struct walk* w) {
  return vc_remove(w->path) == 0 ? VC_GOOD : fail(VC_BROKEN, "cannot remove", w->path);
}

static int clean_folder(struct walk* w) {
  return vc_rmdir(w->path) == 0 ? VC_GOOD : fail(VC_BROKEN, "cannot remove", w->path);
}

static int run_clean(const char* folder) {
  struct walk w;
  struct vc_dir d;
  /* A folder that is not there is no folder emptied. */
  if (vc_dir_first(&d, folder, VC_ATTRS_ALL) < 0) {
    return fail(VC_BROKEN, "cannot read the folder", folder);
  }
  vc_dir_end(&d);
  w.visit = clean_file;
  w.leave = clean_folder;
  w.ctx = 0;
  return walk_tree(&w, folder);
}

/* --- The command line ------------------------------------------------------ */

/* The sub-commands: their word, and how many arguments follow it. */
static const struct {
  const char* word;
  int arguments;
} commands[] = {
    {"MANIFEST", 2}, {"COMPARE", 3}, {"MEMBERS", 3}, {"STAMP", 2}, {"CLEAN", 1},
};

static const char usage[] =
    "VCHECK MANIFEST folder list | COMPARE folder list report |\r\n"
    "       MEMBERS folder members report | STAMP from to | CLEAN folder\r\n"
    "Exit code: 0 good, 1 a check failed (see the report), 2 the tool could not do its job\r\n";

int vc_run(int argc, char** argv) {
  char word[10];
  int i, which = -1, rc;
  why[0] = 0;
  if (argc >= 2) {
    upper(word, argv[1], sizeof word - 1);
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); ++i) {
      if (strcmp(word, commands[i].word) == 0 && argc == commands[i].arguments + 2) which = i;
    }
  }
  if (which < 0) {
    fputs(usage, stdout);
    return VC_BROKEN;
  }
  for (i = 2; i < argc; ++i) {
    if (strlen(argv[i]) > VC_PATH_MAX) {
      printf("VCHECK: path too long for DOS: %.20s...\r\n", argv[i]);
      return VC_BROKEN;
    }
  }
  make_crc_table();
  switch (which) {
    case 0:
      rc = run_manifest(argv[2], argv[3]);
      break;
    case 1:
      rc = run_compare(argv[2], argv[3], argv[4]);
      break;
    case 2:
      rc = run_members(argv[2], argv[3], argv[4]);
      break;
    case 3:
      rc = run_stamp(argv[2], argv[3]);
      break;
    default:
      rc = run_clean(argv[2]);
      break;
  }
  if (rc == VC_BROKEN && (which == 1 || which == 2)) {
    /* The reason where the batch looks for it, when that can be written. */
    char line[sizeof why];
    strcpy(line, why);
    write_report(argv[4], line);
    strcpy(why, line);
  }
  if (rc != VC_GOOD) printf("VCHECK: %s\r\n", why);
  return rc;
}
