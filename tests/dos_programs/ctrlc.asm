; Reads a key with echo (01h) after putting its own Ctrl+C handler at
; INT 23h, which prints "handler" and returns as the argument says: I with
; IRET, C with RETF and the carry clear (both: DOS reads again), A with RETF
; and the carry set (DOS ends the program); N puts no handler there. Prints
; " got" and the key; exits 7.
        org 100h
start:  mov al, [82h]                ; the argument's first character
        mov [kind], al
        cmp al, 'N'
        je .read
        mov dx, handler
        mov ax, 2523h
        int 21h
.read:  mov ah, 01h
        int 21h
        mov [got], al
        mov dx, got_text
        mov ah, 09h
        int 21h
        mov ax, 4C07h
        int 21h

handler:
        push ax
        push dx
        mov dx, handler_text
        mov ah, 09h
        int 21h
        pop dx
        pop ax
        cmp byte [cs:kind], 'A'
        je .abort
        cmp byte [cs:kind], 'C'
        je .go_on
        iret
.abort: stc
        retf
.go_on: clc
        retf

kind         db 0
handler_text db 'handler', 13, 10, '$'
got_text     db ' got '
got          db '?', 13, 10, '$'
