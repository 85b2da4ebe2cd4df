/* The check tool's machine in DOS: the folder search (INT 21h 4Eh/4Fh with
 * a disk transfer area of each search's own), the file date and time (INT
 * 21h 5700h/5701h) and the CRC-32's inner loop (vc_crc_update), in the few lines of
 * assembly that bcc's library lacks. Built with bcc -ansi -Md into a .COM
 * with vcheck.c; calls follow bcc's convention: arguments on the stack from
 * 4[bp] on, the result in AX (a long's high word in BX and DX), BP, SI and
 * DI kept. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "vcheck.h"

/* The disk transfer area of a search, as find-first fills it:
 *
 *   offset  size  field
 *        0    21  the search's own state
 *       21     1  attributes of the entry found
 *       22     2  its time
 *       24     2  its date
 *       26     4  its size
 *       30    13  its name, 8.3, NUL-terminated */
#define DTA_ATTR 21
#define DTA_NAME 30

/* DOS errors of a search that mean "no entry": file not found, no more files. */
#define DOS_FILE_NOT_FOUND 2
#define DOS_NO_MORE_FILES 18

/* The DOS calls, below: each returns 0, or the DOS error code. */
int dos_set_dta(char* dta);
int dos_find(int function, char* pattern, int attrs);
int dos_file_time(char* path, int set, unsigned* date, unsigned* time);
/* The members file's handle calls, which return -1 (or FFFFFFFFh) on an error. */
int dos_open_read(char* path);
int dos_read_at(int handle, vc_u32 at, unsigned char* bytes, unsigned n);
vc_u32 dos_size(int handle);
void dos_close(int handle);
/* Removes an empty folder (3Ah): 0, or the DOS error code. */
int dos_rmdir(char* path);

/* The entry a search call found (`err` 0), none, or an error. */
static int found(struct vc_dir* d, int err) {
  if (err == DOS_FILE_NOT_FOUND || err == DOS_NO_MORE_FILES) return 0;
  if (err) return -1;
  d->attr = (unsigned char)d->dta[DTA_ATTR];
  strcpy(d->name, d->dta + DTA_NAME);
  return 1;
}

int vc_dir_first(struct vc_dir* d, const char* folder, int attrs) {
  char pattern[VC_FOLDER_MAX + 5];
  unsigned len = strlen(folder);
  if (len > VC_FOLDER_MAX) return -1;
  strcpy(pattern, folder);
  if (len > 0 && folder[len - 1] != '\\' && folder[len - 1] != ':') strcat(pattern, "\\");
  strcat(pattern, "*.*");
  d->handle = 0;
  dos_set_dta(d->dta);
  return found(d, dos_find(0x4E, pattern, attrs));
}

int vc_dir_next(struct vc_dir* d) {
  dos_set_dta(d->dta);
  return found(d, dos_find(0x4F, (char*)0, 0));
}

void vc_dir_end(struct vc_dir* d) {
  /* A DOS search holds nothing to give back. */
  (void)d;
}

FILE* vc_open(const char* path, const char* mode) {
  return fopen(path, mode);
}

int vc_get_stamp(const char* path, unsigned* date, unsigned* time) {
  return dos_file_time((char*)path, 0, date, time) ? -1 : 0;
}

int vc_rec_open(const char* path) {
  return dos_open_read((char*)path);
}

int vc_rec_read(int handle, vc_u32 at, unsigned char* bytes, unsigned n) {
  return dos_read_at(handle, at, bytes, n);
}

vc_u32 vc_rec_size(int handle) {
  return dos_size(handle);
}

void vc_rec_close(int handle) {
  dos_close(handle);
}

int vc_remove(const char* path) {
  return unlink(path);
}

int vc_rmdir(const char* path) {
  return dos_rmdir((char*)path);
}

int vc_set_stamp(const char* path, unsigned date, unsigned time) {
  unsigned got_date, got_time;
  if (dos_file_time((char*)path, 1, &date, &time)) return -1;
  /* Some DOS emulations answer "done" and keep the date: read it back. */
  if (vc_get_stamp(path, &got_date, &got_time) != 0) return -1;
  return (got_date == date && got_time == time) ? 0 : -1;
}

/* The tests' stand-in archiver links these calls with a main of its own. */
#ifndef VC_NO_MAIN
int main(int argc, char** argv) {
  return vc_run(argc, argv);
}
#endif

