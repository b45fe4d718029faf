; A CPU-bound loop that never calls DOS until it is done: ROUNDS times 65536
; steps of register and memory arithmetic, then the sum in hex and exit 0.
; The cost of running 8086 code, apart from starting the program. The word
; it keeps in memory lies 8 KB past the code, in a page of its own, as the
; data of most programs does; spinnear.asm assembles the same loop with the
; word right after the code, so that every write lands in the code's page.
        org 100h
ROUNDS  equ 300
%ifdef DATA_BESIDE_CODE
%else
mixed   equ 2000h
%endif
        mov word [mixed], 1234h
        xor ax, ax
        xor bx, bx
        mov dx, 1
        mov bp, ROUNDS
.round: xor cx, cx                   ; 65536 steps
.step:  add ax, dx
        xor dx, ax
        rol dx, 1
        add bx, ax
        xor [mixed], dx
        add bx, [mixed]
        loop .step
        dec bp
        jnz .round
        mov cx, 4                    ; BX as four hex digits
.digit: rol bx, 1
        rol bx, 1
        rol bx, 1
        rol bx, 1
        mov dl, bl
        and dl, 0Fh
        add dl, '0'
        cmp dl, '9'
        jbe .show
        add dl, 'A' - '9' - 1
.show:  mov ah, 02h
        int 21h
        loop .digit
        mov ah, 09h
        mov dx, crlf
        int 21h
        mov ax, 4C00h
        int 21h
crlf    db 13, 10, '$'
%ifdef DATA_BESIDE_CODE
mixed   dw 0
%endif
