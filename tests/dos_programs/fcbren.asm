; Renames as REN did with the FCBs DOS parsed from its two arguments: the
; second one (PSP:006Ch) lies where the rename call takes the new name
; (005Ch + 11h), '?' keeping the old name's character. Exits 0, or 1 when
; DOS refused.
        org 100h
start:  mov dx, 5Ch
        mov ah, 17h
        int 21h
        or al, al
        jnz .refused
        mov ax, 4C00h
        int 21h
.refused:
        mov ax, 4C01h
        int 21h