/* dos_set_dta(dta): INT 21h 1Ah.
 * dos_find(function, pattern, attrs): INT 21h with AH = function, 4Eh
 *   find-first or 4Fh find-next; DS:DX = pattern, CX = attrs.
 * dos_file_time(path, set, date, time): opens the file, 3D00h to read its
 *   date or 3D02h to set it; gets it with 5700h or sets it with 5701h;
 *   closes it with 3Eh, which writes a date set.
 * dos_open_read(path): 3D00h, the handle in AX.
 * dos_read_at(handle, at, bytes, n): moves to `at` (4200h, CX:DX), then
 *   reads (3Fh): the bytes read in AX.
 * dos_size(handle): moves to the end (4202h): DX:AX is the size.
 * dos_close(handle): 3Eh.
 * vc_crc_update(crc, bytes, n, table): the CRC-32 a byte at a time, the
 *   CRC in DX:AX; for each byte the table's entry at (CRC ^ byte) & FFh,
 *   4 bytes each, is XORed into the CRC shifted right by 8. */
/* The assembly stays as written: clang-format leaves the rest of the file. */
/* clang-format off */
#asm
export _dos_set_dta
_dos_set_dta:
  push bp
  mov bp,sp
  mov dx,4[bp]
  mov ah,#$1A
  int $21
  xor ax,ax
  pop bp
  ret

export _dos_find
_dos_find:
  push bp
  mov bp,sp
  mov ah,4[bp]
  mov al,#0
  mov dx,6[bp]
  mov cx,8[bp]
  int $21
  jc find_failed
  xor ax,ax
find_failed:
  pop bp
  ret

export _dos_file_time
_dos_file_time:
  push bp
  mov bp,sp
  push si
  push di
  mov dx,4[bp]
  mov ax,#$3D00
  cmp word 6[bp],#0
  je open_it
  mov ax,#$3D02
open_it:
  int $21
  jc time_failed
  mov bx,ax
  cmp word 6[bp],#0
  jne set_it
  mov ax,#$5700
  int $21
  jc close_failed
  mov si,8[bp]
  mov [si],dx
  mov si,10[bp]
  mov [si],cx
  jmp close_it
set_it:
  mov si,8[bp]
  mov dx,[si]
  mov si,10[bp]
  mov cx,[si]
  mov ax,#$5701
  int $21
  jc close_failed
close_it:
  mov ah,#$3E
  int $21
  jc time_failed
  xor ax,ax
  jmp time_done
close_failed:
  push ax
  mov ah,#$3E
  int $21
  pop ax
time_failed:
time_done:
  pop di
  pop si
  pop bp
  ret

export _dos_open_read
_dos_open_read:
  push bp
  mov bp,sp
  mov dx,4[bp]
  mov ax,#$3D00
  int $21
  jnc opened
  mov ax,#$FFFF
opened:
  pop bp
  ret

export _dos_read_at
_dos_read_at:
  push bp
  mov bp,sp
  mov bx,4[bp]
  mov dx,6[bp]
  mov cx,8[bp]
  mov ax,#$4200
  int $21
  jc read_failed
  mov bx,4[bp]
  mov dx,10[bp]
  mov cx,12[bp]
  mov ah,#$3F
  int $21
  jnc read_done
read_failed:
  mov ax,#$FFFF
read_done:
  pop bp
  ret

export _dos_size
_dos_size:
  push bp
  mov bp,sp
  mov bx,4[bp]
  xor cx,cx
  xor dx,dx
  mov ax,#$4202
  int $21
  jnc sized
  mov ax,#$FFFF
  mov dx,ax
sized:
  pop bp
  ret

export _dos_rmdir
_dos_rmdir:
  push bp
  mov bp,sp
  mov dx,4[bp]
  mov ah,#$3A
  int $21
  jc rmdir_failed
  xor ax,ax
rmdir_failed:
  pop bp
  ret

export _dos_close
_dos_close:
  push bp
  mov bp,sp
  mov bx,4[bp]
  mov ah,#$3E
  int $21
  pop bp
  ret

export _vc_crc_update
_vc_crc_update:
  push bp
  mov bp,sp
  push si
  push di
  mov ax,4[bp]
  mov dx,6[bp]
  mov si,8[bp]
  mov cx,10[bp]
  mov di,12[bp]
  jcxz crc_done
crc_loop:
  mov bl,[si]
  inc si
  xor bl,al
  xor bh,bh
  shl bx,1
  shl bx,1
  mov al,ah
  mov ah,dl
  mov dl,dh
  xor dh,dh
  xor ax,[bx+di]
  xor dx,2[bx+di]
  loop crc_loop
crc_done:
  pop di
  pop si
  pop bp
  ret
#endasm
