; An MZ .EXE: finds its data segment through a relocated segment word,
; writes "COLOURS" into video memory at row 2 in seven colours, puts the
; cursor below it through INT 10h and exits with code 5.
        bits 16
        org 0
header:
        db 'MZ'
        dw image_size % 512          ; bytes in the last page
        dw (image_size + 511) / 512  ; pages
        dw 1                         ; relocations
        dw (header_end - header) / 16 ; header paragraphs
        dw 0010h                     ; least memory beyond the image
        dw 0FFFFh                    ; most
        dw stack_seg                 ; SS, relative
        dw 0100h                     ; SP
        dw 0                         ; checksum
        dw start - code_start        ; IP
        dw 0                         ; CS, relative
        dw relocations - header      ; relocation table
        dw 0                         ; overlay
relocations:
        dw data_seg_word - code_start, 0
        align 16, db 0
header_end:

code_start:
start:
        db 0B8h                      ; mov ax, imm16: the data segment, relocated
data_seg_word:
        dw data_paragraph
        mov ds, ax
        mov ax, 0B800h
        mov es, ax
        mov di, 2 * (2 * 80 + 10)    ; row 2, column 10
        mov si, text - data_start
        mov ah, 09h                  ; light blue first
.next:  lodsb
        or al, al
        jz .done
        stosw
        inc ah
        jmp .next
.done:  mov ah, 02h                  ; cursor to row 4, column 0
        mov bh, 0
        mov dx, 0400h
        int 10h
        mov ax, 4C05h
        int 21h

        align 16, db 0
data_start:
data_paragraph equ (data_start - code_start) / 16
text    db 'COLOURS', 0
        align 16, db 0
stack_start:
stack_seg equ (stack_start - code_start) / 16
        times 100h db 0
image_size equ $ - header
