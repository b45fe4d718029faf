; Sets the PC's clock and reads it back, each answer printed: the tick
; count set to 0010:0000 (its high word, and whether the low one is under
; 100 ticks later: Y), the real-time clock's time 12:34:56 (hours and
; minutes), an hour of 25 (refused: the carry, 1), its date 31 December
; 1999 (century, year, month, day), DOS's date 3 February 2001 (AL, then
; year, month, day), 30 February (refused: FF), DOS's time 11:22:33.44
; (AL, hours, minutes). Exits 0.
        org 100h
start:  mov cx, 0010h
        xor dx, dx
        mov ah, 01h                  ; set the tick count
        int 1Ah
        xor ah, ah
        int 1Ah
        mov ax, cx
        call decimal                 ; 16
        mov al, 'N'
        cmp dx, 100
        jae .late
        mov al, 'Y'
.late:  mov dl, al
        mov ah, 02h
        int 21h
        call newline                 ; Y

        mov cx, 1234h
        mov dh, 56h
        xor dl, dl
        mov ah, 03h                  ; set the real-time clock's time
        int 1Ah
        mov ah, 02h
        int 1Ah
        mov al, ch
        call hex                     ; 12
        mov al, cl
        call hex                     ; 34
        mov cx, 2500h
        xor dx, dx
        mov ah, 03h
        int 1Ah
        mov ax, 0
        adc ax, 0
        call decimal                 ; 1

        mov cx, 1999h
        mov dx, 1231h
        mov ah, 05h                  ; set the date
        int 1Ah
        mov ah, 04h
        int 1Ah
        push dx
        push cx
        mov al, ch
        call hex                     ; 19
        pop cx
        mov al, cl
        call hex                     ; 99
        pop dx
        push dx
        mov al, dh
        call hex                     ; 12
        pop dx
        mov al, dl
        call hex                     ; 31

        mov cx, 2001
        mov dx, 0203h
        mov ah, 2Bh                  ; DOS's date
        int 21h
        call hex                     ; 00
        mov ah, 2Ah
        int 21h
        push dx
        mov ax, cx
        call decimal                 ; 2001
        pop dx
        push dx
        mov al, dh
        xor ah, ah
        call decimal                 ; 2
        pop dx
        mov al, dl
        xor ah, ah
        call decimal                 ; 3
        mov cx, 2001
        mov dx, 021Eh
        mov ah, 2Bh
        int 21h
        call hex                     ; FF

        mov cx, 0B16h
        mov dx, 212Ch
        mov ah, 2Dh                  ; DOS's time
        int 21h
        call hex                     ; 00
        mov ah, 2Ch
        int 21h
        push cx
        mov al, ch
        xor ah, ah
        call decimal                 ; 11
        pop cx
        mov al, cl
        xor ah, ah
        call decimal                 ; 22
        mov ax, 4C00h
        int 21h

%include "print.inc"

