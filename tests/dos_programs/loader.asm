; Loads HELLO.COM (in the current folder) without running it (4B01h) and prints what DOS gave:
; the carry (0), whether the current PSP is the child's and its CS (Y), its
; IP and SP (0100, FFFC); starts it there itself, and when it has ended
; (DOS comes back after the EXEC) prints its exit code (3) and whether the
; PSP is its own again (Y). Then loads overlays (4B03h) into a block of its
; own: HELLO.COM (0, its first byte B4), COLOURS.EXE with a relocation
; factor of 1000h (0, its relocated word 1003), a missing file (2), and
; HELLO.COM where it does not fit below 640 KB (8). Exits 0.
        org 100h
start:  mov sp, stack_top
        mov [block + 4], cs          ; the command tail's segment
        mov bx, 100h                 ; keep 4 KB, give the rest back
        mov ah, 4Ah
        int 21h
        mov dx, hello_name
        mov bx, block
        mov ax, 4B01h
        int 21h
        cmp byte [cs:started], 1
        je .ended
        call status                  ; 0
        mov ah, 62h
        int 21h
        mov [child_psp], bx
        mov al, 'N'
        cmp bx, [block + 14h]
        jne .other
        mov al, 'Y'
.other: call letter                  ; Y
        mov ax, [block + 12h]
        call hex16                   ; 0100
        mov ax, [block + 0Eh]
        call hex16                   ; FFFC
        mov byte [started], 1
        mov si, [child_psp]
        mov ax, [block + 10h]
        mov bx, [block + 0Eh]
        mov cx, [block + 14h]
        mov dx, [block + 12h]
        cli
        mov ss, ax
        mov sp, bx
        sti
        pop ax                       ; the AX it starts with
        push cx
        push dx
        mov ds, si
        mov es, si
        retf

.ended: mov ah, 4Dh
        int 21h
        xor ah, ah
        call decimal                 ; 3
        mov ah, 62h
        int 21h
        mov ax, cs
        cmp bx, ax
        mov al, 'N'
        jne .said
        mov al, 'Y'
.said:  call letter                  ; Y

        mov bx, 100h
        mov ah, 48h
        int 21h
        mov [overlay], ax
        mov word [overlay + 2], 0
        push ds
        pop es
        mov dx, hello_name
        mov bx, overlay
        mov ax, 4B03h
        int 21h
        call status                  ; 0
        mov es, [overlay]
        mov al, [es:0]
        call hex                     ; B4
        push ds
        pop es
        mov word [overlay + 2], 1000h
        mov dx, colours_name
        mov bx, overlay
        mov ax, 4B03h
        int 21h
        call status                  ; 0
        mov es, [overlay]
        mov ax, [es:1]
        call hex16                   ; 1003
        push ds
        pop es
        mov dx, missing_name
        mov bx, overlay
        mov ax, 4B03h
        int 21h
        call status                  ; 2
        mov word [overlay], 9FFFh
        mov dx, hello_name
        mov bx, overlay
        mov ax, 4B03h
        int 21h
        call status                  ; 8
        mov ax, 4C00h
        int 21h

; Prints 0 for a call that succeeded, else its error code (AX).
status: jc .error
        xor ax, ax
.error: call decimal
        ret

letter: mov dl, al
        mov ah, 02h
        int 21h
        call newline
        ret

hex16:  push ax
        mov al, ah
        call hex_digits
        pop ax
        call hex_digits
        call newline
        ret

%include "print.inc"

hello_name   db 'HELLO.COM', 0
colours_name db 'COLOURS.EXE', 0
missing_name db 'MISSING.COM', 0
started      db 0
child_psp    dw 0
overlay      dw 0, 0
block        dw 0                    ; the environment: ours
             dw tail, 0              ; the command tail (its segment set below)
             dw 0FFFFh, 0FFFFh       ; no FCBs
             dw 0FFFFh, 0FFFFh
             dw 0, 0, 0, 0           ; SS:SP and CS:IP, DOS's answer
tail         db 0, 13
             times 256 db 0
stack_top:
