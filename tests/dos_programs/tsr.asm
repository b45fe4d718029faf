; Asks to stay resident as a TSR does: through INT 27h when its argument is
; 27, else through INT 21h 31h. Exits 0 when DOS let it go on.
        org 100h
start:  mov dx, 10h                  ; paragraphs to keep: the PSP and a little
        cmp word [82h], '27'
        je .int27
        mov ax, 3100h
        int 21h
        jmp .back
.int27: mov dx, 100h                 ; INT 27h keeps bytes, up to CS:DX
        int 27h
.back:  mov ax, 4C00h
        int 21h
