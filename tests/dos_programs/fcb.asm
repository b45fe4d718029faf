; The FCB file calls in a row, in a folder FCBDIR of its own, each result
; printed (AL in hex, counts and fields in decimal, names as the DTA has
; them): create FCBTEST.DAT and write three records of 16 bytes in turn
; (a, b, c), set the random record from the current one, close; open it
; again (record size, length, drive), read record 1 in turn, record 0 at
; random, write record 3 at random (d); read four records of 24 bytes in a
; block (the last one partial), read in turn past the end, the length in
; records of 10 bytes, cut the file to two records of 16 (its length in
; records then) and write two more in a block (e); close. Find it, rename it
; to FCBTEST.OUT,
; open the old name, create and delete two .TMP files by a pattern, write
; a record to NUL, open on a drive that is not there and a missing file,
; list the folder with an extended FCB (folders too). Exits 0; leaves
; FCBDIR\FCBTEST.OUT (a, b, e, e).
        org 100h
start:
        mov dx, dir_name
        mov ah, 39h
        int 21h
        mov dx, dir_name
        mov ah, 3Bh
        int 21h
        mov dx, buf
        mov ah, 1Ah
        int 21h

        mov dx, fcb                  ; create
        mov ah, 16h
        int 21h
        call hex                     ; 00
        mov word [fcb + 0Eh], 16
        mov al, 'a'
        call fill
        call write_next              ; 00
        mov al, 'b'
        call fill
        call write_next              ; 00
        mov al, 'c'
        call fill
        call write_next              ; 00
        mov dx, fcb
        mov ah, 24h                  ; random record from the current one
        int 21h
        mov ax, [fcb + 21h]
        call decimal                 ; 3
        mov dx, fcb
        mov ah, 10h
        int 21h
        call hex                     ; 00

        mov dx, fcb                  ; open
        mov ah, 0Fh
        int 21h
        call hex                     ; 00
        mov ax, [fcb + 0Eh]
        call decimal                 ; 128
        mov ax, [fcb + 10h]
        call decimal                 ; 48
        mov al, [fcb]
        xor ah, ah
        call decimal                 ; 3 (C:)
        mov word [fcb + 0Eh], 16
        mov byte [fcb + 20h], 1
        mov dx, fcb
        mov ah, 14h                  ; read record 1 in turn
        int 21h
        call hex                     ; 00
        mov cx, 16
        call show                    ; bbbbbbbbbbbbbbbb
        mov al, [fcb + 20h]
        xor ah, ah
        call decimal                 ; 2
        mov word [fcb + 21h], 0
        mov word [fcb + 23h], 0
        mov dx, fcb
        mov ah, 21h                  ; read record 0 at random
        int 21h
        call hex                     ; 00
        mov cx, 16
        call show                    ; aaaaaaaaaaaaaaaa
        mov word [fcb + 21h], 3
        mov al, 'd'
        call fill
        mov dx, fcb
        mov ah, 22h                  ; write record 3 at random
        int 21h
        call hex                     ; 00
        mov ax, [fcb + 10h]
        call decimal                 ; 64

        mov al, 'x'                  ; the DTA before the block read
        mov cx, 96
        mov di, buf
        rep stosb
        mov word [fcb + 0Eh], 24
        mov word [fcb + 21h], 0
        mov cx, 4
        mov dx, fcb
        mov ah, 27h                  ; four records of 24 bytes in a block
        int 21h
        call hex                     ; 03: the last one partial
        mov ax, cx
        call decimal                 ; 3
        mov ax, [fcb + 21h]
        call decimal                 ; 3
        mov cx, 64
        call show                    ; a.. b.. c.. d..
        xor ax, ax                   ; the padding: zeros up to 72
        mov si, buf + 64
        mov cx, 8
.sum:   add al, [si]
        adc ah, 0
        inc si
        loop .sum
        call decimal                 ; 0
        mov dl, [buf + 72]           ; past the record: as it was
        mov ah, 02h
        int 21h
        call newline                 ; x

        mov word [fcb + 0Eh], 16
        mov word [fcb + 0Ch], 0
        mov byte [fcb + 20h], 4
        mov dx, fcb
        mov ah, 14h                  ; in turn past the end
        int 21h
        call hex                     ; 01
        mov word [fcb + 0Eh], 10
        mov dx, fcb
        mov ah, 23h                  ; the length in records of 10 bytes
        int 21h
        call hex                     ; 00
        mov ax, [fcb + 21h]
        call decimal                 ; 7
        mov word [fcb + 0Eh], 16
        mov word [fcb + 21h], 2
        mov word [fcb + 23h], 0
        xor cx, cx
        mov dx, fcb
        mov ah, 28h                  ; no records: cut the file there
        int 21h
        call hex                     ; 00
        mov ax, [fcb + 10h]
        call decimal                 ; 32
        mov dx, fcb
        mov ah, 23h                  ; on the disk too: two records
        int 21h
        mov ax, [fcb + 21h]
        call decimal                 ; 2
        mov al, 'e'
        mov cx, 32
        mov di, buf
        rep stosb
        mov cx, 2
        mov dx, fcb
        mov ah, 28h                  ; two records in a block
        int 21h
        call hex                     ; 00
        mov ax, cx
        call decimal                 ; 2
        mov ax, [fcb + 21h]
        call decimal                 ; 4
        mov dx, fcb
        mov ah, 10h
        int 21h
        call hex                     ; 00

        mov dx, search
        mov ah, 11h                  ; find FCB?????.DAT
        int 21h
        call hex                     ; 00
        mov si, buf + 1
        mov cx, 11
        call show_at                 ; FCBTEST DAT
        mov ax, [buf + 29]
        call decimal                 ; 64
        mov dx, search
        mov ah, 12h
        int 21h
        call hex                     ; FF

        mov dx, renamer
        mov ah, 17h                  ; FCBTEST.DAT to FCBTEST.OUT
        int 21h
        call hex                     ; 00
        mov dx, old_name
        mov ah, 0Fh
        int 21h
        call hex                     ; FF

        mov dx, tmp_a
        mov ah, 16h
        int 21h
        mov dx, tmp_a
        mov ah, 10h
        int 21h
        mov dx, tmp_b
        mov ah, 16h
        int 21h
        mov dx, tmp_b
        mov ah, 10h
        int 21h
        mov dx, tmp_all
        mov ah, 13h                  ; delete ????????.TMP
        int 21h
        call hex                     ; 00
        mov dx, tmp_all
        mov ah, 13h
        int 21h
        call hex                     ; FF

        mov dx, nul_fcb
        mov ah, 16h                  ; NUL is a device, not a file
        int 21h
        call hex                     ; 00
        mov dx, nul_fcb
        mov ah, 15h
        int 21h
        call hex                     ; 00
        mov dx, nul_fcb
        mov ah, 10h
        int 21h
        mov dx, no_drive
        mov ah, 0Fh
        int 21h
        call hex                     ; FF
        mov dx, missing
        mov ah, 0Fh
        int 21h
        call hex                     ; FF

        mov dx, every
        mov ah, 11h                  ; the folder, its own entries too
.list:  int 21h
        or al, al
        jnz .listed
        mov si, buf + 8
        mov cx, 11
        call show_at
        mov dx, every
        mov ah, 12h
        jmp .list
.listed:
        call hex                     ; FF
        mov dx, root
        mov ah, 3Bh
        int 21h
        mov ax, 4C00h
        int 21h

; Writes the next record in turn from the DTA; prints AL.
write_next:
        mov dx, fcb
        mov ah, 15h
        int 21h
        call hex
        ret

; Fills the first 16 bytes of the DTA with AL.
fill:   mov cx, 16
        mov di, buf
        rep stosb
        ret

; Prints CX bytes of the DTA (or from SI) and a newline.
show:   mov si, buf
show_at:
        mov dx, si
        mov bx, 1
        mov ah, 40h
        int 21h
        call newline
        ret

%include "print.inc"

dir_name db 'FCBDIR', 0
root     db '\', 0
fcb      db 0, 'FCBTEST DAT'
         times 37 - 12 db 0
search   db 0, 'FCB?????DAT'
         times 37 - 12 db 0
renamer  db 0, 'FCBTEST DAT', 0, 0, 0, 0, 0, 'FCBTEST OUT'
         times 37 - 28 db 0
old_name db 0, 'FCBTEST DAT'
         times 37 - 12 db 0
tmp_a    db 0, 'A       TMP'
         times 37 - 12 db 0
tmp_b    db 0, 'B       TMP'
         times 37 - 12 db 0
tmp_all  db 0, '????????TMP'
         times 37 - 12 db 0
nul_fcb  db 0, 'NUL        '
         times 37 - 12 db 0
no_drive db 17, 'X       TXT'
         times 37 - 12 db 0
missing  db 0, 'MISSING TXT'
         times 37 - 12 db 0
every    db 0FFh, 0, 0, 0, 0, 0, 10h, 0, '???????????'
         times 44 - 19 db 0
buf      times 128 db 0
